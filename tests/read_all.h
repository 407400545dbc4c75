// SPDX-License-Identifier: MIT
// A file's bytes as a test reads them back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; "<unreadable>" when it cannot be opened, so that no file never passes for an
// empty one.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
