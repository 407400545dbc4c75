// SPDX-License-Identifier: MIT
#include "text/command_output.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "platform/os/process_limits.h"
#include "text/language.h"
#include "text/texts.h"

namespace {

// The quoting styles that coreutils' quotef reaches in gnulib's quotearg.
enum class Style {
    ShellEscape,        // quotes only where needed, $'\ooo' for what does not print
    ShellEscapeAlways,  // the same, always in quotes
    ShellAlways,        // what both become once set up
    C,                  // "...": a name whose only trouble is an apostrophe
};

// The bytes that mean nothing to a shell and start no multibyte character.
bool IsPlain(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != 0 && std::strchr("%+,-./:]_", c) != nullptr);
}

// gnulib's quotearg_buffer_restyled, step by step, for these styles, with quotef's flags
// (QA_ELIDE_NULL_BYTES, and ':' among the characters to quote when `quoteColon`). Its quirks are
// kept, since md5sum's messages show them: after an apostrophe the rest is only scanned, and
// the second round then starts from the state the scan left behind, which is why md5sum quotes
// the name a, apostrophe, byte 1 as '''a'\'''$'\001'.
std::string Restyled(std::string_view arg, Style style, bool elideOuterQuotes, bool quoteColon) {
    std::string out;
    bool storing = true;   // gnulib's buffersize != 0
    bool scanOnly = false; // gnulib's orig_buffersize != 0: an apostrophe has stopped the output
    bool backslashEscapes = false;
    bool pendingShellEscapeEnd = false;
    bool encounteredSingleQuote = false;
    bool allCAndShellQuoteCompat = true;
    const bool unibyteLocale = MB_CUR_MAX == 1;
    char quoteString = 0;
    bool forceOuterQuotes = false;  // gnulib's goto force_outer_quoting_style

    const auto store = [&](unsigned char c) {
        if (storing) out += static_cast<char>(c);
    };
    for (;;) {  // process_input
        switch (style) {
            case Style::C:
                if (!elideOuterQuotes) store('"');
                backslashEscapes = true;
                quoteString = '"';
                break;
            case Style::ShellEscape:
                backslashEscapes = true;
                elideOuterQuotes = true;
                [[fallthrough]];
            case Style::ShellEscapeAlways:
                if (!elideOuterQuotes) backslashEscapes = true;
                [[fallthrough]];
            case Style::ShellAlways:
                style = Style::ShellAlways;
                if (!elideOuterQuotes) store('\'');
                quoteString = '\'';
                break;
        }

        for (std::size_t i = 0; i < arg.size(); ++i) {
            bool isRightQuote = false;
            bool escaping = false;
            bool compatible = false;  // gnulib's c_and_shell_quote_compat
            const auto startEscape = [&] {
                if (elideOuterQuotes) {
                    forceOuterQuotes = true;
                    return false;
                }
                escaping = true;
                if (style == Style::ShellAlways && !pendingShellEscapeEnd) {
                    store('\'');
                    store('$');
                    store('\'');
                    pendingShellEscapeEnd = true;
                }
                store('\\');
                return true;
            };
            const auto endEscape = [&] {
                if (pendingShellEscapeEnd && !escaping) {
                    store('\'');
                    store('\'');
                    pendingShellEscapeEnd = false;
                }
            };
            const bool shellElided = style == Style::ShellAlways && elideOuterQuotes;

            if (backslashEscapes && style != Style::ShellAlways && quoteString != 0 && arg[i] == quoteString) {
                if (elideOuterQuotes) {
                    forceOuterQuotes = true;
                    break;
                }
                isRightQuote = true;
            }
            unsigned char c = static_cast<unsigned char>(arg[i]);
            unsigned char esc = 0;
            // Where the byte goes once the switch has looked at it: gnulib's labels.
            enum class Then { QuoteTheseToo, CAndShellEscape, CEscape, StoreEscape, StoreC, Skip } then = Then::QuoteTheseToo;
            switch (c) {
                case '\0':
                    if (backslashEscapes) {
                        if (!startEscape()) break;
                        if (style != Style::ShellAlways && i + 1 < arg.size() && arg[i + 1] >= '0' && arg[i + 1] <= '9') {
                            store('0');
                            store('0');
                        }
                        c = '0';
                    } else {
                        then = Then::Skip;
                    }
                    break;
                case '?':
                    if (shellElided) forceOuterQuotes = true;
                    break;
                case '\a': esc = 'a', then = Then::CEscape; break;
                case '\b': esc = 'b', then = Then::CEscape; break;
                case '\f': esc = 'f', then = Then::CEscape; break;
                case '\n': esc = 'n', then = Then::CAndShellEscape; break;
                case '\r': esc = 'r', then = Then::CAndShellEscape; break;
                case '\t': esc = 't', then = Then::CAndShellEscape; break;
                case '\v': esc = 'v', then = Then::CEscape; break;
                case '\\':
                    esc = c;
                    // Never need to escape '\' in shell case.
                    if (style == Style::ShellAlways) {
                        if (elideOuterQuotes) {
                            forceOuterQuotes = true;
                        } else {
                            then = Then::StoreC;
                        }
                    } else if (backslashEscapes && elideOuterQuotes && quoteString != 0) {
                        then = Then::StoreC;
                    } else {
                        then = Then::CAndShellEscape;
                    }
                    break;
                case '{':
                case '}':
                case '#':
                case '~':
                case ' ':
                    // Special only when alone ('{', '}') or first ('#', '~'); a blank always.
                    if ((c == '{' || c == '}') && arg.size() != 1) break;
                    if (c != ' ' && i != 0) break;
                    compatible = true;
                    if (shellElided) forceOuterQuotes = true;
                    break;
                case '!':
                case '"':
                case '$':
                case '&':
                case '(':
                case ')':
                case '*':
                case ';':
                case '<':
                case '=':
                case '>':
                case '[':
                case '^':
                case '`':
                case '|':
                    if (shellElided) forceOuterQuotes = true;
                    break;
                case '\'':
                    encounteredSingleQuote = true;
                    compatible = true;
                    if (style != Style::ShellAlways) break;
                    if (elideOuterQuotes) {
                        forceOuterQuotes = true;
                        break;
                    }
                    if (storing && !scanOnly) {
                        // Only scan on, to see whether the shorter form will do.
                        scanOnly = true;
                        storing = false;
                    }
                    store('\'');
                    store('\\');
                    store('\'');
                    pendingShellEscapeEnd = false;
                    break;
                default: {
                    if (IsPlain(c)) {
                        compatible = true;
                        break;
                    }
                    // A multibyte sequence is copied to its end (an error, or the initial shift
                    // state again); one that does not print is escaped whole.
                    std::size_t m = 0;
                    bool printable = true;
                    if (unibyteLocale) {
                        m = 1;
                        printable = std::isprint(c) != 0;
                    } else {
                        std::mbstate_t state{};
                        do {
                            wchar_t w = 0;
                            const std::size_t bytes = std::mbrtowc(&w, arg.data() + i + m, arg.size() - (i + m), &state);
                            if (bytes == 0) break;
                            if (bytes == static_cast<std::size_t>(-1)) {
                                printable = false;
                                break;
                            }
                            if (bytes == static_cast<std::size_t>(-2)) {
                                printable = false;
                                while (i + m < arg.size() && arg[i + m] != '\0') ++m;
                                break;
                            }
                            // Older shells "see" a '\' that is really the second byte of a
                            // multibyte character.
                            if (shellElided) {
                                for (std::size_t j = 1; j < bytes && !forceOuterQuotes; ++j) {
                                    const char next = arg[i + m + j];
                                    if (next != '\0' && std::strchr("[\\^`|", next) != nullptr) forceOuterQuotes = true;
                                }
                                if (forceOuterQuotes) break;
                            }
                            if (!std::iswprint(static_cast<std::wint_t>(w))) printable = false;
                            m += bytes;
                        } while (!std::mbsinit(&state));
                    }
                    if (forceOuterQuotes) break;
                    compatible = printable;
                    if (1 < m || (backslashEscapes && !printable)) {
                        // A multibyte sequence, or an escaped unprintable byte.
                        const std::size_t ilim = i + m;
                        for (;;) {
                            if (backslashEscapes && !printable) {
                                if (!startEscape()) break;
                                store(static_cast<unsigned char>('0' + (c >> 6)));
                                store(static_cast<unsigned char>('0' + ((c >> 3) & 7)));
                                c = static_cast<unsigned char>('0' + (c & 7));
                            } else if (isRightQuote) {
                                store('\\');
                                isRightQuote = false;
                            }
                            if (ilim <= i + 1) break;
                            endEscape();
                            store(c);
                            c = static_cast<unsigned char>(arg[++i]);
                        }
                        then = Then::StoreC;
                    }
                }
            }
            if (forceOuterQuotes) break;
            if (then == Then::Skip) continue;
            if (then == Then::CAndShellEscape) {
                if (shellElided) {
                    forceOuterQuotes = true;
                    break;
                }
                then = Then::CEscape;
            }
            if (then == Then::CEscape) {
                if (backslashEscapes) {
                    c = esc;
                    then = Then::StoreEscape;
                } else {
                    then = Then::QuoteTheseToo;
                }
            }
            if (then == Then::QuoteTheseToo) {
                const bool quoteThis = quoteColon && c == ':';
                const bool quoted = ((backslashEscapes && style != Style::ShellAlways) || elideOuterQuotes) && quoteThis;
                then = !quoted && !isRightQuote ? Then::StoreC : Then::StoreEscape;
            }
            if (then == Then::StoreEscape && !startEscape()) break;
            endEscape();
            store(c);
            if (!compatible) allCAndShellQuoteCompat = false;
        }
        if (forceOuterQuotes) break;

        if (out.empty() && style == Style::ShellAlways && elideOuterQuotes) {
            forceOuterQuotes = true;
            break;
        }
        // An apostrophe is common enough in names that "it's" is worth its shorter form.
        if (style == Style::ShellAlways && !elideOuterQuotes && encounteredSingleQuote) {
            if (allCAndShellQuoteCompat) return Restyled(arg, Style::C, false, quoteColon);
            if (!storing && scanOnly) {
                // The scan is over: the second round writes, from the state the scan left.
                storing = true;
                out.clear();
                continue;
            }
        }
        if (quoteString != 0 && !elideOuterQuotes) store(static_cast<unsigned char>(quoteString));
        return out;
    }
    // Outer quotes after all, which quote ':' well enough on their own.
    return Restyled(arg, backslashEscapes ? Style::ShellEscapeAlways : style, false, false);
}

}  // namespace

