// SPDX-License-Identifier: MIT
// Conversions between window text (UTF-16) and single-byte text, upper-casing, the
// elapsed-time text, whole-file text reading and writing, and an integer clamp.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/os/files.h"
#include "platform/os/outcome.h"

// The low eight bits of every UTF-16 code unit, one byte each.
QByteArray NarrowText(const QString& text);
// Appends the single-byte form of `text` to `bytes` in one pass; false as soon as a code unit
// is 256 or more (what was appended of `text` by then is unspecified).
bool AppendSingleByteText(QStringView text, QByteArray& bytes);
// Every byte as the code unit of the same value (ISO 8859-1).
QString WidenText(const QByteArray& bytes);
// Upper-cases each code unit on its own, so the length never changes (ß stays ß).
QString UpperText(const QString& text);
// (end - start) modulo 2^32 milliseconds as seconds with two decimals, rounded half up, with
// the user's decimal separator: 1235 ms gives 1.24.
QString FormatSeconds(std::uint32_t startTick, std::uint32_t endTick);
// The whole file (or its first `maxBytes`), byte for byte widened; `defaultText` when the path
// names no existing file, empty when it cannot be opened, what was read when a read fails.
QString ReadTextFile(const QString& path, const QString& defaultText, qsizetype maxBytes = -1);
// Replaces the file with the narrowed text, nothing added (with CreateNew, only where no file has
// the name: see platform::ReplaceFileContents). The old file stays whole when this fails, and the
// failure carries the system's words.
platform::Outcome WriteTextFile(const QString& path, const QString& text,
                                platform::SaveMode mode = platform::SaveMode::Replace);
// low below low, high above high, else value; unlike std::clamp, defined for any low and high.
std::int64_t ClampValue(std::int64_t value, std::int64_t low, std::int64_t high);
