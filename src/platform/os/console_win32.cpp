// SPDX-License-Identifier: MIT
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/console.h"
#include "platform/os/system_error_win32.h"

namespace platform {
namespace {

bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return Usable(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

std::wstring Widened(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

HANDLE Inheritable(const wchar_t* device, DWORD access) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
}

// The C library binds its descriptors 0 to 2 to the standard handles the program starts with,
// and to none that it gets later, so a program that lacks them runs itself once more with them
// given, waits for that run and ends with its exit status. The handles it lacks are the
// console's where it is attached to one; where there is none (a shortcut, the Run box), input
// is NUL and output and errors go to a pipe, whose text is shown in a box, its first lines only,
// so that a long list does not make a box taller than the screen.
constexpr const wchar_t* kRunAgain = L"ZORV_MD5_RUN_WITH_HANDLES";

// Where not even the run can be started, the box says why.
[[noreturn]] void Fail() {
    const std::string reason = SystemErrorText(::GetLastError());
    ::MessageBoxW(nullptr, Widened(reason).c_str(), L"Zorv-MD5", MB_ICONERROR);
    std::exit(1);
}

[[noreturn]] void RunAgain(bool console) {
    constexpr int kLongest = 40;  // lines
    HANDLE handles[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                         ::GetStdHandle(STD_ERROR_HANDLE)};
    HANDLE read = nullptr, write = nullptr, nothing = nullptr;
    if (console) {
        if (!Usable(handles[0])) handles[0] = Inheritable(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
        for (int i : {1, 2}) {
            if (!Usable(handles[i])) handles[i] = Inheritable(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
        }
    } else {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &inherited, 0)) Fail();
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
        if (!Usable(handles[0])) handles[0] = nothing = Inheritable(L"NUL", GENERIC_READ);
        for (int i : {1, 2}) {
            if (!Usable(handles[i])) handles[i] = write;
        }
    }
    std::wstring program(32768, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION process{};
    // The run has the handles; should its C library still not take them, it does not run again.
    ::SetEnvironmentVariableW(kRunAgain, L"1");
    if (program.empty() || !::CreateProcessW(program.c_str(), ::GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr,
                                             nullptr, &startup, &process)) {
        Fail();
    }
    // Ctrl+C typed in the console ends the run, which is attached to it too; this one waits.
    if (console) ::SetConsoleCtrlHandler(nullptr, TRUE);
    std::string text;
    if (read != nullptr) {
        ::CloseHandle(write);  // the run holds the only writing end now: the reading ends with it
        if (nothing != nullptr) ::CloseHandle(nothing);
        int lines = 0;
        bool cut = false;
        char buffer[4096];
        DWORD count = 0;
        // Read to the end, so that the run is never held up by a full pipe.
        while (::ReadFile(read, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            for (DWORD i = 0; i < count && !cut; ++i) {
                if (lines == kLongest) {
                    cut = true;
                } else {
                    lines += buffer[i] == '\n';
                    text += buffer[i];
                }
            }
        }
        if (cut) text += "...";
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    if (!text.empty()) {
        ::MessageBoxW(nullptr, Widened(text).c_str(), L"Zorv-MD5", status == 0 ? MB_ICONINFORMATION : MB_ICONERROR);
    }
    std::exit(static_cast<int>(status));
}

UINT consoleInputCodePage = 0;
UINT consoleOutputCodePage = 0;

void RestoreCodePages() {
    ::SetConsoleCP(consoleInputCodePage);
    ::SetConsoleOutputCP(consoleOutputCodePage);
}

// Ctrl+C and the console's closing end the program without its exit handlers: the code pages
// are put back first, then the system's own handling ends it.
BOOL WINAPI RestoreCodePagesOnBreak(DWORD /*event*/) {
    RestoreCodePages();
    return FALSE;
}

}  // namespace

void ConnectStandardStreams() {
    // The console of the program that started this one, if it has one: what is written to the
    // console's handles then shows, and Ctrl+C typed there reaches this program too.
    const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    const int descriptors[] = {::_fileno(stdin), ::_fileno(stdout), ::_fileno(stderr)};
    bool bound = true;
    for (int descriptor : descriptors) bound = bound && descriptor >= 0 && Usable(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
    if (!bound && ::GetEnvironmentVariableW(kRunAgain, nullptr, 0) == 0) RunAgain(attached);
    bool console = false;
    for (int descriptor : descriptors) {
        if (descriptor < 0) continue;
        ::_setmode(descriptor, _O_BINARY);
        console = console || IsConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
    }
    if (console) {
        consoleInputCodePage = ::GetConsoleCP();
        consoleOutputCodePage = ::GetConsoleOutputCP();
        ::SetConsoleCP(CP_UTF8);
        ::SetConsoleOutputCP(CP_UTF8);
        std::atexit(RestoreCodePages);
        ::SetConsoleCtrlHandler(RestoreCodePagesOnBreak, TRUE);
    }
}

}  // namespace platform
