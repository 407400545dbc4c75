// SPDX-License-Identifier: MIT
#include "platform/os/system_error_win32.h"

#include <windows.h>

#include "platform/os/text_encoding.h"

namespace platform {

// Turns a Win32 error code into UTF-8 text: the system allocates the message, which is copied,
// freed and trimmed. A code without a message, say 123456, gives "Error 123456".
std::string SystemErrorText(unsigned long error) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // With no message, pointer and length are both zero, which makes an empty string.
    std::u16string text(message, message + length);
    ::LocalFree(message);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    return text.empty() ? "Error " + std::to_string(error) : ToUtf8(text);
}

}  // namespace platform
