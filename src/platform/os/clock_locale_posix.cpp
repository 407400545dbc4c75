// SPDX-License-Identifier: MIT
#include <time.h>

#include <cstdlib>

#include "platform/os/clock.h"
#include "platform/os/user_locale.h"

namespace platform {

namespace {
std::int64_t Nanoseconds(clockid_t clock) {
    // Zeroed, so that a clock that cannot be read gives 0.
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}  // namespace

std::int64_t MonotonicNanoseconds() { return Nanoseconds(CLOCK_MONOTONIC); }
std::int64_t ThreadCpuNanoseconds() { return Nanoseconds(CLOCK_THREAD_CPUTIME_ID); }

// The cast keeps the low 32 bits, so the count starts again from 0 after about 49.7 days.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000); }

int LocaleIdentifierOfName(const std::string& name) {
    // "sv_SE.UTF-8" and "sv_SE@euro" both become "sv_SE"; a name with neither mark stays whole.
    const std::string territory = name.substr(0, name.find_first_of(".@"));
    if (territory == "sv_SE") return kLocaleSwedishSweden;
    if (territory == "sv_FI") return kLocaleSwedishFinland;
    return kLocaleEnglishUnitedStates;
}

int LocaleIdentifier() {
    // In POSIX order of precedence: the first variable that is set and not empty decides, even
    // when its locale is not a Swedish one.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LocaleIdentifierOfName(value);
    }
    return kLocaleEnglishUnitedStates;
}

void FollowRegionalSettingChanges() {}

}  // namespace platform
