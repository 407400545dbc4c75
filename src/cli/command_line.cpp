// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "text/command_output.h"
#include "text/language.h"
#include "text/texts.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"
#include "platform/os/user_locale.h"

namespace {

enum class Option { Check, IgnoreMissing, Quiet, Status, Warn, Strict, Tag, Zero, Binary, Text, Help, Version, Algorithm, Length, CheckWindow, Sum, Recursive, SumWindow };

struct OptionName {
    const char* longName;
    char shortName;  // 0: none
    Option option;
    bool takesValue;
};

// md5sum's options in md5sum's order (its messages list them so), then the program's own
// (-h, -v, cksum's -a and -l, --check-window, --sum, -r and --sum-window).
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
    {"algorithm", 'a', Option::Algorithm, true},
    {"length", 'l', Option::Length, true},
    {"check-window", 0, Option::CheckWindow, true},
    {"sum", 0, Option::Sum, false},
    {"recursive", 'r', Option::Recursive, false},
    {"sum-window", 0, Option::SumWindow, false},
};

bool IsOurs(const OptionName* option) {
    return option->option == Option::CheckWindow || option->option == Option::Sum ||
           option->option == Option::SumWindow || option->option == Option::Recursive ||
           option->option == Option::Algorithm || option->option == Option::Length;
}

// The options that ask for a mode of their own rather than the window.
bool IsModeOption(const OptionName* option) {
    switch (option->option) {
        case Option::Check:
        case Option::CheckWindow:
        case Option::Sum:
        case Option::SumWindow:
        case Option::Help:
        case Option::Version: return true;
        default: return false;
    }
}

// What a long option's name (without "--" and "=VALUE") stands for, as getopt_long finds it:
// the option of exactly that name, else every option that it begins. md5sum's own options win
// over this program's, so --che is --check, as it is for md5sum.
std::vector<const OptionName*> LongMatches(const QString& name) {
    std::vector<const OptionName*> matches;
    for (const OptionName& option : kOptions) {
        const QLatin1String longName(option.longName);
        if (name == longName) return {&option};
        if (longName.startsWith(name)) matches.push_back(&option);
    }
    if (matches.size() > 1 && !std::all_of(matches.begin(), matches.end(), IsOurs)) std::erase_if(matches, IsOurs);
    return matches;
}

QString LongName(const QString& argument) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    return argument.mid(2, equals < 0 ? -1 : equals - 2);
}

// The short letters the parser takes, those that ask for a mode among them, and those that take
// a value: the rest of their argument, or the next one (-a sha256, -asha256).
constexpr QLatin1String kShortLetters("abchlrtvwz");
constexpr QLatin1String kModeLetters("chv");
constexpr QLatin1String kValueLetters("al");

// The letters of a group up to the one that takes a value, which the rest of it is.
QStringView GroupLetters(const QString& argument) {
    const QStringView letters = QStringView(argument).mid(1);
    const auto value = std::find_if(letters.begin(), letters.end(), [](QChar c) { return kValueLetters.contains(c); });
    return letters.first(value == letters.end() ? letters.size() : value - letters.begin() + 1);
}

// "-" and one or more of the short letters: -c, -cw, -zt, -ca sha256, -asha256.
bool IsShortGroup(const QString& argument) {
    if (argument.size() < 2 || argument[0] != QLatin1Char('-')) return false;
    const QStringView letters = GroupLetters(argument);
    return std::all_of(letters.begin(), letters.end(), [](QChar c) { return kShortLetters.contains(c); });
}

// True when the arguments (without the language switches) ask for a mode: see command_line.h.
bool AsksForMode(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) return false;
        if (argument.startsWith(QLatin1String("--"))) {
            const std::vector<const OptionName*> matches = LongMatches(LongName(argument));
            if (!matches.empty() && std::all_of(matches.begin(), matches.end(), IsModeOption)) return true;
        } else if (IsShortGroup(argument)) {
            const QStringView letters = GroupLetters(argument);
            if (std::any_of(letters.begin(), letters.end(), [](QChar c) { return kModeLetters.contains(c); })) return true;
        }
    }
    return false;
}

