// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/os/file_manager_verb.h"
#include "platform/os/system_error_win32.h"

namespace platform {
namespace {

// Puts one entry into Explorer's context menu for files of any type, and takes it out again,
// through the registry. Adding writes the caption as the verb key's default value, then the
// command line as that of its `command` subkey, stopping at the first status other than
// ERROR_SUCCESS. Removing deletes the verb's whole tree. Both report such a status through
// Failure.
constexpr const wchar_t* kShell = L"*\\shell";
constexpr const wchar_t* kVerb = L"*\\shell\\MD5";
constexpr const wchar_t* kCommand = L"*\\shell\\MD5\\command";

// Creates the key (and those above it) under HKEY_CLASSES_ROOT and sets its default value.
LSTATUS WriteDefaultValue(const wchar_t* path, const std::u16string& value) {
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
    const std::wstring data(value.begin(), value.end());
    // The size is in bytes and counts the terminating null: "MD5" takes (3 + 1) * 2 = 8.
    status = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return status;
}

VerbOutcome Failure(LSTATUS status) {
    return {.problems = {VerbProblem{.kind = VerbProblem::Kind::System, .part = "Explorer", .path = "HKEY_CLASSES_ROOT\\*\\shell\\MD5",
                        .reason = SystemErrorText(static_cast<unsigned long>(status))}},
            .partly = false,
            .thunarRunning = false};
}

}  // namespace

// The registry key is the same whatever the caption: one verb, overwritten.
VerbOutcome AddFileManagerVerb(const VerbCaptions& captions, const std::vector<VerbCaptions>& /*others*/,
                                const std::u16string& executable) {
    // The quotes keep paths with spaces whole: C:\a b\x.exe gives "C:\a b\x.exe" "%1", where the
    // shell puts the chosen file for %1.
    const std::u16string command = u"\"" + executable + u"\" \"%1\"";
    LSTATUS status = WriteDefaultValue(kVerb, captions.file);
    if (status == ERROR_SUCCESS) status = WriteDefaultValue(kCommand, command);
    if (status != ERROR_SUCCESS) return Failure(status);
    return {};
}

std::optional<char32_t> CharacterTheVerbCannotCarry(const std::u16string&) { return std::nullopt; }

VerbOutcome RemoveFileManagerVerb(const std::vector<VerbCaptions>& /*captions*/) {
    HKEY shell = nullptr;
    // Opens the key or creates it, so a missing `shell` is no error.
    LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, kShell, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                       nullptr, &shell, nullptr);
    if (status == ERROR_SUCCESS) {
        // MD5 with every key beneath it, whoever put them there.
        status = ::RegDeleteTreeW(shell, L"MD5");
        // A verb already gone counts as removed, so removing twice succeeds.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
        ::RegCloseKey(shell);
    }
    if (status != ERROR_SUCCESS) return Failure(status);
    return {};
}

}  // namespace platform
