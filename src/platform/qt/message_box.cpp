// SPDX-License-Identifier: MIT
#include "platform/qt/message_box.h"

#include <QAbstractButton>

namespace platform {

// Builds the box on the stack, words its buttons and blocks in exec() until one closes it. The
// presence of Yes alone picks the branch.
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           const MessageBoxButtonTexts& texts) {
    QMessageBox box(icon, caption, text, buttons, owner);
    // Under Qt's default, text that looks like markup would be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::Yes)) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        // button() gives null for a button the box lacks, so Yes must come with No.
        box.button(QMessageBox::Yes)->setText(texts.yes);
        box.button(QMessageBox::No)->setText(texts.no);
    } else {
        box.setDefaultButton(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(texts.ok);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace platform
