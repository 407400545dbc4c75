// SPDX-License-Identifier: MIT
// The system's description of a Win32 error code, as UTF-8 without the line end it comes with.
#pragma once

#include <string>

namespace platform {

std::string SystemErrorText(unsigned long error);

}  // namespace platform
