// SPDX-License-Identifier: MIT
#include "common/command_line.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/language.h"
#include "common/texts.h"
#include "platform/os/user_locale.h"

namespace {

// Turns the arguments into one CommandLine: a task, its options and operands, or a refusal text in
// the chosen language. Parser walks the arguments once, Long and Shorts look names up in one
// table, and Take records each option without judging combinations. Misplaced weighs the
// combinations after the last argument, so the order of options doesn't change which ones clash.
// ParseCommandLine may read the arguments a second time when Qt options turn up beside a task
// without a window. SetCommandLine stores the result that ProgramCommandLine then hands out.
enum class Option { Check, IgnoreMissing, Quiet, Status, Warn, Strict, Tag, Zero, Binary, Text, Help, Version, CheckWindow, Sum, Recursive, SumWindow };

// One row of the table that both Long and Shorts search. An ambiguous prefix lists its candidates
// in table order, so moving rows changes that message. A row with takesValue needs a long name to
// be usable, because Shorts passes an empty value on to Take.
struct OptionName {
    const char* longName;
    char shortName;  // 0: none
    Option option;
    bool takesValue;
};

// md5sum's options, and the program's own (-h, -v, --check-window, --sum, -r and --sum-window).
constexpr OptionName kOptions[] = {
    {"check", 'c', Option::Check, false},
    {"ignore-missing", 0, Option::IgnoreMissing, false},
    {"quiet", 0, Option::Quiet, false},
    {"status", 0, Option::Status, false},
    {"warn", 'w', Option::Warn, false},
    {"strict", 0, Option::Strict, false},
    {"tag", 0, Option::Tag, false},
    {"zero", 'z', Option::Zero, false},
    {"binary", 'b', Option::Binary, false},
    {"text", 't', Option::Text, false},
    {"help", 'h', Option::Help, false},
    {"version", 'v', Option::Version, false},
    {"check-window", 0, Option::CheckWindow, true},
    {"sum", 0, Option::Sum, false},
    {"recursive", 'r', Option::Recursive, false},
    {"sum-window", 0, Option::SumWindow, false},
};

// Qt's own options, which QApplication takes from the arguments for the window.
constexpr const char* kQtOptions[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle",
    "-qwindowicon", "-style", "-stylesheet", "-session", "-display", "-geometry", "-reverse", "-widgetcount",
    "-nograb", "-dograb", "-sync", "-qmljsdebugger", "-title", "-name", "-visual", "-ncols", "-cmap", "-im",
    "-inputstyle", "-fn", "-font", "-bg", "-background", "-fg", "-foreground", "-btn", "-button"};

// Matches -style and -style=fusion, but not --style, which goes on to Long. Only the option itself
// is recognised: in "-style fusion" the second word is an argument of its own and ends up among
// the operands.
bool IsQtOption(const QString& argument) {
    for (const char* name : kQtOptions) {
        const QLatin1String qtName(name);
        if (argument == qtName || argument.startsWith(qtName + QLatin1Char('='))) return true;
    }
    return false;
}

// Holds the state of a single reading. The flags only accumulate and are not reset, so a second
// reading needs a new Parser.
class Parser {
public:
    Parser(bool swedish, bool passOverQtOptions) : swedish_(swedish), passOverQtOptions_(passOverQtOptions) {}

    CommandLine Parse(const QStringList& arguments) {
        bool optionsEnded = false;
        // Ended stops the loop at the first refusal, --help or --version, so whichever comes first
        // wins: "--help --bogus" shows the help, "--bogus --help" is refused.
        for (qsizetype i = 0; i < arguments.size() && !Ended(); ++i) {
            const QString& argument = arguments[i];
            // Tested before optionsEnded, so a language switch is dropped even after "--" and
            // doesn't become an operand.
            if (IsLanguageSwitch(argument)) continue;
            // A lone "-" is an operand, not an empty group of short options.
            if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
                result_.operands << argument;
            } else if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (passOverQtOptions_ && IsQtOption(argument)) {
                sawQtOption_ = true;
            } else if (argument.startsWith(QLatin1String("--"))) {
                Long(argument, arguments, i);
            } else {
                Shorts(argument);
            }
        }
        if (!Ended()) Misplaced();
        return result_;
    }

    bool SawQtOption() const { return sawQtOption_; }

private:
    bool Ended() const {
        return result_.task == CommandLine::Task::Refused || result_.task == CommandLine::Task::Help ||
               result_.task == CommandLine::Task::Version;
    }

    // Setting the task to Refused is also what makes Ended true and stops the loops in Parse and
    // Shorts. Callers must return at once, since a later step could set another task or overwrite
    // the text.
    void Refuse(const TextPair& text, const QString& argument = {}, const QString& more = {}) {
        result_.task = CommandLine::Task::Refused;
        QString refusal = ChooseText(swedish_, text);
        // The placeholders are looked for first because not every text has them, and QString::arg
        // warns when there is nothing to replace.
        if (refusal.contains(QLatin1String("%1"))) refusal = refusal.arg(argument);
        if (refusal.contains(QLatin1String("%2"))) refusal = refusal.arg(more);
        result_.refusal = refusal;
    }

