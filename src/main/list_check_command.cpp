// SPDX-License-Identifier: MIT
#include "main/list_check_command.h"

#include <QChar>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/language.h"
#include "common/texts.h"
#include "digest/list_check.h"
#include "platform/os/text_encoding.h"

namespace {

// Checks checksum lists one after another and reports them in the manner of md5sum -c.
// ListCheckCommand settles the character encoding once and hands one Output to CheckList for each
// list; CheckList takes outcomes from a ListCheck in batches, prints them, counts them and judges
// the list. Names go out in two forms: Shown for result lines, shell quoting for diagnostics.
// Output remembers a failed write across all lists, so Finish must come after the last one, and
// its answer counts towards the exit status.
std::string Text(const TextPair& pair) { return ChooseText(IsSwedish(), pair).toStdString(); }

// One is the sole singular: 0 and 2 both take the plural text, and the count fills its
// placeholder.
std::string Counted(std::uintmax_t count, const TextPair& one, const TextPair& many) {
    return ChooseText(IsSwedish(), count == 1 ? one : many).arg(count).toStdString();
}

// Whether the locale's characters are UTF-8, as the C library would decide from the environment.
bool Utf8Locale() {
    // The first variable that is set and not empty decides, even against later ones: LC_ALL=C with
    // LANG=sv_SE.UTF-8 gives false, while an empty LC_ALL lets LANG through. With none set the
    // answer is false.
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale) return false;
    const QString name = QString::fromLatin1(locale).toLower();
    return name.contains(QLatin1String("utf-8")) || name.contains(QLatin1String("utf8"));
}

// The length of the UTF-8 sequence at `at` and whether it is a printable character: 0 for a
// byte that starts no valid sequence, the rest of the name for a sequence cut short by its end.
std::size_t Utf8Character(const std::string& text, std::size_t at, bool& printable) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // 0xc0 and 0xc1 are left out because they could start nothing but overlong forms. Bytes from
    // 0xf5 up come out as 3 here and are turned away by the next test.
    std::size_t length = first >= 0xf0 && first <= 0xf4 ? 4 : first >= 0xe0 ? 3 : first >= 0xc2 && first < 0xe0 ? 2 : 0;
    if (first >= 0xf5 || length == 0) {
        printable = false;
        return 0;
    }
    // The mask keeps the lead byte's payload: 0x1f for two bytes, 0x0f for three, 0x07 for four.
    // For C3 A9 that is 0x03, and the loop makes it 0x03 << 6 | 0x29 = 0xE9.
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
    // The smallest code that needs this length. E0 80 80 decodes to 0, below 0x800, and is refused
    // as overlong; surrogates and codes past 0x10ffff are refused as well.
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
    // The text so far is always inside an open quote, plain '...' or $'...', which the final
    // apostrophe closes. A line break between a and b gives 'a'$'\n''b'.
    std::string out = "'";
    bool pendingEscapeEnd = false;  // inside $'...'
    bool singleQuote = false, allCompatible = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        bool escaping = false;
        // Closes the plain quote and opens $'...' unless one is open already, so that neighbouring
        // escapes share it. The backslash is added for each escape.
        const auto startEscape = [&] {
            escaping = true;
            if (!pendingEscapeEnd) {
                out += "'$'";
                pendingEscapeEnd = true;
            }
            out += '\\';
        };
        // The first unescaped character after an escape closes $'...' and reopens a plain quote;
        // otherwise a following digit could be read as part of an octal escape.
        const auto store = [&](char c) {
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
            // An apostrophe cannot stand inside single quotes: the quote is closed, \' written and
            // a new one opened, so it's becomes 'it'\''s'. The closing apostrophe ends $'...' just
            // as well, hence the flag is cleared.
            singleQuote = true;
            compatible = true;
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
            // These keep the name in single quotes even beside an apostrophe: it's $5 comes out as
            // 'it'\''s $5', as the dollar would be expanded inside double quotes.
            store(static_cast<char>(c));
        } else {
            bool printable = c >= 0x20 && c < 0x7f;
            std::size_t length = 1;
            if (utf8 && c >= 0x80) length = Utf8Character(name, i, printable);
            compatible = printable;
            // An invalid byte has length 0 and is handled as one byte, so the loop moves on and
            // the next byte is judged afresh.
            const std::size_t last = i + std::max<std::size_t>(length, 1) - 1;
            for (;; ++i) {
                const unsigned char b = static_cast<unsigned char>(name[i]);
                if (!printable) {
                    startEscape();
                    // Three octal digits for the byte, the last through store: 0xC3 gives 3, 0, 3,
                    // that is \303. Outside UTF-8, é alone becomes ''$'\303\251'.
                    out += static_cast<char>('0' + (b >> 6));
                    out += static_cast<char>('0' + ((b >> 3) & 7));
                    store(static_cast<char>('0' + (b & 7)));
                } else {
                    store(static_cast<char>(b));
                }
                // Leaves before the increment, because the outer loop steps past the last byte
                // itself.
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
    // An empty name would vanish from the message; quoted it shows as ''.
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c < 0x80) {
            if (std::strchr(" !\"$&'()*;<=>?[\\^`|:", c)) return false;
            if ((c == '#' || c == '~') && i == 0) return false;
            if ((c == '{' || c == '}') && name.size() == 1) return false;
            continue;
        }
        // Without UTF-8 such a byte has to be written in octal, which needs quotes.
        if (!utf8) return false;
        bool printable = false;
        const std::size_t length = Utf8Character(name, i, printable);
        if (!printable) return false;
        // The length is at least 2 here, since a refused sequence has returned already; the loop
        // adds the last step.
        i += length - 1;
    }
    return true;
}

