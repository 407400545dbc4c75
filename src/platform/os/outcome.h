// SPDX-License-Identifier: MIT
// The result of an operation on the system that can fail without an exception: success, or a
// failure with the system's reason for it, as the user will read it.
#pragma once

#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] Outcome {
public:
    static Outcome Success() { return Outcome(true, {}); }
    static Outcome Failure(std::string reason) { return Outcome(false, std::move(reason)); }

    explicit operator bool() const { return succeeded_; }
    // Empty on success.
    const std::string& reason() const { return reason_; }

private:
    Outcome(bool succeeded, std::string reason) : succeeded_(succeeded), reason_(std::move(reason)) {}

    bool succeeded_;
    std::string reason_;
};

}  // namespace platform