    // --name, --name=value or --prefix, as getopt_long takes them.
    void Long(const QString& argument, const QStringList& arguments, qsizetype& i) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // A length of -1 means the rest of the string. For --check-window=list the equals sign is
        // at 14, so 12 characters from position 2 give "check-window".
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        std::vector<const OptionName*> matches;
        for (const OptionName& option : kOptions) {
            const QLatin1String longName(option.longName);
            if (name == longName) {
                // An exact name discards the prefixes found so far and ends the search; without
                // this --check would also match check-window, and --sum would match sum-window.
                matches = {&option};
                break;
            }
            // Every name starts with the empty string, so "--=x" would match the whole table
            // without the test for an empty name.
            if (!name.isEmpty() && longName.startsWith(name)) matches.push_back(&option);
        }
        if (matches.empty()) return Refuse(texts::kOptionUnrecognized, argument.left(equals < 0 ? -1 : equals));
        // md5sum's own options win over this program's: --che is --check, as it is for md5sum.
        const auto ours = [](const OptionName* option) {
            return option->option == Option::CheckWindow || option->option == Option::Sum ||
                   option->option == Option::SumWindow || option->option == Option::Recursive;
        };
        // Skipped when all the matches are this program's own, as erasing them would leave none.
        // So --su stays ambiguous between --sum and --sum-window, while --s loses those two and is
        // reported as ambiguous between --status and --strict.
        if (matches.size() > 1 && !std::all_of(matches.begin(), matches.end(), ours)) std::erase_if(matches, ours);
        if (matches.size() > 1) {
            QString possibilities;
            for (const OptionName* option : matches) {
                possibilities += QStringLiteral(" '--%1'").arg(QLatin1String(option->longName));
            }
            return Refuse(texts::kOptionAmbiguous, QStringLiteral("--") + name, possibilities);
        }
        const OptionName& option = *matches.front();
        const QString fullName = QStringLiteral("--") + QLatin1String(option.longName);
        QString value;
        if (option.takesValue) {
            if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Advances Parse's own index through the reference, so the value isn't read again
                // as an argument. Whatever comes next is taken, even if it starts with a dash.
                value = arguments[++i];
            } else {
                return Refuse(texts::kOptionNeedsValue, fullName);
            }
        } else if (equals >= 0) {
            return Refuse(texts::kOptionTakesNoValue, fullName);
        }
        Take(option.option, fullName, value);
    }

    // -c, or several joined: -cw.
    void Shorts(const QString& argument) {
        // Letters take effect from left to right until one ends the reading: in -hx the help is
        // chosen and the x is never looked at.
        for (qsizetype at = 1; at < argument.size() && !Ended(); ++at) {
            const QChar letter = argument[at];
            const OptionName* found = nullptr;
            for (const OptionName& option : kOptions) {
                if (option.shortName != 0 && letter == QLatin1Char(option.shortName)) found = &option;
            }
            if (!found) return Refuse(texts::kOptionInvalid, QString(letter));
            Take(found->option, QStringLiteral("-") + letter, {});
        }
    }

    // Records one option. `written` is the spelling for a later refusal: the full name even if a
    // prefix was typed, or a dash and the single letter even if it came from a group.
    void Take(Option option, const QString& written, const QString& value) {
        CheckOptions& check = result_.check;
        switch (option) {
            case Option::Check: check_ = true; break;
            case Option::IgnoreMissing: check.ignoreMissing = true; break;
            // The last of --status, --warn and --quiet counts, as for md5sum.
            case Option::Quiet: check.quiet = true, check.status = check.warn = false; break;
            case Option::Status: check.status = true, check.quiet = check.warn = false; break;
            case Option::Warn: check.warn = true, check.status = check.quiet = false; break;
            case Option::Strict: check.strict = true; break;
            case Option::Tag: tag_ = true; break;
            case Option::Zero:
                zero_ = true;
                result_.sum.style.zero = true;
                break;
            // The last of -b and -t counts.
            case Option::Binary:
            case Option::Text:
                binaryOrText_ = true;
                result_.sum.style.binary = option == Option::Binary;
                // Follows the last of the two, so "-t -b" leaves it false and --sum --tag accepts
                // that pair, while binaryOrText_ stays true for --check to refuse.
                text_ = option == Option::Text;
                break;
            case Option::Sum: sum_ = true; break;
            case Option::Recursive:
                result_.sum.recursive = true;
                if (!recursiveWritten_) recursiveWritten_ = written;
                break;
            case Option::SumWindow: sumWindow_ = true; break;
            case Option::Help: result_.task = CommandLine::Task::Help; break;
            case Option::Version: result_.task = CommandLine::Task::Version; break;
            case Option::CheckWindow:
                checkWindow_ = true;
                result_.checkWindowList = value;
                break;
        }
        if (option == Option::Tag) result_.sum.style.tag = true;
        // Only the first such option is kept, so "-z -b" without a task that makes sums is refused
        // for the z.
        if (!firstDigestOnlyOption_ && (option == Option::Tag || option == Option::Zero || option == Option::Binary ||
                                        option == Option::Text || option == Option::Recursive)) {
            firstDigestOnlyOption_ = written;
        }
    }

    // Produces the same refusals as Long and Shorts give for names not in the table; the
    // invalid-option text takes the bare letter, hence the dash is cut off.
    void RefuseUnknown(const QString& written) {
        return written.startsWith(QLatin1String("--")) ? Refuse(texts::kOptionUnrecognized, written)
                                                       : Refuse(texts::kOptionInvalid, written.mid(1));
    }

    // The first option given that means something only with --check, refused in md5sum's order.
    bool RefusedCheckOnlyOption() {
        const CheckOptions& check = result_.check;
        // The order here decides which option is named, not the order typed: "--strict
        // --ignore-missing" names --ignore-missing. Of status, warn and quiet at most one is set,
        // because Take clears the other two.
        const std::pair<bool, const char*> checkOnly[] = {{check.ignoreMissing, "--ignore-missing"},
                                                          {check.status, "--status"},
                                                          {check.warn, "--warn"},
                                                          {check.quiet, "--quiet"},
                                                          {check.strict, "--strict"}};
        for (const auto& [given, name] : checkOnly) {
            if (given) {
                Refuse(texts::kCheckOnlyOption, QLatin1String(name));
                return true;
            }
        }
        return false;
    }

    // What md5sum refuses once every option is read, in its order.
    void Misplaced() {
        // Must come first: the branches below each look at one task and return, so a second task
        // would otherwise be silently ignored.
        if (static_cast<int>(check_) + static_cast<int>(checkWindow_) + static_cast<int>(sum_) +
                static_cast<int>(sumWindow_) > 1) {
            return Refuse(texts::kTasksTogether);
        }
        if ((sum_ || sumWindow_) && RefusedCheckOnlyOption()) return;
        if (sum_) {
            if (tag_ && text_) return Refuse(texts::kTagWithText);
            result_.task = CommandLine::Task::Sum;
            return;
        }
        if (sumWindow_) {
            result_.task = CommandLine::Task::SumWindow;
            return;
        }
        if (check_) {
            // md5sum has no -r: refused as md5sum refuses an option it does not know.
            if (recursiveWritten_) return RefuseUnknown(*recursiveWritten_);
            if (zero_) return Refuse(texts::kZeroWhenChecking);
            if (tag_) return Refuse(texts::kTagWhenChecking);
            if (binaryOrText_) return Refuse(texts::kBinaryWhenChecking);
            result_.task = CommandLine::Task::Check;
            // With no list named, the check gets "-", the operand by which md5sum means standard
            // input.
            if (result_.operands.isEmpty()) result_.operands << QStringLiteral("-");
            return;
        }
        // This program makes no sums on the command line: md5sum's options for making them mean
        // nothing without --check.
        if (firstDigestOnlyOption_) return RefuseUnknown(*firstDigestOnlyOption_);
        if (RefusedCheckOnlyOption()) return;
        if (checkWindow_) result_.task = CommandLine::Task::CheckWindow;
    }

    const bool swedish_;
    const bool passOverQtOptions_;
    CommandLine result_;
    bool sawQtOption_ = false;
    bool check_ = false, checkWindow_ = false, tag_ = false, zero_ = false, binaryOrText_ = false, text_ = false;
    bool sum_ = false, sumWindow_ = false;
    std::optional<QString> firstDigestOnlyOption_;
    std::optional<QString> recursiveWritten_;
};

