/*
 * Puts an entry for this program in the Explorer context menu of files, or takes it away, by
 * writing and deleting keys under HKEY_CLASSES_ROOT. Adding writes two default values, the caption
 * on the verb's key and the command line on the key below it. Both operations carry a Windows
 * status code through their steps and turn it into text only at the end, for a caller that passed
 * somewhere to put it.
 */
#include <windows.h>

#include "file_manager_verb.h"
#include "text_encoding.h"

namespace platform {
namespace {

constexpr const wchar_t* kShell = L"*\\shell";
constexpr const wchar_t* kVerb = L"*\\shell\\MD5";
constexpr const wchar_t* kCommand = L"*\\shell\\MD5\\command";

std::string Reason(LSTATUS error) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // When no message is found, message stays null and length is 0, so text is empty, LocalFree
    // accepts the null and the error number is returned instead.
    std::u16string text(message, message + length);
    ::LocalFree(message);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    return text.empty() ? "Error " + std::to_string(error) : ToUtf8(text);
}

// Creates the key (and those above it) under HKEY_CLASSES_ROOT and sets its default value.
LSTATUS WriteDefaultValue(const wchar_t* path, const std::u16string& value) {
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    const std::wstring data(value.begin(), value.end());
    // The size is in bytes and includes the closing null: a caption of 3 units gives (3 + 1) * 2 =
    // 8.
    status = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return status;
}

}  // namespace

bool AddFileManagerVerb(const std::u16string& caption, const std::u16string& executable, std::string* reason) {
    // The quotes keep paths with spaces whole; the shell puts the chosen file in place of %1.
    const std::u16string command = u"\"" + executable + u"\" \"%1\"";
    LSTATUS status = WriteDefaultValue(kVerb, caption);
    if (status == ERROR_SUCCESS) status = WriteDefaultValue(kCommand, command);
    if (status != ERROR_SUCCESS && reason) *reason = Reason(status);
    return status == ERROR_SUCCESS;
}

bool RemoveFileManagerVerb(std::string* reason) {
    HKEY shell = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, kShell, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, &shell, nullptr);
    if (status == ERROR_SUCCESS) {
        // MD5 with every key beneath it, whoever put them there.
        status = ::RegDeleteTreeW(shell, L"MD5");
        // A verb that is already gone counts as removed, so removing twice succeeds.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        ::RegCloseKey(shell);
    }
    if (status != ERROR_SUCCESS && reason) *reason = Reason(status);
    return status == ERROR_SUCCESS;
}

}  // namespace platform
