// SPDX-License-Identifier: MIT
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// Converts between UTF-16 and UTF-8 through single code points. `Decode` takes sequences checked
// by `ValidSequence` and appends them with `AppendUtf16`; `Encode` joins surrogate pairs and
// appends with `AppendUtf8`. The four public functions differ only in the mode they pass, which
// decides whether bad input is replaced or, for file names, kept as an escape that can be
// reversed.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The 20 bits left are split in two halves of ten. U+1F600 leaves F600, which gives D83D
        // and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xd800 | (c >> 10));
        out += static_cast<char16_t>(0xdc00 | (c & 0x3ff));
    }
}

// The length of the valid UTF-8 sequence at `i` and its code point, or 0 when the byte there
// starts none.
int ValidSequence(const std::string& text, std::size_t i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF; 80 to BF
    // are continuation bytes. All of these give length 0.
    const int length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                      : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    c = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3f);
    }
    // Indexed by length, the lowest code point that needs that many bytes. E0 80 AF decodes to 2F,
    // below 0x800, and is refused as overlong.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) return 0;
    return length;
}

enum class InvalidByte { Replace, Escape };

std::u16string Decode(const std::string& text, InvalidByte invalid) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int length = ValidSequence(text, i, c);
        if (length == 0) {
            // An invalid byte is at least 0x80, as lower ones are valid alone, so the escape lies
            // in DC80 to DCFF: E5 becomes DCE5. Only one byte is skipped, so a valid character
            // right after it is not lost.
            AppendUtf16(out, invalid == InvalidByte::Escape ? 0xdc00 + static_cast<unsigned char>(text[i]) : 0xfffd);
            ++i;
        } else {
            AppendUtf16(out, c);
            i += length;
        }
    }
    return out;
}

enum class LoneSurrogate { Replace, UnescapeBytes };

std::string Encode(const std::u16string& text, LoneSurrogate lone) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
            // `++i` also consumes the low half. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200,
            // which is 1F600.
            c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
        } else if (c >= 0xdc80 && c < 0xdd00 && lone == LoneSurrogate::UnescapeBytes) {
            // Written as a raw byte, not as UTF-8: DCE5 becomes E5 again. This branch has to stand
            // before the general one for surrogates, which would replace it with U+FFFD.
            out += static_cast<char>(c - 0xdc00);
            continue;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::string ToUtf8(const std::u16string& text) { return Encode(text, LoneSurrogate::Replace); }

std::u16string FromUtf8(const std::string& text) { return Decode(text, InvalidByte::Replace); }

std::u16string DecodeFileName(const std::string& bytes) { return Decode(bytes, InvalidByte::Escape); }

std::string EncodeFileName(const std::u16string& name) { return Encode(name, LoneSurrogate::UnescapeBytes); }

}  // namespace platform
