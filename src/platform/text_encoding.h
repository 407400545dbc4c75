// UTF-16 <-> UTF-8 for the operating-system side, which works without Qt.
#pragma once

#include <string>

namespace platform {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// Invalid sequences become U+FFFD.
std::u16string FromUtf8(const std::string& text);

}  // namespace platform