// A name as md5sum -c prints it on standard output: one holding a line break escaped (line
// breaks, carriage returns and backslashes), and marked by a leading backslash.
std::string Shown(const std::string& name) {
    // A backslash or carriage return alone leaves the name unchanged. With a line break, a\b
    // followed by a break and c is printed as \a\\b\nc.
    if (name.find('\n') == std::string::npos) return name;
    std::string shown = "\\";
    for (const char c : name) {
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\\': shown += "\\\\"; break;
            default: shown += c;
        }
    }
    return shown;
}

// Standard output as md5sum's close_stdout sees it: the first failed write is remembered and
// told once at the end.
class Output {
public:
    Output(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void Line(const std::string& name, const std::string& verdict) {
        const std::string line = Shown(name) + ": " + verdict + "\n";
        if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) Failed();
    }
    // Every line so far out of the buffer, as md5sum's lines are when each file ends.
    void Flush() {
        if (std::fflush(out_) != 0) Failed();
    }
    // A diagnostic, after the lines before it.
    void Diagnostic(const std::string& text) {
        // Without the flush, buffered result lines could appear after a diagnostic that belongs
        // behind them when both streams go to one terminal.
        Flush();
        std::fprintf(err_, "zorv-md5: %s\n", text.c_str());
    }
    // False (after saying so) when anything could not be written.
    bool Finish() {
        Flush();
        // The stream's own error flag is asked too, as it may be set without a remembered errno;
        // the message then ends without a cause.
        if (writeError_ == 0 && !std::ferror(out_)) return true;
        std::fprintf(err_, "zorv-md5: %s", Text(texts::kWriteError).c_str());
        if (writeError_ != 0) std::fprintf(err_, ": %s", std::strerror(writeError_));
        std::fputc('\n', err_);
        return false;
    }

private:
    void Failed() {
        // Later failures do not replace the first. EIO stands in when errno is 0, because 0 means
        // here that nothing failed.
        if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
    }

    std::FILE* out_;
    std::FILE* err_;
    int writeError_ = 0;
};

