// SPDX-License-Identifier: MIT
// A digest and a file's name as one line of a checksum list, written as md5sum (and sha256sum,
// b2sum, ...) writes it.
#pragma once

#include <string>
#include <string_view>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"

struct ChecksumLineStyle {
    bool tag = false;     // BSD form: MD5 (name) = digest, SHA256 (name) = digest, BLAKE2b-256 (name) = digest
    bool binary = false;  // " *" between digest and name instead of two blanks
    bool zero = false;    // ends in NUL instead of a line break, and the name is never escaped
};

// The 32 lowercase hexadecimal digits.
std::string LowercaseHex(const MD5Digest& digest);

// The name with '\\', '\n' and '\r' written as "\\\\", "\\n" and "\\r", as md5sum writes a name
// that holds one of them (after a backslash that starts the line).
std::string EscapedName(std::string_view name);

// The whole line with its end. A name holding '\\', '\n' or '\r' is written with those escaped
// ("\\\\", "\\n", "\\r") and the line starts with a backslash, so any name reads back whole.
// Windows: never escaped, as a name there holds no line break and its backslashes part folders.
std::string ChecksumLineText(const MD5Digest& digest, std::string_view name, const ChecksumLineStyle& style);
// The same for a digest of any kind, its tag as the kind's tool writes it.
std::string ChecksumLineText(DigestKind kind, const Digest& digest, std::string_view name, const ChecksumLineStyle& style);
