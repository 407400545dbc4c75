// SPDX-License-Identifier: MIT
// Digests of byte strings and whole files, progress reports while a file is read,
// and the text form of a digest.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stop_token>

#include "engine/md5.h"

MD5Digest StringDigest(const QByteArray& bytes);

// Hears how far a file digest has come, and tells it when to stop. FileDigest calls it on the
// thread it runs on; it knows nothing of any window.
class DigestProgress {
public:
    virtual ~DigestProgress() = default;
    // 0 before the file is opened, then each new percentage of the file's stated size as the
    // 4096-byte blocks are digested, and 100 at the end.
    virtual void Report(std::int32_t percent) = 0;
    // Asked after every report and between pieces of the file; true ends the digest.
    virtual bool StopRequested() = 0;
    // The same stop as a token, so that a wait for the file's next piece hears it at once;
    // a listener without one is heard between pieces only.
    virtual std::stop_token StopToken() const { return {}; }
};

// What FileDigest did, when it raised no file error.
enum class FileDigestResult {
    Written,          // the whole file was read and `digest` holds its digest
    NotARegularFile,  // the path names no regular file (missing, a folder, a device...)
    Cancelled,        // `progress` asked it to stop
};

// Digests the file, walked in 4096-byte blocks: on local storage straight from the page cache
// through a mapping, elsewhere (and for what the file gains meanwhile) while a reader fetches the
// next pieces from the system. `digest` is written only with the result Written. A file that
// exists but cannot be opened or read throws platform::EFOpenError or platform::EReadError, and so
// does a file whose size at the end is not the number of bytes read or that was cut short under
// the mapping (it changed meanwhile), unless its size is only nominal (/proc, /sys). Without
// `progress` nothing is reported and it never stops.
[[nodiscard]] FileDigestResult FileDigest(const QString& path, MD5Digest& digest, DigestProgress* progress = nullptr);

// The 32 uppercase hexadecimal digits, high nibble first, as single-byte text.
QByteArray DigestToHex(const MD5Digest& digest);

// position / size * 100 in long double, rounded half to even; 0 when size is 0 and when the
// result lies outside the 32-bit range.
std::int32_t ProgressPercent(std::int64_t position, std::int64_t size);