// A static inside the function is built at the first call, so reading the command line before
// SetCommandLine gives a default CommandLine. A later SetCommandLine assigns to this same object,
// and references handed out earlier then show the new values.
CommandLine& Stored() {
    static CommandLine commandLine;
    return commandLine;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, int localeIdentifier) {
    std::optional<bool> swedish;
    // Stays empty unless a language switch was given, so the caller can tell an explicit choice
    // from the locale's. Refusals need a language either way and use inSwedish.
    if (std::any_of(arguments.begin(), arguments.end(), IsLanguageSwitch)) swedish = IsSwedishFor(arguments, localeIdentifier);
    const bool inSwedish = IsSwedishFor(arguments, localeIdentifier);
    // Qt's options belong to the window: read as md5sum would read them when a list is checked.
    Parser forWindow(inSwedish, true);
    CommandLine result = forWindow.Parse(arguments);
    // For "-c -style" the first reading passes over -style and yields Check; the second reads it
    // as letters and refuses the "s". A refused first reading is repeated as well, so the refusal
    // may then name an earlier argument.
    if (forWindow.SawQtOption() && result.task != CommandLine::Task::Window &&
        result.task != CommandLine::Task::CheckWindow) {
        result = Parser(inSwedish, false).Parse(arguments);
    }
    result.swedish = swedish;
    return result;
}

void SetCommandLine(const QStringList& argumentsAfterProgram) {
    Stored() = ParseCommandLine(argumentsAfterProgram, platform::LocaleIdentifier());
}

const CommandLine& ProgramCommandLine() { return Stored(); }