// Qt's own options for the windows (QGuiApplication, QApplication, QCoreApplication and the xcb
// platform take them from argv), each with one leading '-' or two.
struct QtOption {
    const char* name;
    bool takesValue;  // the next argument, or joined by '=' where `joinable`
    bool joinable;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},      {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},        {"qwindowgeometry", true, false},    {"geometry", true, false},
    {"qwindowtitle", true, false},  {"title", true, false},              {"qwindowicon", true, false},
    {"icon", true, false},          {"style", true, true},               {"stylesheet", true, true},
    {"session", true, false},       {"qmljsdebugger", true, true},       {"display", true, false},
    {"name", true, false},          {"visual", true, false},             {"reverse", false, false},
    {"testability", false, false},  {"widgetcount", false, false},       {"nograb", false, false},
    {"dograb", false, false},
};

// How many arguments Qt's option spans: 1, or 2 with its value after it; 0 for an argument that
// is none of Qt's options.
int QtOptionSpan(QStringView argument) {
    if (argument.startsWith(QLatin1String("--"))) argument = argument.mid(1);
    if (!argument.startsWith(QLatin1Char('-'))) return 0;
    argument = argument.mid(1);
    for (const QtOption& option : kQtOptions) {
        const QLatin1String name(option.name);
        if (option.joinable && argument.startsWith(name) && argument.mid(name.size()).startsWith(QLatin1Char('='))) return 1;
        if (argument == name) return option.takesValue ? 2 : 1;
    }
    return 0;
}

bool NamesExistingFile(const QString& argument) { return platform::FileExists(argument.toStdU16String()); }

// The main window's command line: every argument is the window's, and Qt gets its options
// before "--" where neither the option nor its value names an existing file.
CommandLine WindowCommandLine(const QStringList& arguments, const QStringList& withoutSwitches) {
    CommandLine result;
    result.operands = arguments;
    for (qsizetype i = 0; i < withoutSwitches.size() && withoutSwitches[i] != QLatin1String("--"); ++i) {
        const int span = QtOptionSpan(withoutSwitches[i]);
        if (span == 0 || NamesExistingFile(withoutSwitches[i])) continue;
        // A value that names a file is that file: the option, left without it (or without any
        // value), is dropped.
        if (span == 2 && (i + 1 == withoutSwitches.size() || NamesExistingFile(withoutSwitches[i + 1]))) continue;
        result.qtArguments << withoutSwitches.mid(i, span);
        i += span - 1;
    }
    return result;
}

// md5sum's parse, over the arguments without the language switches.
class Parser {
public:
    Parser(bool swedish, bool passOverQtOptions) : swedish_(swedish), passOverQtOptions_(passOverQtOptions) {}

    CommandLine Parse(const QStringList& arguments) {
        // md5sum knows no -r: with --check alone it is unknown where it stands, as md5sum finds it.
        recursiveUnknown_ = Asks(arguments, Option::Check) && !Asks(arguments, Option::Sum) &&
                            !Asks(arguments, Option::SumWindow);
        sumWindowAsked_ = Asks(arguments, Option::SumWindow);
        bool optionsEnded = false;
        for (qsizetype i = 0; i < arguments.size() && !Ended(); ++i) {
            const QString& argument = arguments[i];
            if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
                result_.operands << argument;
            } else if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (const int span = passOverQtOptions_ ? QtOptionSpan(argument) : 0; span > 0) {
                sawQtOption_ = true;
                // One that lacks its value means nothing to Qt either.
                if (i + span <= arguments.size()) result_.qtArguments << arguments.mid(i, span);
                i += span - 1;
            } else if (argument.startsWith(QLatin1String("--"))) {
                Long(argument, arguments, i);
            } else {
                Shorts(argument, arguments, i);
            }
        }
        if (!Ended()) Finish();
        if (result_.task == CommandLine::Task::Refused) {
            // Only the refusal: nothing of a refused command line is acted on.
            CommandLine refused;
            refused.task = CommandLine::Task::Refused;
            refused.refusal = result_.refusal;
            refused.refusalTriesHelp = result_.refusalTriesHelp;
            return refused;
        }
        return result_;
    }

    bool SawQtOption() const { return sawQtOption_; }

