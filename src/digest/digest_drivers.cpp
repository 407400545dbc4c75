// SPDX-License-Identifier: MIT
#include "digest/digest_drivers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "digest/read_ahead.h"
#include "platform/os/files.h"

namespace {

constexpr std::size_t kReadBlockSize = 4096;

// Reports each new percentage once; does nothing without a listener.
class ProgressReporter {
public:
    explicit ProgressReporter(DigestProgress* progress) : progress_(progress) {}

    bool active() const { return progress_ != nullptr; }
    bool Stopped() const { return progress_ != nullptr && progress_->StopRequested(); }

    void Report(std::int32_t percent) {
        last_ = percent;
        if (progress_) progress_->Report(percent);
    }
    // False when the listener asks to stop.
    bool ReportIfChanged(std::int32_t percent) {
        if (percent != last_) Report(percent);
        return !Stopped();
    }

    // Whether every block ending between `first` and `last` bytes into a file of `size` bytes
    // leaves the percentage as last reported. Percentages never fall as the position grows, so
    // the two ends tell it for every block between.
    bool Unchanged(std::int64_t first, std::int64_t last, std::int64_t size) const {
        return ProgressPercent(first, size) == last_ && ProgressPercent(last, size) == last_;
    }

private:
    DigestProgress* progress_;
    std::int32_t last_ = 0;
};

}  // namespace

MD5Digest StringDigest(const QByteArray& bytes) {
    MD5Context context;
    MD5Init(context);
    // MD5Update counts in 32-bit lengths; longer strings go in pieces.
    constexpr qsizetype kPiece = qsizetype{1} << 30;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kPiece) {
        const auto length = static_cast<std::int32_t>(std::min(kPiece, bytes.size() - offset));
        MD5Update(context, bytes.constData() + offset, length);
    }
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}

FileDigestResult FileDigest(const QString& path, MD5Digest& digest, DigestProgress* listener) {
    const std::u16string filePath = path.toStdU16String();
    if (!platform::FileExists(filePath)) return FileDigestResult::NotARegularFile;

    ProgressReporter progress(listener);
    progress.Report(0);
    if (progress.Stopped()) return FileDigestResult::Cancelled;

    MD5Context context;
    MD5Init(context);
    const auto file = std::make_shared<platform::ReadOnlyRegularFile>(filePath);
    std::int64_t position = 0;
    {
        ReadAhead pieces(file, progress.active(), listener ? listener->StopToken() : std::stop_token());
        for (;;) {
            const std::optional<ReadAhead::Piece> next = pieces.Next();
            if (!next) return FileDigestResult::Cancelled;
            const ReadAhead::Piece& piece = *next;
            const auto end = position + static_cast<std::int64_t>(piece.count);
            const auto firstBlockEnd = position + static_cast<std::int64_t>(std::min(kReadBlockSize, piece.count));
            if (!progress.active() || (piece.count != 0 && progress.Unchanged(firstBlockEnd, end, piece.sizeAfter))) {
                // No block of the piece brings a new percentage: one update digests it all alike.
                MD5Update(context, piece.bytes, static_cast<std::int32_t>(piece.count));
                position = end;
                if (progress.Stopped()) return FileDigestResult::Cancelled;
                if (piece.count == 0) break;
                continue;
            }
            // Block by block; an empty fetch is the end of the file, one more step without
            // bytes, as a read of 0 bytes has always been.
            std::size_t offset = 0;
            do {
                const std::size_t count = std::min(kReadBlockSize, piece.count - offset);
                position += static_cast<std::int64_t>(count);
                if (!progress.ReportIfChanged(ProgressPercent(position, piece.sizeAfter))) {
                    return FileDigestResult::Cancelled;
                }
                if (count != 0) MD5Update(context, piece.bytes + offset, static_cast<std::int32_t>(count));
                offset += count;
            } while (offset < piece.count);
            if (piece.count == 0) break;
        }
    }
    if (position != file->Size() && !file->SizeIsNominal()) throw platform::EReadError::Changed(file->Path());
    MD5Final(context, digest);
    progress.Report(100);
    return FileDigestResult::Written;
}

QByteArray DigestToHex(const MD5Digest& digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kDigits[digest.Bytes[i] >> 4];
        text[2 * i + 1] = kDigits[digest.Bytes[i] & 0x0f];
    }
    return text;
}

std::int32_t ProgressPercent(std::int64_t position, std::int64_t size) {
    if (size == 0) return 0;
    const long double percent = static_cast<long double>(position) / static_cast<long double>(size) * 100.0L;
    // The default rounding mode takes an exact half to the even neighbour.
    const long double rounded = std::nearbyintl(percent);
    // A file that shrank while it was read can put the position far past the size: a result
    // outside the 32-bit range is a failed evaluation, which gives 0.
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return 0;
    return static_cast<std::int32_t>(rounded);
}
