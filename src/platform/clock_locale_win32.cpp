/*
 * Takes the tick count from Windows and the locale from the calling thread, with United States
 * English for zero.
 */
#include <windows.h>

#include "clock.h"
#include "user_locale.h"

namespace platform {

std::uint32_t GetTickCount() { return ::GetTickCount(); }

int LocaleIdentifier() {
    const LCID locale = ::GetThreadLocale();
    return locale == 0 ? kLocaleEnglishUnitedStates : static_cast<int>(locale);
}

}  // namespace platform