private:
    // Whether an argument before "--" is `option`, written whole, shortened or in a group of letters.
    static bool Asks(const QStringList& arguments, Option option) {
        for (qsizetype i = 0; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
            const QString& argument = arguments[i];
            if (argument.startsWith(QLatin1String("--"))) {
                const std::vector<const OptionName*> matches = LongMatches(LongName(argument));
                if (matches.size() == 1 && matches.front()->option == option) return true;
                if (matches.size() == 1 && matches.front()->takesValue && !argument.contains(QLatin1Char('='))) ++i;
            } else if (IsShortGroup(argument)) {
                const QStringView letters = GroupLetters(argument);
                for (const OptionName& known : kOptions) {
                    if (known.option == option && known.shortName != 0 && letters.contains(QLatin1Char(known.shortName))) {
                        return true;
                    }
                }
                // A letter that takes a value and ends its group takes the next argument.
                if (letters.size() == argument.size() - 1 && kValueLetters.contains(letters.back())) ++i;
            }
        }
        return false;
    }

    bool Ended() const {
        return result_.task == CommandLine::Task::Refused || result_.task == CommandLine::Task::Help ||
               result_.task == CommandLine::Task::Version;
    }

    void Refuse(const TextPair& text, const QString& argument = {}, const QString& more = {}) {
        result_.task = CommandLine::Task::Refused;
        QString refusal = ChooseText(swedish_, text);
        if (refusal.contains(QLatin1String("%1"))) refusal = refusal.arg(argument);
        if (refusal.contains(QLatin1String("%2"))) refusal = refusal.arg(more);
        result_.refusal = refusal;
    }

    // --name, --name=value or --prefix, as getopt_long takes them; a wrong one is named as written.
    void Long(const QString& argument, const QStringList& arguments, qsizetype& i) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        std::vector<const OptionName*> matches = LongMatches(LongName(argument));
        if (matches.empty()) return Refuse(texts::kOptionUnrecognized, argument);
        if (matches.size() > 1) {
            QString possibilities;
            for (const OptionName* option : matches) {
                possibilities += QStringLiteral(" '--%1'").arg(QLatin1String(option->longName));
            }
            return Refuse(texts::kOptionAmbiguous, argument, possibilities);
        }
        const OptionName& option = *matches.front();
        if (option.option == Option::Recursive && recursiveUnknown_) return Refuse(texts::kOptionUnrecognized, argument);
        const QString fullName = QStringLiteral("--") + QLatin1String(option.longName);
        QString value;
        if (option.takesValue) {
            if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return Refuse(texts::kOptionNeedsValue, fullName);
            }
        } else if (equals >= 0) {
            return Refuse(texts::kOptionTakesNoValue, fullName);
        }
        Take(option.option, fullName, value);
    }

    // -c, or several joined: -cw. Read byte by byte, as getopt reads them, so that a wrong letter
    // beyond ASCII is named by its first byte, as md5sum names it. A letter that takes a value
    // takes the rest of the group, else the next argument.
    void Shorts(const QString& argument, const QStringList& arguments, qsizetype& i) {
        const std::string bytes = platform::EncodeFileName(argument.toStdU16String());
        for (std::size_t at = 1; at < bytes.size() && !Ended(); ++at) {
            const char letter = bytes[at];
            const OptionName* found = nullptr;
            for (const OptionName& option : kOptions) {
                if (option.shortName != 0 && letter == option.shortName) found = &option;
            }
            const QString written = QString::fromStdU16String(platform::DecodeFileName(std::string(1, letter)));
            if (!found || (found->option == Option::Recursive && recursiveUnknown_)) {
                return Refuse(texts::kOptionInvalid, written);
            }
            if (found->takesValue) {
                QString value;
                if (at + 1 < bytes.size()) {
                    value = QString::fromStdU16String(platform::DecodeFileName(bytes.substr(at + 1)));
                } else if (i + 1 < arguments.size()) {
                    value = arguments[++i];
                } else {
                    return Refuse(texts::kShortOptionNeedsValue, written);
                }
                return Take(found->option, QStringLiteral("-") + written, value);
            }
            Take(found->option, QStringLiteral("-") + written, {});
        }
    }

    // A refusal made of bytes, as the value was given.
    void RefuseWith(const std::string& bytes, bool triesHelp) {
        result_.task = CommandLine::Task::Refused;
        result_.refusal = QString::fromStdU16String(platform::DecodeFileName(bytes));
        result_.refusalTriesHelp = triesHelp;
    }
    std::string Text(const TextPair& text) const { return ChooseText(swedish_, text).toStdString(); }
    static std::string Filled(std::string text, const std::string& first, const std::string& second = {}) {
        if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
        if (const std::size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
        return text;
    }

    // -a as cksum reads it: one of its names exactly, else its words and the names it takes.
    void TakeAlgorithm(const QString& value) {
        const std::string bytes = platform::EncodeFileName(value.toStdU16String());
        if (const auto algorithm = AlgorithmFromCksumName(bytes)) {
            algorithm_ = *algorithm;
            return;
        }
        std::string refusal = Filled(Text(texts::kAlgorithmInvalid), QuotedForMessage(bytes), QuotedForMessage("--algorithm")) +
                              "\n" + Text(texts::kAlgorithmValid);
        for (const AlgorithmInfo& info : Algorithms()) refusal += "\n  - " + QuotedForMessage(std::string(info.cksumName));
        RefuseWith(refusal, true);
    }

    // -l as b2sum reads it (xdectoumax): blanks, a plus, decimal digits, and a multiple of 8.
    void TakeLength(const QString& value) {
        const std::string bytes = platform::EncodeFileName(value.toStdU16String());
        lengthWritten_ = bytes;
        std::size_t at = 0;
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        if (at < bytes.size() && bytes[at] == '+') ++at;
        const std::size_t first = at;
        std::uint64_t bits = 0;
        bool overflow = false;
        for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            const auto digit = static_cast<std::uint64_t>(bytes[at] - '0');
            if (bits > (UINT64_MAX - digit) / 10) overflow = true;
            bits = bits * 10 + digit;
        }
        const std::string invalid = Filled(Text(texts::kLengthInvalid), QuotedForMessage(bytes));
        if (at == first || at != bytes.size()) return RefuseWith(invalid, false);
        if (overflow) return RefuseWith(invalid + ": " + std::strerror(EOVERFLOW), false);
        if (bits % 8 != 0) return RefuseWith(invalid + "\nzorv-md5: " + Text(texts::kLengthNotBytes), false);
        length_ = bits;
    }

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
            // --tag means binary mode to md5sum: of -b, -t and --tag the last decides whether
            // the text mode --tag refuses is on.
            case Option::Tag:
                tag_ = true;
                result_.sum.style.tag = true;
                text_ = false;
                break;
            case Option::Zero:
                zero_ = true;
                result_.sum.style.zero = true;
                break;
            case Option::Binary:
            case Option::Text:
                binaryOrText_ = true;
                result_.sum.style.binary = option == Option::Binary;
                text_ = option == Option::Text;
                break;
            case Option::Sum: sum_ = true; break;
            case Option::Recursive: result_.sum.recursive = true; break;
            case Option::SumWindow: sumWindow_ = true; break;
            case Option::Algorithm: TakeAlgorithm(value); break;
            case Option::Length: TakeLength(value); break;
            case Option::Help: result_.task = CommandLine::Task::Help; break;
            case Option::Version: result_.task = CommandLine::Task::Version; break;
            case Option::CheckWindow:
                checkWindow_ = true;
                result_.checkWindowList = value;
                break;
        }
        const bool algorithmOption = option == Option::Algorithm || option == Option::Length;
        if (!firstDigestOnlyOption_ && (option == Option::Tag || option == Option::Zero || option == Option::Binary ||
                                        option == Option::Text || option == Option::Recursive ||
                                        (algorithmOption && !sumWindowAsked_))) {
            firstDigestOnlyOption_ = written;
        }
    }

    void RefuseUnknown(const QString& written) {
        return written.startsWith(QLatin1String("--")) ? Refuse(texts::kOptionUnrecognized, written)
                                                       : Refuse(texts::kOptionInvalid, written.mid(1));
    }

    // The first option given that means something only with --check, refused in md5sum's order.
    bool RefusedCheckOnlyOption() {
        const CheckOptions& check = result_.check;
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

    // What is refused once every option is read: for --check and --sum md5sum's checks, in
    // md5sum's order (--tag with the text mode first, also when checking).
    void Finish() {
        if (static_cast<int>(check_) + static_cast<int>(checkWindow_) + static_cast<int>(sum_) +
                static_cast<int>(sumWindow_) > 1) {
            return Refuse(texts::kTasksTogether);
        }
        if (check_ || sum_ || sumWindow_) {
            // cksum's and b2sum's, before md5sum's.
            if (length_ != 0 && algorithm_ != DigestAlgorithm::BLAKE2b) {
                return RefuseWith(Text(texts::kLengthWithoutBlake2b), false);
            }
            if (length_ > 512) {
                return RefuseWith(Filled(Text(texts::kLengthInvalid), QuotedForMessage(lengthWritten_)) + "\nzorv-md5: " +
                                      Filled(Text(texts::kLengthTooLong), QuotedForMessage("BLAKE2b"), "512"),
                                  false);
            }
            if (algorithm_) {
                result_.check.algorithm = algorithm_;
                result_.sum.kind = DefaultKind(*algorithm_);
                result_.sum.algorithmGiven = true;
                if (length_ != 0) result_.sum.kind.bits = static_cast<int>(length_);
            }
        }
        if (check_ || sum_) {
            if (tag_ && text_) return Refuse(texts::kTagWithText);
            if (sum_) {
                if (!RefusedCheckOnlyOption()) result_.task = CommandLine::Task::Sum;
                return;
            }
            if (zero_) return Refuse(texts::kZeroWhenChecking);
            if (tag_) return Refuse(texts::kTagWhenChecking);
            if (binaryOrText_) return Refuse(texts::kBinaryWhenChecking);
            result_.task = CommandLine::Task::Check;
            if (result_.operands.isEmpty()) result_.operands << QStringLiteral("-");
            return;
        }
        if (sumWindow_ || checkWindow_) {
            // Neither window takes md5sum's options for making sums: the list window makes none,
            // and the make-list window always walks and writes the plain list that md5sum -c and
            // the list window read back. Unknown to them, rather than passed over without a word.
            // The make-list window takes -a (and -l): the algorithm it starts with.
            if (firstDigestOnlyOption_) return RefuseUnknown(*firstDigestOnlyOption_);
            if (!RefusedCheckOnlyOption()) {
                result_.task = sumWindow_ ? CommandLine::Task::SumWindow : CommandLine::Task::CheckWindow;
            }
        }
    }

    const bool swedish_;
    const bool passOverQtOptions_;
    bool recursiveUnknown_ = false;
    CommandLine result_;
    bool sawQtOption_ = false;
    bool check_ = false, checkWindow_ = false, tag_ = false, zero_ = false, binaryOrText_ = false, text_ = false;
    bool sum_ = false, sumWindow_ = false;
    std::optional<DigestAlgorithm> algorithm_;
    std::uint64_t length_ = 0;  // -l: 0 for the algorithm's usual length
    std::string lengthWritten_;
    std::optional<QString> firstDigestOnlyOption_;
    bool sumWindowAsked_ = false;  // --sum-window among the arguments, wherever it stands
};

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments, int localeIdentifier) {
    const std::optional<bool> swedish = LanguageSwitchOf(arguments);
    QStringList withoutSwitches;
    for (const QString& argument : arguments) {
        if (!IsLanguageSwitch(argument)) withoutSwitches << argument;
    }
    CommandLine result;
    if (AsksForMode(withoutSwitches)) {
        const bool inSwedish = swedish.value_or(localeIdentifier == platform::kLocaleSwedishSweden);
        // Qt's options belong to the windows: a check or a sum reads them as md5sum would.
        Parser forWindows(inSwedish, true);
        result = forWindows.Parse(withoutSwitches);
        if (forWindows.SawQtOption() && result.task != CommandLine::Task::CheckWindow &&
            result.task != CommandLine::Task::SumWindow) {
            result = Parser(inSwedish, false).Parse(withoutSwitches);
        }
    }
    if (result.task == CommandLine::Task::Window) result = WindowCommandLine(arguments, withoutSwitches);
    result.swedish = swedish;
    return result;
}
