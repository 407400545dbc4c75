// SPDX-License-Identifier: MIT
#include "jobs/checksum_format.h"

#include "algorithms/hasher.h"

std::string LowercaseHex(const MD5Digest& digest) { return LowercaseHex(std::span<const std::uint8_t>(digest.Bytes)); }

std::string EscapedName(std::string_view name) {
    std::string escaped;
    for (const char c : name) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string ChecksumLineText(const MD5Digest& digest, std::string_view name, const ChecksumLineStyle& style) {
    return ChecksumLineText(DefaultKind(DigestAlgorithm::MD5), DigestOfMD5(digest), name, style);
}

std::string ChecksumLineText(DigestKind kind, const Digest& digest, std::string_view name, const ChecksumLineStyle& style) {
#if defined(_WIN32)
    // A Windows name holds no line break or carriage return, and its backslashes part folders:
    // written as they are, as Windows' own checksum tools write them and read them back. (An
    // escaped line that md5sum wrote elsewhere is still read.)
    const bool escape = false;
#else
    const bool escape = !style.zero && name.find_first_of("\\\n\r") != std::string_view::npos;
#endif
    const std::string shownName = escape ? EscapedName(name) : std::string(name);
    const std::string hex = LowercaseHex(digest.View());
    std::string line = escape ? "\\" : "";
    if (style.tag) {
        line += TagOf(kind) + " (" + shownName + ") = " + hex;
    } else {
        line += hex + (style.binary ? " *" : "  ") + shownName;
    }
    line += style.zero ? '\0' : '\n';
    return line;
}
