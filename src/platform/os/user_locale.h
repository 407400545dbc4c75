// SPDX-License-Identifier: MIT
// The user's locale as a Windows locale identifier: 1053 is Swedish as used in Sweden.
#pragma once

#include <string>

namespace platform {

inline constexpr int kLocaleSwedishSweden = 1053;
inline constexpr int kLocaleSwedishFinland = 2077;
inline constexpr int kLocaleEnglishUnitedStates = 1033;

// POSIX: the first set of LC_ALL, LC_MESSAGES and LANG. Windows: GetThreadLocale().
int LocaleIdentifier();

// From now on, when the system announces a change of its regional settings, the main thread's
// locale becomes the user's default locale, so LocaleIdentifier sees the new value (Windows: a
// hidden window of this thread hears WM_SETTINGCHANGE "intl"). Call it on the main thread once
// the message loop is about to run. Does nothing on POSIX, where the environment decides.
void FollowRegionalSettingChanges();

// The identifier of a POSIX locale name such as sv_SE.UTF-8 or sv_SE@euro.
int LocaleIdentifierOfName(const std::string& name);

}  // namespace platform
