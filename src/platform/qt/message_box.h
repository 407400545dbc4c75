// SPDX-License-Identifier: MIT
// Modal message boxes in the manner of Windows MessageBoxW. The names differ from the Win32 ones
// (MB_YESNO, IDOK, MessageBox), which <windows.h> defines as macros.
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// Styles, with the values of MB_YESNO and MB_ICON*.
inline constexpr unsigned mbYesNo = 0x04;
inline constexpr unsigned mbIconError = 0x10;
inline constexpr unsigned mbIconQuestion = 0x20;
inline constexpr unsigned mbIconInformation = 0x40;

// The button that closed the box, with the values of IDOK, IDYES and IDNO.
inline constexpr int mrOk = 1;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// The buttons' texts, given by the caller in its language ('&' marks the access key).
struct MessageBoxButtonTexts {
    QString ok;
    QString yes;
    QString no;
};

// Shows the box modal to `owner` and returns the button that closed it (mrOk, mrYes, mrNo).
// The first button is the default; Escape answers No on a Yes/No box.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   const MessageBoxButtonTexts& buttons);

}  // namespace platform
