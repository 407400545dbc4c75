// SPDX-License-Identifier: MIT
// zorv-md5.com, beside zorv-md5.exe: a program of the console subsystem that runs the program
// beside it with the same command line and the same standard handles, waits for it and ends
// with its exit status. A command prompt and PowerShell run a name without extension as .com
// before .exe, and wait for a console program, where they would not wait for one of the window
// subsystem (the prompt would come back at once, the output after it, and the exit status
// would be lost): so `zorv-md5 --check MD5SUMS` typed there behaves as md5sum -c does.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return 1;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t separator = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (separator == std::wstring::npos || dot > separator)) path.resize(dot);
    path += L".exe";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(path.c_str(), ::GetCommandLineW(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        const DWORD error = ::GetLastError();
        wchar_t* reason = nullptr;
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr);
        std::wstring text = reason != nullptr ? reason : L"";
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
        std::fwprintf(stderr, L"zorv-md5: %ls: %ls\n", path.c_str(), text.c_str());
        ::LocalFree(reason);
        return 1;
    }
    // Ctrl+C reaches the program too, which is attached to this console: this one waits for it.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
