// SPDX-License-Identifier: MIT
// Digests of byte strings and whole files, progress reports while a file is read,
// and the text form of a digest.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

#include "digest/md5.h"

// The first message number a program may use for its own (WM_USER, a macro in <windows.h>).
inline constexpr unsigned kFirstPrivateMessage = 0x0400;
// Posted to the window while FileDigest reads: wParam is the percentage done, lParam always 0.
inline constexpr unsigned WM_DIGESTPROGRESS = kFirstPrivateMessage + 10;

MD5Digest StringDigest(const QByteArray& bytes);

// What FileDigest did, when it raised no file error.
enum class FileDigestResult {
    Written,          // the whole file was read and `digest` holds its digest
    NotARegularFile,  // the path names no regular file (missing, a folder, a device...)
    Cancelled,        // the application ended meanwhile, or the user asked it to stop (Escape)
};

// Digests the file read in 4096-byte blocks. With a window, posts WM_DIGESTPROGRESS 0 before
// the open, every new percentage while reading and 100 at the end, handling the waiting
// messages after each post (and at least every 50 ms, so the window keeps answering).
// `digest` is written only with the result Written. A file that exists but cannot be opened or
// read throws platform::EFOpenError or platform::EReadError, and so does a file whose size at
// the end is not the number of bytes read (it changed meanwhile).
[[nodiscard]] FileDigestResult FileDigest(QObject* window, const QString& path, MD5Digest& digest);

// The 32 uppercase hexadecimal digits, high nibble first, as single-byte text.
QByteArray DigestToHex(const MD5Digest& digest);

// position / size * 100 in long double, rounded half to even; 0 when size is 0 and when the
// result lies outside the 32-bit range.
std::int32_t ProgressPercent(std::int64_t position, std::int64_t size);
