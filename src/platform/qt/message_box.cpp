// SPDX-License-Identifier: MIT
#include "platform/qt/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace platform {

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   const MessageBoxButtonTexts& buttons) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    if (style & mbIconError) {
        box.setIcon(QMessageBox::Critical);
    } else if (style & mbIconQuestion) {
        box.setIcon(QMessageBox::Question);
    } else if (style & mbIconInformation) {
        box.setIcon(QMessageBox::Information);
    }
    if ((style & 0x0f) == mbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(buttons.yes);
        box.button(QMessageBox::No)->setText(buttons.no);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(buttons.ok);
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return mrYes;
        case QMessageBox::No:
            return mrNo;
        case QMessageBox::Ok:
            return mrOk;
        default:
            return 0;
    }
}

}  // namespace platform
