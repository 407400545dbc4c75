// SPDX-License-Identifier: MIT
// Window messages on Qt: a message posted to a window is a queued event carrying its number
// and two parameters, and processing messages runs the event loop once over what waits.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>

namespace platform {

class WindowMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();

    WindowMessageEvent(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

    unsigned message() const { return message_; }
    std::intptr_t wParam() const { return wParam_; }
    std::intptr_t lParam() const { return lParam_; }

private:
    unsigned message_;
    std::intptr_t wParam_;
    std::intptr_t lParam_;
};

// Places the message in the window's queue and returns at once (PostMessageW).
void PostWindowMessage(QObject* window, unsigned message, std::intptr_t wParam, std::intptr_t lParam);

// Handles every message waiting for the application's windows, then returns (ProcessMessages).
void ProcessMessages();

// Set once the main window has closed; long loops stop at their next step.
bool ApplicationTerminated();
void SetApplicationTerminated(bool terminated);

// Set when the user asks a long loop to stop (Escape during a file digest); the loop stops at
// its next step as it does for a closed window, and the window goes on.
bool StopRequested();
void SetStopRequested(bool requested);

}  // namespace platform
