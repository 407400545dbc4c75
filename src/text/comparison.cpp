// SPDX-License-Identifier: MIT
#include "text/comparison.h"

#include "text/text_helpers.h"

// Compares lengths before contents, so a half-typed value stays Neutral: with both maximum lengths
// 32, 31 characters give Neutral, and 32 that differ in more than case give Mismatch.
ComparisonStatus CompareDigest(const QString& digest, int digestMaxLength, const QString& expected,
                               int expectedMaxLength) {
    if (digest.isEmpty() || expected.isEmpty()) return ComparisonStatus::Neutral;
    if (digest.size() != digestMaxLength || expected.size() != expectedMaxLength) return ComparisonStatus::Neutral;
    return UpperText(digest) == UpperText(expected) ? ComparisonStatus::Match : ComparisonStatus::Mismatch;
}

QString SignatureFileName(const QString& fileName) { return fileName + QStringLiteral(".MD5"); }