std::string QuotedForDiagnostic(const std::string& name) {
#if defined(_WIN32)
    // Every Windows path holds '\\' and a drive's ':': they alone do not make a name quoted there.
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (Restyled(slashed, Style::ShellEscape, false, false) == slashed) return name;
#endif
    return Restyled(name, Style::ShellEscape, false, true);
}

std::string QuotedForMessage(const std::string& value) {
    // gnulib's gettext_quote without a translation: the UTF-8 marks where the locale is UTF-8,
    // which is where it reads those bytes as the mark.
    std::mbstate_t probe{};
    wchar_t mark = 0;
    const bool utf8 = std::mbrtowc(&mark, "\xe2\x80\x98", 3, &probe) == 3 && mark == 0x2018;
    const std::string open = utf8 ? "\xe2\x80\x98" : "'", close = utf8 ? "\xe2\x80\x99" : "'";
    std::string out = open;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\\' || (!utf8 && c == '\'')) {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, value.data() + i, value.size() - i, &state);
        if (length != 0 && length <= value.size() - i && std::iswprint(static_cast<wint_t>(wide))) {
            out.append(value, i, length);
            i += length;
            continue;
        }
        state = {};
        static constexpr char kEscapes[] = "\a\b\f\n\r\t\v";
        static constexpr char kLetters[] = "abfnrtv";
        if (const char* escape = c != 0 ? std::strchr(kEscapes, static_cast<char>(c)) : nullptr) {
            out += '\\';
            out += kLetters[escape - kEscapes];
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
        ++i;
    }
    return out + close;
}

void CommandOutput::Write(std::string_view text) {
    constexpr std::size_t kWholeWrite = 4096;
    if (buffered_ != 0 && buffered_ + text.size() > kWholeWrite) Flush();
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) Failed();
    buffered_ += text.size();
}

void CommandOutput::Flush() {
    buffered_ = 0;
    if (std::fflush(out_) != 0) Failed();
}

void CommandOutput::Diagnostic(const std::string& text) {
    Flush();
    std::fprintf(err_, "zorv-md5: %s\n", text.c_str());
}

bool CommandOutput::CloseStandardInput() {
    if (!platform::StandardInputWasClosed()) return true;
    Diagnostic(ChooseText(IsSwedish(), texts::kStandardInput).toStdString() + ": " + std::strerror(EBADF));
    return false;
}

bool CommandOutput::Finish() {
    Flush();
    if (writeError_ == 0 && !std::ferror(out_)) return true;
    std::fprintf(err_, "zorv-md5: %s", ChooseText(IsSwedish(), texts::kWriteError).toStdString().c_str());
    if (writeError_ != 0) std::fprintf(err_, ": %s", std::strerror(writeError_));
    std::fputc('\n', err_);
    return false;
}

void CommandOutput::Failed() {
    if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
}
