// SPDX-License-Identifier: MIT
#include "platform/qt/messages.h"

#include <QCoreApplication>

#include <atomic>

namespace platform {
namespace {
// Carries numbered messages through Qt's event queue and keeps two process-wide flags that long
// loops poll. The flags are atomic, so a thread may set one while another reads it.
std::atomic<bool> terminated{false};
std::atomic<bool> stopRequested{false};
}  // namespace

QEvent::Type WindowMessageEvent::EventType() {
    // Registered at the first call only; later events share that type, which receivers compare
    // with.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* window, unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    // The queue takes ownership and deletes the event after delivery, hence new.
    QCoreApplication::postEvent(window, new WindowMessageEvent(message, wParam, lParam));
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool ApplicationTerminated() { return terminated.load(); }
void SetApplicationTerminated(bool value) { terminated.store(value); }

bool StopRequested() { return stopRequested.load(); }
void SetStopRequested(bool value) { stopRequested.store(value); }

}  // namespace platform
