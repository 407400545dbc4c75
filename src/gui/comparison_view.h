// SPDX-License-Identifier: MIT
// Shows a comparison status: the expected-digest field's text colour and the status label.
#pragma once

#include <QLabel>

#include "text/comparison.h"
#include "platform/qt/controls.h"

void ShowComparisonStatus(platform::TEdit* expected, QLabel* status, ComparisonStatus value);

// The comparison rule over a digest field, an expected-digest field and a status label:
// neutral first, then the outcome of CompareDigest.
void RunComparisonRule(platform::TEdit* digest, platform::TEdit* expected, QLabel* status);
