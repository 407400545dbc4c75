// SPDX-License-Identifier: MIT
#include "common/command_output.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/language.h"
#include "common/texts.h"

namespace {

// The length of the UTF-8 sequence at `at` and whether it is a printable character: 0 for a
// byte that starts no valid sequence, the rest of the name for a sequence cut short by its end.
std::size_t Utf8Character(const std::string& text, std::size_t at, bool& printable) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // The first byte gives the length: 0xc2 to 0xdf two, 0xe0 to 0xef three, 0xf0 to 0xf4 four. A
    // continuation byte or 0xc0 gives 0; 0xf5 and above come out as 3 here and are refused by the
    // next test.
    std::size_t length = first >= 0xf0 && first <= 0xf4 ? 4 : first >= 0xe0 ? 3 : first >= 0xc2 && first < 0xe0 ? 2 : 0;
    if (first >= 0xf5 || length == 0) {
        printable = false;
        return 0;
    }
    // The mask drops the length bits. For 0xe2 0x82 0xac it is 0x0f, and the code grows from 0x2
    // to 0x82 to 0x20ac.
    char32_t code = first & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i == text.size()) {
            printable = false;
            return text.size() - at;
        }
        if ((byte(at + i) & 0xc0) != 0x80) {
            printable = false;
            return 0;
        }
        code = code << 6 | (byte(at + i) & 0x3f);
    }
    // Refuses overlong forms, surrogates and codes past the end of Unicode: 0xe0 0x80 0x80 has the
    // right shape but decodes to 0, below 0x800.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        printable = false;
        return 0;
    }
    printable = QChar::isPrint(code);
    return length;
}

// quotearg_buffer_restyled's shell-escape-always pass, for a name that needs quotes.
std::string AlwaysQuoted(const std::string& name, bool utf8) {
    // The opening quote is written at once. For a, line break, b the text grows from 'a to 'a'$'\n
    // and then to 'a'$'\n''b, and the return adds the last quote.
    std::string out = "'";
    bool pendingEscapeEnd = false;  // inside $'...'
    // These two choose the double-quoted form at the end, which drops `out` and uses the name
    // itself.
    bool singleQuote = false, allCompatible = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        bool escaping = false;
        const auto startEscape = [&] {
            escaping = true;
            if (!pendingEscapeEnd) {
                out += "'$'";
                pendingEscapeEnd = true;
            }
            out += '\\';
        };
        const auto store = [&](char c) {
            // The first plain character after an escape closes $'...' and opens an ordinary quote;
            // without this a backslash in the name would be read as an escape.
            if (pendingEscapeEnd && !escaping) {
                out += "''";
                pendingEscapeEnd = false;
            }
            out += c;
        };
        const unsigned char c = static_cast<unsigned char>(name[i]);
        bool compatible = false;
        const char* letterEscapes = "\a\b\f\n\r\t\v";
        if (c != 0 && std::strchr(letterEscapes, c)) {
            startEscape();
            store("abfnrtv"[std::strchr(letterEscapes, c) - letterEscapes]);
        } else if (c == '\'') {
            singleQuote = true;
            compatible = true;
            // With the quote stored below this makes '\'', whose first quote also closes an open
            // $'...', so nothing is left pending.
            out += "'\\'";
            pendingEscapeEnd = false;
            store('\'');
        } else if (std::isalnum(c) || std::strchr("%+,-./:]_", c)) {
            compatible = true;
            store(static_cast<char>(c));
        } else if (c == ' ' || ((c == '#' || c == '~') && i == 0) || ((c == '{' || c == '}') && name.size() == 1)) {
            compatible = true;
            store(static_cast<char>(c));
        } else if (c < 0x80 && std::strchr("!\"$&()*;<=>[^`|\\{}#~?", c)) {
            // Harmless inside single quotes, but `compatible` stays false, which rules out the
            // double-quoted form, where $ or a backquote would keep its meaning.
            store(static_cast<char>(c));
        } else {
            bool printable = c >= 0x20 && c < 0x7f;
            std::size_t length = 1;
            if (utf8 && c >= 0x80) length = Utf8Character(name, i, printable);
            compatible = printable;
            // A length of 0 counts as one byte, so an invalid byte is escaped alone and reading
            // resumes at the next.
            const std::size_t last = i + std::max<std::size_t>(length, 1) - 1;
            for (;; ++i) {
                const unsigned char b = static_cast<unsigned char>(name[i]);
                if (!printable) {
                    startEscape();
                    // Three octal digits for each byte: 0xff becomes \377, 0x1b becomes \033.
                    out += static_cast<char>('0' + (b >> 6));
                    out += static_cast<char>('0' + ((b >> 3) & 7));
                    store(static_cast<char>('0' + (b & 7)));
                } else {
                    store(static_cast<char>(b));
                }
                if (i >= last) break;
            }
        }
        if (!compatible) allCompatible = false;
    }
    // An apostrophe among characters that mean nothing inside double quotes: "it's".
    if (singleQuote && allCompatible) return "\"" + name + "\"";
    return out + "'";
}

