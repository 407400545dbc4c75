// SPDX-License-Identifier: MIT
// UTF-16 <-> UTF-8 for the operating-system side, which works without Qt.
#pragma once

#include <string>

namespace platform {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// Invalid sequences (also overlong forms, encoded surrogates and values past U+10FFFF) become
// U+FFFD, one for each byte that does not belong to a valid sequence.
std::u16string FromUtf8(const std::string& text);

// POSIX file names are bytes, mostly UTF-8 but not always (a Latin-1 "å" from an old disk is
// the lone byte E5). DecodeFileName keeps every byte: one outside a valid UTF-8 sequence becomes
// the lone surrogate U+DC80..U+DCFF of its value (Python's "surrogateescape"), which text fields
// show as a replacement character; EncodeFileName turns each back into the same byte, so every
// name survives the round trip. Other lone surrogates are encoded as U+FFFD.
std::u16string DecodeFileName(const std::string& bytes);
std::string EncodeFileName(const std::u16string& name);

}  // namespace platform
