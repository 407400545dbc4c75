// SPDX-License-Identifier: MIT
// The application object's services the window uses: title, own executable, the file-open dialog.
#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

#include <functional>
#include <vector>

namespace platform {

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// One of Qt's own texts: the context Qt looks it up in, Qt's English, and its Swedish.
struct QtTextTranslation {
    const char* context;
    QStringView english;
    QStringView swedish;
};

// Qt's own texts (its dialogs' buttons and labels) in Swedish, or in English, Qt's own language.
// Qt 6.4 has no Swedish catalogue of its own: "qt_sv" was written for Qt 4 and lacks the texts
// Qt has gained since (the file dialog's "Look in:", "Computer", "Folder", the standard buttons
// under their new context), so `ours` comes first and the catalogue fills in the rest.
// False when the catalogue is not there (ours is used all the same).
bool UseQtTranslations(bool swedish, const std::vector<QtTextTranslation>& ours);

// The full path of the running program's own executable (Application.ExeName).
QString ExeName();

// A modal dialog choosing one existing file, with a Qt name filter of which it shows only the
// description. It opens in the folder of `fileName` (the name given so far, relative to the
// current folder) with that file chosen, else in the current folder; then `fileName` is the
// chosen name. In Swedish, the file types it names are Swedish too. Returns false, leaving
// `fileName` as it was, when cancelled.
bool ExecuteOpenDialog(QWidget* parent, const QString& title, const QString& filter, bool swedish, QString& fileName);

// Calls `destroyed` once when another client destroys the window's native window on X11
// (`xdotool windowclose`, a kill of the window rather than a request to close it): Qt goes on
// as if the window were still there, and the program would live on without it. Lasts as long
// as `window`; does nothing on other platforms.
void WhenDestroyedByOthers(QWidget* window, std::function<void()> destroyed);

}  // namespace platform
