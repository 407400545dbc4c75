// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/os/clock.h"
#include "platform/os/user_locale.h"

namespace platform {

namespace {

LRESULT CALLBACK RegionalSettingsListener(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam may be zero, and otherwise points to the name of the changed section; "intl" is that
    // of the regional settings. The locale is set for the thread that runs this procedure, which
    // is the one that created the window, so LocaleIdentifier sees the change on that thread.
    if (message == WM_SETTINGCHANGE && lParam != 0 &&
        ::lstrcmpiW(reinterpret_cast<LPCWSTR>(lParam), L"intl") == 0) {
        ::SetThreadLocale(LOCALE_USER_DEFAULT);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::uint32_t GetTickCount() { return ::GetTickCount(); }

std::int64_t MonotonicNanoseconds() {
    // The frequency is fixed while the system runs, so one query serves.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // Whole seconds and the rest are converted apart, because the count times 1000000000 would
    // overflow 64 bits after some 922 seconds at 10 MHz. At that frequency 25000003 ticks give 2
    // seconds and 5000003 ticks over, thus 2500000300.
    return static_cast<std::int64_t>(now.QuadPart / frequency * 1000000000 + now.QuadPart % frequency * 1000000000 / frequency);
}

std::int64_t ThreadCpuNanoseconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // A FILETIME counts units of 100 nanoseconds in two 32-bit halves, hence the shift here and
    // the factor of 100 below.
    const auto hundreds = [](const FILETIME& t) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    };
    return (hundreds(kernel) + hundreds(user)) * 100;
}

int LocaleIdentifier() {
    const LCID locale = ::GetThreadLocale();
    return locale == 0 ? kLocaleEnglishUnitedStates : static_cast<int>(locale);
}

// Call it on the thread whose locale is to follow the setting, and which handles messages; later
// calls find the listener and do nothing.
void FollowRegionalSettingChanges() {
    static HWND listener = nullptr;
    if (listener != nullptr) return;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RegionalSettingsListener;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"ZorvMD5RegionalSettings";
    ::RegisterClassW(&windowClass);
    // A top-level window that is never shown: broadcasts reach it, which they do not reach a
    // message-only window.
    listener = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
}

}  // namespace platform
