// SPDX-License-Identifier: MIT
// Modal message boxes whose buttons speak the caller's language.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace platform {

// The buttons' texts, given by the caller in its language ('&' marks the access key).
struct MessageBoxButtonTexts {
    QString ok;
    QString yes;
    QString no;
};

// Shows the box modal to `owner` with plain text and returns the button that closed it.
// `buttons` is QMessageBox::Ok, or QMessageBox::Yes | QMessageBox::No, where Yes is the default
// and Escape answers No.
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           const MessageBoxButtonTexts& texts);

}  // namespace platform