// Whether quotearg's shell-escape style would leave the name as it is (':' quoted too).
bool NeedsNoQuotes(const std::string& name, bool utf8) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c < 0x80) {
            // # and ~ matter to a shell only at the start of a name, and braces are quoted only
            // when one is the whole name, so these are tested apart.
            if (std::strchr(" !\"$&'()*;<=>?[\\^`|:", c)) return false;
            if ((c == '#' || c == '~') && i == 0) return false;
            if ((c == '{' || c == '}') && name.size() == 1) return false;
            continue;
        }
        if (!utf8) return false;
        bool printable = false;
        const std::size_t length = Utf8Character(name, i, printable);
        if (!printable) return false;
        // A printable character here has a length of at least 2, so the subtraction cannot wrap;
        // the loop's ++i takes the last byte.
        i += length - 1;
    }
    return true;
}

}  // namespace

bool Utf8Locale() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, and the first one set decides alone: LC_ALL=C gives
        // false even when LANG names UTF-8.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale) return false;
    const QString name = QString::fromLatin1(locale).toLower();
    return name.contains(QLatin1String("utf-8")) || name.contains(QLatin1String("utf8"));
}

std::string QuotedForDiagnostic(const std::string& name, bool utf8) {
    return NeedsNoQuotes(name, utf8) ? name : AlwaysQuoted(name, utf8);
}

void CommandOutput::Write(std::string_view text) {
    constexpr std::size_t kWholeWrite = 4096;
    // Flushes before a text that would take the buffer past the limit: with 4000 bytes waiting,
    // 200 more go out in the next write and are not split. A text longer than the limit is still
    // passed on whole.
    if (buffered_ != 0 && buffered_ + text.size() > kWholeWrite) Flush();
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) Failed();
    buffered_ += text.size();
}

void CommandOutput::Flush() {
    buffered_ = 0;
    if (std::fflush(out_) != 0) Failed();
}

void CommandOutput::Diagnostic(const std::string& text) {
    // Standard output goes first, so that the order holds when both streams end up in the same
    // place.
    Flush();
    std::fprintf(err_, "zorv-md5: %s\n", text.c_str());
}

bool CommandOutput::Finish() {
    Flush();
    // ferror also catches a failure that was not recorded here; it is then told without a reason.
    if (writeError_ == 0 && !std::ferror(out_)) return true;
    std::fprintf(err_, "zorv-md5: %s", ChooseText(IsSwedish(), texts::kWriteError).toStdString().c_str());
    if (writeError_ != 0) std::fprintf(err_, ": %s", std::strerror(writeError_));
    std::fputc('\n', err_);
    return false;
}

void CommandOutput::Failed() {
    // Must run straight after the failed call, while errno is still its own. EIO stands in for an
    // errno of 0, because 0 in writeError_ means no failure.
    if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
}
