// SPDX-License-Identifier: MIT
// The program's icon, MAINICON's three pictures, for every window it opens.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
