// SPDX-License-Identifier: MIT
#include "cli/list_check_command.h"

#include <QChar>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/command_output.h"
#include "text/language.h"
#include "text/texts.h"
#include "jobs/checksum_format.h"
#include "jobs/list_check.h"
#include "platform/os/text_encoding.h"

namespace {

// Checks each checksum list in turn and turns the stream of outcomes into lines on standard
// output, diagnostics and one exit status. ListCheckCommand hands the lists one by one to
// CheckList, which takes batches of outcomes from a ListCheck, prints what the options allow and
// keeps counts for the closing summary. One CommandOutput serves all the lists, and its Finish has
// a say in the exit status. A flag shared by the lists remembers whether standard input was used,
// as a list or as a name in one, so that it is closed only after the last list.
std::string Text(const TextPair& pair) { return ChooseText(IsSwedish(), pair).toStdString(); }

// Only a count of 1 takes the singular text; the number is put into either one.
std::string Counted(std::uintmax_t count, const TextPair& one, const TextPair& many) {
    return ChooseText(IsSwedish(), count == 1 ? one : many).arg(count).toStdString();
}

// A name as md5sum -c prints it on standard output: one holding a line break escaped (line
// breaks, carriage returns and backslashes), and marked by a leading backslash.
std::string Shown(const std::string& name) {
    // Only a line break turns the escaping on: a name with just a backslash or a carriage return
    // is printed as it is.
    if (name.find('\n') == std::string::npos) return name;
    std::string shown(1, '\\');
    shown += EscapedName(name);
    return shown;
}

std::string Line(const std::string& name, const std::string& verdict) { return Shown(name) + ": " + verdict + "\n"; }

// Checks one list; false when anything failed, as md5sum's digest_check.
bool CheckList(const std::string& listName, const CheckOptions& options, CommandOutput& output, bool& readStandardInput) {
    const bool standardInput = listName == "-";
    // Set but not cleared here, since the flag belongs to the whole run and an earlier list may
    // already have used standard input.
    readStandardInput = readStandardInput || standardInput;
    const std::string shownList = QuotedForDiagnostic(standardInput ? Text(texts::kStandardInput) : listName);
    ListCheckSettings settings;
    settings.source = standardInput ? ListCheckSettings::Source::StandardInput
                                    : ListCheckSettings::Source::NamedOnCommandLine;
    settings.listName = listName;
    settings.algorithm = options.algorithm;
    settings.dashIsStandardInput = true;
    ListCheck check(settings);
    std::uintmax_t improper = 0, unreadable = 0, mismatches = 0;
    // `entries` means that some line named a file, whatever came of it; `matched` that at least
    // one file was OK.
    bool entries = false, matched = false, listFailed = false, ambiguityTold = false;
    std::vector<ListOutcome> outcomes;
    while (check.Take(outcomes)) {
        for (const ListOutcome& outcome : outcomes) {
            using Kind = ListOutcome::Kind;
            switch (outcome.kind) {
                case Kind::Listed:
                case Kind::AllListed: break;
                case Kind::Improper:
                    // Counted without --warn too, for the summary and for --strict.
                    ++improper;
                    if (options.warn) {
                        // The tag the tools name (BLAKE2b, whatever its length).
                        const QString algorithm =
                            outcome.ambiguous ? ChooseText(IsSwedish(), texts::kCheckSha512OrBlake2b)
                                              : QString::fromUtf8(InfoOf(outcome.algorithm.algorithm).tag.data(),
                                                                  static_cast<qsizetype>(InfoOf(outcome.algorithm.algorithm).tag.size()));
                        output.Diagnostic(ChooseText(IsSwedish(), texts::kCheckImproperLineWarning)
                                              .arg(QString::fromStdString(shownList))
                                              .arg(outcome.line)
                                              .arg(algorithm)
                                              .toStdString());
                    }
                    // Said once, since a guess would tell a right file as a wrong one.
                    if (outcome.ambiguous && !ambiguityTold && !options.status) {
                        ambiguityTold = true;
                        output.Diagnostic(ChooseText(IsSwedish(), texts::kCheckAmbiguousLength)
                                              .arg(QString::fromStdString(shownList))
                                              .toStdString());
                    }
                    break;
                case Kind::Ok:
                case Kind::WrongDigest:
                    entries = true;
                    // A name "-" inside a list means standard input as well (dashIsStandardInput
                    // above), so it too calls for the close at the end of the run.
                    readStandardInput = readStandardInput || outcome.name == "-";
                    if (outcome.kind == Kind::Ok) {
                        matched = true;
                    } else {
                        ++mismatches;
                    }
                    // --quiet drops only the OK lines; --status drops the failed ones too.
                    if (!options.status && (outcome.kind == Kind::WrongDigest || !options.quiet)) {
                        output.Write(Line(outcome.name, Text(outcome.kind == Kind::Ok ? texts::kCheckOk : texts::kCheckFailed)));
                    }
                    break;
                case Kind::Missing:
                case Kind::Unreadable:
                case Kind::Changed:
                    entries = true;
                    readStandardInput = readStandardInput || outcome.name == "-";
                    // Leaves the switch before the file is counted, but after `entries` is set. A
                    // list of two missing files thus ends with `entries` true, `unreadable` 0 and
                    // `matched` false: it still fails, and unless --status is given it is told
                    // that no file was verified.
                    if (outcome.kind == Kind::Missing && options.ignoreMissing) break;
                    ++unreadable;
                    // The reason is told even with --status, which holds back only the line on
                    // standard output.
                    output.Diagnostic(QuotedForDiagnostic(outcome.name) + ": " +
                                      (outcome.kind == Kind::Changed ? Text(texts::kFileChanged) : outcome.reason));
                    if (!options.status) output.Write(Line(outcome.name, Text(texts::kCheckFailedOpenOrRead)));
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
        output.Flush();
    }
    // A list that failed gets no summary, since its counts may cover only a part of it.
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
    // Without --ignore-missing an entry that is not OK raises one of the two counts, so `matched`
    // decides only when missing files were passed over. Three OK files and one improper line give
    // true, but false with --strict.
    return matched && mismatches == 0 && unreadable == 0 && (!options.strict || improper == 0);
}

}  // namespace

// Standard input is read as a list only when "-" is among `lists`; with no lists nothing is
// checked and the status is 0 unless Finish fails.
int ListCheckCommand(const QStringList& lists, const CheckOptions& options, std::FILE* out, std::FILE* err) {
    CommandOutput output(out, err);
    bool allGood = true, readStandardInput = false;
    for (const QString& list : lists) {
        // CheckList stands to the left of &&, so a list that failed does not keep the next from
        // being checked.
        allGood = CheckList(platform::EncodeFileName(list.toStdU16String()), options, output, readStandardInput) && allGood;
    }
    if (readStandardInput && !output.CloseStandardInput()) allGood = false;
    // Finish is called first, so that a write error is told even when a check has already failed.
    return output.Finish() && allGood ? 0 : 1;
}
