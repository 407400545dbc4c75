/*
 * Converts text between UTF-16 and UTF-8 one code point at a time: each direction decodes a code
 * point and hands it to the appender for the other encoding. Neither reports failure; what they
 * reject becomes U+FFFD, so malformed text does not survive a round trip.
 */
#include "text_encoding.h"

namespace platform {
namespace {

// Expects a code point already cleared of surrogates, as it checks nothing itself. U+20AC takes
// the three-byte branch: E2 82 AC.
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
        // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, then D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xd800 | (c >> 10));
        out += static_cast<char16_t>(0xdc00 | (c & 0x3ff));
    }
}

}  // namespace

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
            // The increment consumes the low surrogate, so the loop does not meet it again as an
            // unpaired one.
            c = 0x10000 + ((c - 0xd800) << 10) + (text[++i] - 0xdc00);
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string FromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
        // Checked before the loop below, so a sequence cut off by the end of the text is never
        // read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            c = (c << 6) | (next & 0x3f);
        }
        if (!valid) {
            AppendUtf16(out, 0xfffd);
            // Skips one byte only, so a character after a broken sequence is kept: E2 41 gives
            // U+FFFD, then "A".
            ++i;
            continue;
        }
        AppendUtf16(out, c > 0x10ffff || (c >= 0xd800 && c < 0xe000) ? 0xfffd : c);
        i += length;
    }
    return out;
}

}  // namespace platform
