// SPDX-License-Identifier: MIT
#include "cli/sum_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "text/command_output.h"
#include "text/language.h"
#include "text/texts.h"
#include "jobs/checksum_format.h"
#include "jobs/failure_reason.h"
#include "jobs/sum_job.h"
#include "platform/os/text_encoding.h"

namespace {

// Prints what the job streams: a line for each file digested, a diagnostic for each that is not.
// False when anything failed.
bool PrintSums(SumJobSettings settings, const ChecksumLineStyle& style, CommandOutput& output) {
    const auto tell = [&](const std::string& name, const std::string& text) {
        output.Diagnostic(QuotedForDiagnostic(name) + ": " + text);
    };
    bool failed = false;
    const DigestKind kind = settings.kind;
    SumJob job(std::move(settings));
    std::vector<SumOutcome> outcomes;
    while (job.Take(outcomes, std::chrono::seconds(1))) {
        for (const SumOutcome& outcome : outcomes) {
            switch (outcome.kind) {
                case SumOutcome::Kind::Digest: output.Write(ChecksumLineText(kind, outcome.digest, outcome.name, style)); break;
                case SumOutcome::Kind::Unreadable:
                    failed = true;
                    tell(outcome.name, outcome.reason);
                    break;
                case SumOutcome::Kind::Changed:
                    failed = true;
                    tell(outcome.name, ChooseText(IsSwedish(), texts::kFileChanged).toStdString());
                    break;
                case SumOutcome::Kind::Skipped:
                    tell(outcome.name, ChooseText(IsSwedish(), texts::kSumSkippedSpecial).toStdString());
                    break;
                case SumOutcome::Kind::Failed:
                    failed = true;
                    output.Diagnostic(outcome.reason);
                    break;
            }
        }
        outcomes.clear();
        // The lines of the files done so far leave the buffer together, so an interrupted run
        // keeps what it finished, without a write for every small file.
        output.Flush();
    }
    return !failed;
}

}  // namespace

int SumCommand(const SumOptions& options, const QStringList& names, std::FILE* out, std::FILE* err) {
    CommandOutput output(out, err);
    bool good = false;
    try {
        SumJobSettings settings;
        for (const QString& name : names) settings.names.push_back(platform::EncodeFileName(name.toStdU16String()));
        if (settings.names.empty()) settings.names.emplace_back("-");
        settings.walk = options.recursive;
        settings.kind = options.kind;
        const bool readStandardInput = std::find(settings.names.begin(), settings.names.end(), "-") != settings.names.end();
        good = PrintSums(std::move(settings), options.style, output);
        if (readStandardInput && !output.CloseStandardInput()) good = false;
    } catch (...) {
        // No memory for a line, say: told, and the status says it failed.
        try {
            output.Diagnostic(ReasonOf(std::current_exception()));
        } catch (...) {
            std::fputs("zorv-md5: Cannot allocate memory\n", err);
        }
    }
    return output.Finish() && good ? 0 : 1;
}
