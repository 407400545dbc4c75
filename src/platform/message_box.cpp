/*
 * Builds a Qt message box from Windows style bits, runs it until it is closed and translates the
 * pressed button back to the Windows result number.
 */
#include "message_box.h"

#include <QMessageBox>

namespace platform {

int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    // Left to itself, Qt guesses the format and renders text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    if (style & MB_ICONERROR) {
        box.setIcon(QMessageBox::Critical);
    } else if (style & MB_ICONQUESTION) {
        box.setIcon(QMessageBox::Question);
    } else if (style & MB_ICONINFORMATION) {
        box.setIcon(QMessageBox::Information);
    }
    // The low four bits choose the buttons: 0x24 & 0x0f is 0x04, so Yes and No, while the 0x20 bit
    // gave the question icon.
    if ((style & 0x0f) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Ok:
            return IDOK;
        default:
            return 0;
    }
}

}  // namespace platform
