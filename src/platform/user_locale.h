// The user's locale as a Windows locale identifier: 1053 is Swedish as used in Sweden.
#pragma once

#include <string>

namespace platform {

inline constexpr int kLocaleSwedishSweden = 1053;
inline constexpr int kLocaleSwedishFinland = 2077;
inline constexpr int kLocaleEnglishUnitedStates = 1033;

// POSIX: the first set of LC_ALL, LC_MESSAGES and LANG. Windows: GetThreadLocale().
int LocaleIdentifier();

// The identifier of a POSIX locale name such as sv_SE.UTF-8 or sv_SE@euro.
int LocaleIdentifierOfName(const std::string& name);

}  // namespace platform
