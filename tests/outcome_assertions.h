// SPDX-License-Identifier: MIT
// GoogleTest assertions on platform::Outcome that show the system's reason when they fail.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/os/outcome.h"

inline ::testing::AssertionResult Succeeded(const platform::Outcome& outcome) {
    if (outcome) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "failed: " << outcome.reason();
}

inline ::testing::AssertionResult FailedFor(const platform::Outcome& outcome, const std::string& reason) {
    if (outcome) return ::testing::AssertionFailure() << "succeeded";
    if (outcome.reason() != reason) return ::testing::AssertionFailure() << "failed for: " << outcome.reason();
    return ::testing::AssertionSuccess();
}
