// SPDX-License-Identifier: MIT
#include "platform/qt/application.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>

#include "platform/qt/file_url.h"

namespace platform {
namespace {
int screenCursor = crDefault;

// "Alla filer (*.*)|*.*" becomes the Qt filter "Alla filer (*.*) (*)": the description
// shown as it is (Qt hides the trailing pattern list) and "*" matching names without a dot too.
QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}
}  // namespace

QString ApplicationTitle() { return QCoreApplication::applicationName(); }

// Only the name: Qt appends the display name to every window title that does not end with it
// (on X11 and Wayland), so a box captioned "Fel" would read "Fel — MD5 1.20".
void SetApplicationTitle(const QString& title) { QCoreApplication::setApplicationName(title); }

QString ExeName() { return QCoreApplication::applicationFilePath(); }

void SetScreenCursor(int cursor) {
    if (cursor == screenCursor) return;
    if (screenCursor != crDefault) QGuiApplication::restoreOverrideCursor();
    if (cursor == crHourGlass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    screenCursor = cursor;
}

bool ExecuteOpenDialog(QWidget* parent, const QString& title, const QString& filter, QString& fileName) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("odOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(QtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return false;
    // From the URL, which a desktop dialog fills with the name's bytes, so none is lost.
    fileName = QDir::toNativeSeparators(LocalFileOfUrl(dialog.selectedUrls().constFirst()));
    return true;
}

}  // namespace platform
