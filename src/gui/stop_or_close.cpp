// SPDX-License-Identifier: MIT
#include "gui/stop_or_close.h"

#include <QCoreApplication>
#include <QShortcut>

#include "platform/qt/application.h"

// Routes the button, Escape and outside destruction to the caller's two callbacks, asking finished
// anew at each event.
void ConnectStopOrClose(QWidget* window, QPushButton* button, std::function<bool()> finished,
                        std::function<void()> stop) {
    // close() returns bool and stop() void, so the cast gives both arms one type.
    const auto stopOrClose = [window, finished, stop] { finished() ? static_cast<void>(window->close()) : stop(); };
    QObject::connect(button, &QPushButton::clicked, window, stopOrClose);
    // The window, as parent, owns the shortcut and deletes it.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window, stopOrClose);
    platform::WhenDestroyedByOthers(window, [finished, stop] {
        if (!finished()) stop();
        QCoreApplication::quit();
    });
}
