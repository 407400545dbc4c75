// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The name the main window puts into its file field at start and calculates: the first argument
// that is no language switch and names an existing file. When none does, the first that holds
// U+FFFD, so that Calculate says it names no file: a file manager hands a name over so when it
// could not decode it, and the user would otherwise see an empty window without a word. Empty
// when neither is there: the window opens at rest.
QString NameToDigestAtStart(const QStringList& arguments);
