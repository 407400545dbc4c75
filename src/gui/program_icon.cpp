// SPDX-License-Identifier: MIT
#include "gui/program_icon.h"

#include <QString>

QIcon ProgramIcon() {
    Q_INIT_RESOURCE(resources);  // the pictures live in a static library
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/zorv-md5/icon%1.xpm").arg(size));
    return icon;
}
