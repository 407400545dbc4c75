// SPDX-License-Identifier: MIT
#include "gui/start_file.h"

#include "platform/os/files.h"
#include "text/language.h"

QString NameToDigestAtStart(const QStringList& arguments) {
    QString damaged;
    for (const QString& argument : arguments) {
        if (IsLanguageSwitch(argument)) continue;
        if (platform::FileExists(argument.toStdU16String())) return argument;
        // No return here, because a later argument may still name an existing file: with a damaged
        // name first and an existing b.txt second, b.txt wins.
        if (damaged.isEmpty() && argument.contains(QChar::ReplacementCharacter)) damaged = argument;
    }
    return damaged;
}
