// SPDX-License-Identifier: MIT
#include "digest/digest_drivers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>

#include "platform/os/files.h"
#include "platform/qt/messages.h"

namespace {

constexpr std::size_t kReadBlockSize = 4096;
// A multiple of the block size; measured on a cached file, larger pieces gained nothing more.
constexpr std::size_t kPieceSize = 256 * 1024;
// The longest the window goes without handling its messages while a file is read.
constexpr std::chrono::milliseconds kResponsiveInterval{50};

// Posts and handles progress for FileDigest; does nothing without a window.
class ProgressReporter {
public:
    explicit ProgressReporter(QObject* window) : window_(window) {}

    bool active() const { return window_ != nullptr; }

    void Post(std::int32_t percent) {
        lastPosted_ = percent;
        if (!window_) return;
        platform::PostWindowMessage(window_, WM_DIGESTPROGRESS, percent, 0);
        Process();
    }

    void PostIfChanged(std::int32_t percent) {
        if (percent != lastPosted_) {
            Post(percent);
        } else {
            KeepAnswering();
        }
    }

    // Handles the waiting messages when the window has gone too long without.
    void KeepAnswering() {
        if (std::chrono::steady_clock::now() - lastProcessed_ >= kResponsiveInterval) Process();
    }

    // Whether every block ending between `first` and `last` bytes into a file of `size` bytes
    // leaves the percentage as last posted. Percentages never fall as the position grows, so
    // the two ends tell it for every block between.
    bool Unchanged(std::int64_t first, std::int64_t last, std::int64_t size) const {
        return ProgressPercent(first, size) == lastPosted_ && ProgressPercent(last, size) == lastPosted_;
    }

private:
    void Process() {
        platform::ProcessMessages();
        lastProcessed_ = std::chrono::steady_clock::now();
    }

    QObject* window_;
    std::int32_t lastPosted_ = 0;
    std::chrono::steady_clock::time_point lastProcessed_;
};

// The application ended, or the user asked the digest to stop.
bool Stopped() { return platform::ApplicationTerminated() || platform::StopRequested(); }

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

FileDigestResult FileDigest(QObject* window, const QString& path, MD5Digest& digest) {
    const std::u16string filePath = path.toStdU16String();
    if (!platform::FileExists(filePath)) return FileDigestResult::NotARegularFile;

    ProgressReporter progress(window);
    progress.Post(0);
    if (Stopped()) return FileDigestResult::Cancelled;

    MD5Context context;
    MD5Init(context);
    {
        platform::ExclusiveReadFile file(filePath);
        // The file comes from the system in large pieces, since every system call costs over a
        // microsecond on a virtual machine; the digest still walks it in 4096-byte blocks.
        const std::unique_ptr<unsigned char[]> piece(new unsigned char[kPieceSize]);
        std::int64_t position = 0;
        std::size_t fetched;
        do {
            fetched = file.Read(piece.get(), kPieceSize);
            const std::int64_t size = progress.active() ? file.Size() : 0;
            const auto end = position + static_cast<std::int64_t>(fetched);
            const auto firstBlockEnd = position + static_cast<std::int64_t>(std::min(kReadBlockSize, fetched));
            if (!progress.active() || (fetched != 0 && progress.Unchanged(firstBlockEnd, end, size))) {
                // No block of the piece brings a new percentage: one update digests it all alike.
                MD5Update(context, piece.get(), static_cast<std::int32_t>(fetched));
                position = end;
                if (progress.active()) {
                    progress.KeepAnswering();
                    if (Stopped()) return FileDigestResult::Cancelled;
                }
                continue;
            }
            // Block by block; an empty fetch is the end of the file, one more step without
            // bytes, as a read of 0 bytes has always been.
            std::size_t offset = 0;
            do {
                const std::size_t count = std::min(kReadBlockSize, fetched - offset);
                position += static_cast<std::int64_t>(count);
                progress.PostIfChanged(ProgressPercent(position, size));
                if (Stopped()) return FileDigestResult::Cancelled;
                if (count != 0) MD5Update(context, piece.get() + offset, static_cast<std::int32_t>(count));
                offset += count;
            } while (offset < fetched);
        } while (fetched != 0);
        if (position != file.Size() && !file.SizeIsNominal()) throw platform::EReadError::Changed(file.Path());
    }
    MD5Final(context, digest);
    progress.Post(100);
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
