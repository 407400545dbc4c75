// SPDX-License-Identifier: MIT
// How a list window ends, the same for both.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

// The button and Escape stop the work while it runs, and close the window once it has ended, as a
// dialog's Escape does. A window destroyed by another client rather than closed leaves no window:
// the work stops (while it runs) and the program ends, as after a close.
void ConnectStopOrClose(QWidget* window, QPushButton* button, std::function<bool()> finished,
                        std::function<void()> stop);
