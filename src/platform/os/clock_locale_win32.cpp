// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/os/clock.h"
#include "platform/os/user_locale.h"

namespace platform {

namespace {

LRESULT CALLBACK RegionalSettingsListener(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // For this message lParam may be null or point to the name of the changed area; intl stands
    // for the regional settings. The locale is set for the thread that runs this procedure, which
    // is the one that created the window.
    if (message == WM_SETTINGCHANGE && lParam != 0 &&
        ::lstrcmpiW(reinterpret_cast<LPCWSTR>(lParam), L"intl") == 0) {
        ::SetThreadLocale(LOCALE_USER_DEFAULT);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::uint32_t GetTickCount() { return ::GetTickCount(); }

int LocaleIdentifier() {
    const LCID locale = ::GetThreadLocale();
    return locale == 0 ? kLocaleEnglishUnitedStates : static_cast<int>(locale);
}

void FollowRegionalSettingChanges() {
    static HWND listener = nullptr;
    // One listener serves the process, and once it exists later calls return here. The first call
    // belongs on the thread whose locale LocaleIdentifier reads, and that thread must dispatch
    // messages for changes to arrive.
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
