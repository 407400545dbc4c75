// SPDX-License-Identifier: MIT
// The application object's services the window uses: title, own executable, the file-open dialog.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Qt's own texts (its dialogs' buttons and labels) in Swedish from Qt's catalogue "qt_sv", or
// in English, Qt's own language. Qt 6.4 names its standard buttons under a context the
// catalogue lacks, so their Swedish comes from `standardButtons` (Qt's English text -> Swedish).
// False when the catalogue is not there.
bool UseQtTranslations(bool swedish, const QHash<QString, QString>& standardButtons);

// The full path of the running program's own executable (Application.ExeName).
QString ExeName();

// A modal dialog choosing one existing file, with a Qt name filter of which it shows only the
// description. Returns false when cancelled.
bool ExecuteOpenDialog(QWidget* parent, const QString& title, const QString& filter, QString& fileName);

// Calls `destroyed` once when another client destroys the window's native window on X11
// (`xdotool windowclose`, a kill of the window rather than a request to close it): Qt goes on
// as if the window were still there, and the program would live on without it. Lasts as long
// as `window`; does nothing on other platforms.
void WhenDestroyedByOthers(QWidget* window, std::function<void()> destroyed);

}  // namespace platform
