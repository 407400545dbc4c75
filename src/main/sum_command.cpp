// SPDX-License-Identifier: MIT
#include "main/sum_command.h"

#include <string>
#include <vector>

#include "common/command_output.h"
#include "common/language.h"
#include "common/texts.h"
#include "digest/file_sums.h"
#include "platform/os/text_encoding.h"

namespace {

// Prints a checksum line for each digested file and a diagnostic for each one that failed, changed
// or was skipped, and turns the run into an exit status. SumCommand passes the names to
// DigestSumItems with this sink, which remembers in failed_ whether a file went wrong until
// SumCommand asks at the end.
class PrintedSums : public SumSink {
public:
    PrintedSums(const ChecksumLineStyle& style, CommandOutput& output) : style_(style), output_(output) {}

    void Digested(const SumItem& item, const MD5Digest& digest) override {
        output_.Write(ChecksumLineText(digest, item.name, style_));
    }
    // The lines of the files done so far leave the buffer together, so an interrupted run keeps
    // what it finished, without a write for every small file.
    void Told() override { output_.Flush(); }
    void Failed(const SumItem& item, const std::string& reason) override {
        failed_ = true;
        Tell(item.name, reason);
    }
    void Changed(const SumItem& item) override {
        failed_ = true;
        Tell(item.name, ChooseText(IsSwedish(), texts::kFileChanged).toStdString());
    }
    // Leaves failed_ alone, so a run that only skipped files can still exit with 0.
    void Skipped(const SumItem& item) override {
        Tell(item.name, ChooseText(IsSwedish(), texts::kSumSkippedSpecial).toStdString());
    }

    bool Failed() const { return failed_; }

private:
    void Tell(const std::string& name, const std::string& text) {
        output_.Diagnostic(QuotedForDiagnostic(name) + ": " + text);
    }

    const ChecksumLineStyle style_;
    CommandOutput& output_;
    bool failed_ = false;
};

}  // namespace

int SumCommand(const SumOptions& options, const QStringList& names, std::FILE* out, std::FILE* err) {
    std::vector<std::string> encoded;
    for (const QString& name : names) encoded.push_back(platform::EncodeFileName(name.toStdU16String()));
    // Without names, "-" stands in, as md5sum's name for standard input.
    if (encoded.empty()) encoded.emplace_back("-");
    CommandOutput output(out, err);
    PrintedSums sums(options.style, output);
    DigestSumItems(SumItems(encoded, {}, options.recursive), {}, sums);
    const bool written = output.Finish();
    // Lines that could not be written count as much as a failed file: either gives 1.
    return written && !sums.Failed() ? 0 : 1;
}
