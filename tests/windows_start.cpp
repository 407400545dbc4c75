// SPDX-License-Identifier: MIT
// Starts a program as Windows itself does, for the tests under Wine, and ends at once: 0 when it
// was started, else 1 after the system's reason.
//   windows_start verb VERB FILE   the verb of Explorer's context menu of every file, chosen on
//                                  FILE: ShellExecuteExW with the class "*", whose shell\VERB\command
//                                  the system runs with %1 replaced by the file's path
//   windows_start detached COMMAND the command line without a console or standard handles, as a
//                                  shortcut or the Run box starts a program
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"verb") == 0) {
        SHELLEXECUTEINFOW execute{};
        execute.cbSize = sizeof execute;
        execute.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI;
        execute.lpClass = L"*";
        execute.lpVerb = argv[2];
        execute.lpFile = argv[3];
        execute.nShow = SW_SHOWNORMAL;
        if (::ShellExecuteExW(&execute)) return 0;
    } else if (argc == 3 && std::wcscmp(argv[1], L"detached") == 0) {
        std::wstring command = argv[2];
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                             &startup, &process)) {
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
            return 0;
        }
    } else {
        std::fputs("usage: windows_start verb VERB FILE | windows_start detached COMMAND\n", stderr);
        return 2;
    }
    std::fprintf(stderr, "windows_start: failed with error %lu\n", ::GetLastError());
    return 1;
}
