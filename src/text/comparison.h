// SPDX-License-Identifier: MIT
// How a digest is checked against an expected value, and where a file's signature is kept.
#pragma once

#include <QString>

enum class ComparisonStatus { Neutral, Match, Mismatch };

// Neutral unless both texts are present and each is exactly as long as its field's maximum
// length; then a match when they agree ignoring case. Hex digits are not checked.
ComparisonStatus CompareDigest(const QString& digest, int digestMaxLength, const QString& expected,
                               int expectedMaxLength);

// The file's name exactly as given, followed by ".MD5": report.pdf keeps report.pdf.MD5.
QString SignatureFileName(const QString& fileName);
