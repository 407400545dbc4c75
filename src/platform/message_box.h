// Modal message boxes in the manner of Windows MessageBoxW.
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows the box modal to `owner` and returns the button that closed it (IDOK, IDYES, IDNO).
// The first button is the default; Escape answers No on a Yes/No box.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);

}  // namespace platform