// Checks one list; false when anything failed, as md5sum's digest_check.
bool CheckList(const std::string& listName, const CheckOptions& options, bool utf8, Output& output) {
    const bool standardInput = listName == "-";
    // Made once, since every diagnostic about the list itself uses it. The words for standard
    // input pass through the same quoting as a name.
    const std::string shownList = QuotedForDiagnostic(standardInput ? Text(texts::kStandardInput) : listName, utf8);
    ListCheckSettings settings;
    settings.source = standardInput ? ListCheckSettings::Source::StandardInput
                                    : ListCheckSettings::Source::NamedOnCommandLine;
    settings.listName = listName;
    settings.dashIsStandardInput = true;
    ListCheck check(settings);
    std::uintmax_t improper = 0, unreadable = 0, mismatches = 0;
    bool entries = false, matched = false, listFailed = false;
    std::vector<ListOutcome> outcomes;
    while (check.Take(outcomes, std::chrono::seconds(1))) {
        for (const ListOutcome& outcome : outcomes) {
            using Kind = ListOutcome::Kind;
            switch (outcome.kind) {
                case Kind::Listed: break;
                case Kind::Improper:
                    ++improper;
                    // --warn alone decides here: the warning comes even with --status, while the
                    // count feeds the total and --strict.
                    if (options.warn) {
                        output.Diagnostic(ChooseText(IsSwedish(), texts::kCheckImproperLineWarning)
                                              .arg(QString::fromStdString(shownList))
                                              .arg(outcome.line)
                                              .toStdString());
                    }
                    break;
                case Kind::Ok:
                case Kind::WrongDigest:
                    entries = true;
                    if (outcome.kind == Kind::Ok) {
                        matched = true;
                    } else {
                        ++mismatches;
                    }
                    // quiet drops the OK lines and keeps the failed ones; status drops both. The
                    // counting above happens either way.
                    if (!options.status && (outcome.kind == Kind::WrongDigest || !options.quiet)) {
                        output.Line(outcome.name, Text(outcome.kind == Kind::Ok ? texts::kCheckOk : texts::kCheckFailed));
                    }
                    break;
                case Kind::Missing:
                case Kind::Unreadable:
                case Kind::Changed:
                    // Set before the missing file is passed over, so that a list whose files are
                    // all missing still counts as having proper lines.
                    entries = true;
                    if (outcome.kind == Kind::Missing && options.ignoreMissing) break;
                    ++unreadable;
                    // The diagnostic is printed even with status, which silences just the result
                    // line below.
                    output.Diagnostic(QuotedForDiagnostic(outcome.name, utf8) + ": " +
                                      (outcome.kind == Kind::Changed ? Text(texts::kFileChanged) : outcome.reason));
                    if (!options.status) output.Line(outcome.name, Text(texts::kCheckFailedOpenOrRead));
                    break;
                case Kind::ListUnreadable:
                case Kind::ListNotAFile:
                    output.Diagnostic(shownList + ": " +
                                      (outcome.kind == Kind::ListNotAFile ? Text(texts::kNotARegularFile) : outcome.reason));
                    listFailed = true;
                    break;
                case Kind::Failed:
                    output.Diagnostic(shownList + ": " + Text(texts::kCheckFailedUnexpectedly) + ": " + outcome.reason);
                    listFailed = true;
                    break;
            }
        }
        outcomes.clear();
        // Shows the results of this batch while the check goes on, also when standard output is a
        // pipe or a file and fully buffered.
        output.Flush();
    }
    // A list that failed gets no totals, as they would cover part of it; lines printed earlier
    // stand.
    if (listFailed) return false;
    if (!entries) {
        output.Diagnostic(
            ChooseText(IsSwedish(), texts::kCheckNoProperLines).arg(QString::fromStdString(shownList)).toStdString());
        return false;
    }
    if (!options.status) {
        if (improper) output.Diagnostic(Counted(improper, texts::kCheckImproperLine, texts::kCheckImproperLines));
        if (unreadable) output.Diagnostic(Counted(unreadable, texts::kCheckUnreadableFile, texts::kCheckUnreadableFiles));
        if (mismatches) output.Diagnostic(Counted(mismatches, texts::kCheckMismatch, texts::kCheckMismatches));
        if (options.ignoreMissing && !matched) {
            output.Diagnostic(
                ChooseText(IsSwedish(), texts::kCheckNoFileVerified).arg(QString::fromStdString(shownList)).toStdString());
        }
    }
    // At least one file must have matched, so a list with every file passed over by ignoreMissing
    // fails, with status silently. Three OK files and one improper line pass, but fail with
    // strict.
    return matched && mismatches == 0 && unreadable == 0 && (!options.strict || improper == 0);
}

}  // namespace

// The test and the quoting must be given the same utf8: with different values, a name could be
// left bare that the other would escape.
std::string QuotedForDiagnostic(const std::string& name, bool utf8) {
    return NeedsNoQuotes(name, utf8) ? name : AlwaysQuoted(name, utf8);
}

int ListCheckCommand(const QStringList& lists, const CheckOptions& options, std::FILE* out, std::FILE* err) {
    const bool utf8 = Utf8Locale();
    Output output(out, err);
    bool allGood = true;
    for (const QString& list : lists) {
        // CheckList stands before &&, so that a failed list does not keep the later ones from
        // being checked.
        allGood = CheckList(platform::EncodeFileName(list.toStdU16String()), options, utf8, output) && allGood;
    }
    // Finish comes first for the same reason: a write error is told even when a list has failed
    // already. Either one gives exit status 1.
    return output.Finish() && allGood ? 0 : 1;
}
