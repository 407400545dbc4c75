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
    // A file was to be made under a name that another one took meanwhile.
    static Outcome NameTaken(std::string reason) { return Outcome(false, std::move(reason), true); }

    explicit operator bool() const { return succeeded_; }
    // Empty on success.
    const std::string& reason() const { return reason_; }
    bool nameTaken() const { return nameTaken_; }

private:
    Outcome(bool succeeded, std::string reason, bool nameTaken = false)
        : succeeded_(succeeded), reason_(std::move(reason)), nameTaken_(nameTaken) {}

    bool succeeded_;
    std::string reason_;
    bool nameTaken_;
};

}  // namespace platform
