// SPDX-License-Identifier: MIT
#include "jobs/failure_reason.h"

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/os/file_error.h"

// Rethrows the held exception so that its type picks the words, specific handlers before
// std::exception; `failure` must not be null, which std::rethrow_exception does not allow.
std::string ReasonOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::EFileError& error) {
        return error.reason();
    } catch (const std::bad_alloc&) {
        return std::generic_category().message(ENOMEM);
    } catch (const std::system_error& error) {
        return error.code().message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        // Something not derived from std::exception has no text to ask for.
        return std::generic_category().message(EIO);
    }
}
