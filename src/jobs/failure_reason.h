// SPDX-License-Identifier: MIT
// The words for an exception no one expected (out of memory, a thread that could not start),
// for a worker thread to carry into its result instead of ending the program.
#pragma once

#include <exception>
#include <string>

// In the system's words where it has them: "Cannot allocate memory" for std::bad_alloc, the
// error's own for a thread that could not start, the file error's reason.
std::string ReasonOf(const std::exception_ptr& failure);
