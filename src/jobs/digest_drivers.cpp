// SPDX-License-Identifier: MIT
#include "jobs/digest_drivers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "jobs/read_ahead.h"
#include "platform/os/files.h"

namespace {

constexpr std::size_t kReadBlockSize = 4096;
// A mapped file is digested in pieces of this size, the stop heard and the size taken between them.
constexpr std::int64_t kMappedPiece = 256 * 1024;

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

// Digests one piece of the file that ends `sizeAfter` bytes in, through `update`, reporting each
// new percentage; false when the listener asks to stop. An empty piece is the end of the file,
// one more step without bytes, as a read of 0 bytes has always been.
template <typename Update>
bool DigestPiece(ProgressReporter& progress, std::int64_t& position, const unsigned char* bytes, std::size_t count,
                 std::int64_t sizeAfter, Update update) {
    const auto end = position + static_cast<std::int64_t>(count);
    const auto firstBlockEnd = position + static_cast<std::int64_t>(std::min(kReadBlockSize, count));
    if (!progress.active() || (count != 0 && progress.Unchanged(firstBlockEnd, end, sizeAfter))) {
        // No block of the piece brings a new percentage: one update digests it all alike.
        update(bytes, count);
        position = end;
        return !progress.Stopped();
    }
    std::size_t offset = 0;
    do {
        const std::size_t blockCount = std::min(kReadBlockSize, count - offset);
        position += static_cast<std::int64_t>(blockCount);
        if (!progress.ReportIfChanged(ProgressPercent(position, sizeAfter))) return false;
        if (blockCount != 0) update(bytes + offset, blockCount);
        offset += blockCount;
    } while (offset < count);
    return true;
}

struct MappedUpdate {
    MD5Context* context;
    const unsigned char* bytes;
    std::int32_t count;
};

void UpdateFromMapping(void* update) {
    const auto* u = static_cast<const MappedUpdate*>(update);
    MD5Update(*u->context, u->bytes, u->count);
}

}  // namespace

MD5Digest StringDigest(const QByteArray& bytes) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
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
    const std::int64_t size = file->SizeWhenOpened();
    if (const unsigned char* mapped = file->SizeIsNominal() ? nullptr : file->Map(size)) {
        // Digested straight from the page cache, without a copy. A file cut short meanwhile takes
        // pages from under the mapping: that read ends as a changed file.
        const auto update = [&context, &file](const unsigned char* bytes, std::size_t count) {
            MappedUpdate u{&context, bytes, static_cast<std::int32_t>(count)};
            if (!platform::ReadMapped(UpdateFromMapping, &u)) throw platform::EReadError::Changed(file->Path());
        };
        // The pages are brought into the mapping on the other core: a file not in the cache is
        // fetched from the disk while the digest runs, not in turn with it. Those digested are let
        // go of, so that the program holds a window of the file in its memory, not the file.
        PagesAhead pages(file, size, listener ? listener->StopToken() : std::stop_token());
        while (position < size) {
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kMappedPiece, size - position));
            const std::int64_t sizeAfter = progress.active() ? file->Size() : 0;
            if (!DigestPiece(progress, position, mapped + position, count, sizeAfter, update)) {
                return FileDigestResult::Cancelled;
            }
            pages.Reached(position);
        }
        // What was added meanwhile is read on, to the end the reads find.
        file->SkipTo(position);
    }
    const auto update = [&context](const unsigned char* bytes, std::size_t count) {
        MD5Update(context, bytes, static_cast<std::int32_t>(count));
    };
    {
        ReadAhead pieces(file, progress.active(), listener ? listener->StopToken() : std::stop_token());
        for (;;) {
            const std::optional<ReadAhead::Piece> piece = pieces.Next();
            if (!piece || !DigestPiece(progress, position, piece->bytes, piece->count, piece->sizeAfter, update)) {
                return FileDigestResult::Cancelled;
            }
            if (piece->count == 0) break;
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
