// SPDX-License-Identifier: MIT
#include "text/text_helpers.h"

#include <algorithm>

#include "platform/os/files.h"
#include "text/decimal_separator.h"

// Converts text between UTF-16 and single bytes, and builds file reading and writing on that.
// Reading widens each byte, so it cannot fail on content; writing goes through NarrowText, which
// drops the high byte: U+0141 is written as 0x41.
QByteArray NarrowText(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i].unicode() & 0xff);
    return bytes;
}

bool AppendSingleByteText(QStringView text, QByteArray& bytes) {
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char* out = bytes.data() + start;
    for (const QChar c : text) {
        // `bytes` has already grown by the whole text, so after false the caller must cut it back
        // to its old size.
        if (c.unicode() > 0xff) return false;
        *out++ = static_cast<char>(c.unicode());
    }
    return true;
}

QString WidenText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QString UpperText(const QString& text) {
    QString upper = text;
    for (QChar& unit : upper) unit = unit.toUpper();
    return upper;
}

QString FormatSeconds(std::uint32_t startTick, std::uint32_t endTick) {
    // Unsigned subtraction survives one wrap of the tick counter: from 4294967290 to 10 is 16 ms.
    const std::uint32_t elapsed = endTick - startTick;
    // Widened to 64 bits first, so adding 5 cannot overflow near the top of the 32-bit range.
    const std::uint64_t hundredths = (std::uint64_t{elapsed} + 5) / 10;
    return QString::number(hundredths / 100) + DecimalSeparator() +
           QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QString ReadTextFile(const QString& path, const QString& defaultText, qsizetype maxBytes) {
    const std::u16string filePath = path.toStdU16String();
    if (!platform::FileExists(filePath)) return defaultText;
    QByteArray content;
    try {
        platform::ReadOnlyRegularFile file(filePath);
        char buffer[4096];
        while (maxBytes < 0 || content.size() < maxBytes) {
            // The last request shrinks to what the limit leaves: with maxBytes 5000, 4096 bytes
            // and then at most 904.
            const qsizetype wanted = maxBytes < 0 ? qsizetype{sizeof buffer} : std::min<qsizetype>(sizeof buffer, maxBytes - content.size());
            const std::size_t count = file.Read(buffer, static_cast<std::size_t>(wanted));
            if (count == 0) break;
            content.append(buffer, static_cast<qsizetype>(count));
        }
    } catch (const platform::EFileError&) {
        // Unreadable: what was read until then (nothing, when the open failed).
    }
    return WidenText(content);
}

platform::Outcome WriteTextFile(const QString& path, const QString& text, platform::SaveMode mode) {
    return platform::ReplaceFileContents(path.toStdU16String(), NarrowText(text).toStdString(), mode);
}

std::int64_t ClampValue(std::int64_t value, std::int64_t low, std::int64_t high) {
    // `low` is tested first, so it wins when the bounds are crossed: 4 with low 5 and high 3 gives
    // 5.
    if (value < low) return low;
    if (value > high) return high;
    return value;
}
