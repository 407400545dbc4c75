// SPDX-License-Identifier: MIT
// The four bilingual message boxes: their captions and buttons in the program's language.
#pragma once

#include <QString>
#include <QWidget>

// An empty caption (and for ConfirmBox an empty text) is replaced by the language's default.
void InfoBox(QWidget* owner, const QString& text, const QString& caption);
void ErrorBox(QWidget* owner, const QString& text, const QString& caption);
void AboutBox(QWidget* owner, const QString& text, const QString& caption);
// True only when the user answered Yes; Escape answers No.
bool ConfirmBox(QWidget* owner, const QString& text, const QString& caption);
