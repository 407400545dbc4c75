// SPDX-License-Identifier: MIT
// File > Add/update and Remove: the verb that starts this program on any file.
#include <QDir>

#include "common/language.h"
#include "main/main_window.h"
#include "platform/os/file_manager_verb.h"
#include "platform/qt/application.h"

namespace {

// The verb carries the caption of the language at the moment; both are ours, to replace or remove.
std::vector<std::u16string> AllVerbCaptions() {
    return {texts::kVerbCaption.swedish.toString().toStdU16String(),
            texts::kVerbCaption.english.toString().toStdU16String()};
}

QString FailureText(const QString& reason) {
    return ChooseText(IsSwedish(), texts::kIntegrationNotChanged) + QLatin1Char(' ') + reason;
}

// Why the program's folder cannot be written into the verb's files.
QString UnusableFolderText(char32_t c) {
    QString shown = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c >= 0x20 && c != 0x7f) shown = QLatin1Char('"') + QString::fromUcs4(&c, 1) + QStringLiteral("\" (") + shown + ')';
    return ChooseText(IsSwedish(), texts::kUnusableFolder) + shown + '.';
}

}  // namespace

void TfrmMain::mnuMainFileAddUpdateIntegrationClick() {
    const QString caption = ChooseText(IsSwedish(), texts::kVerbCaption);
    const std::u16string program = QDir::toNativeSeparators(platform::ExeName()).toStdU16String();
    if (const auto unusable = platform::CharacterTheVerbCannotCarry(program)) {
        ErrorBox(this, FailureText(UnusableFolderText(*unusable)), QString());
        return;
    }
    if (const auto added = platform::AddFileManagerVerb(caption.toStdU16String(), AllVerbCaptions(), program); !added) {
        ErrorBox(this, FailureText(QString::fromStdString(added.reason())), QString());
        return;
    }
    InfoBox(this, ChooseText(IsSwedish(), texts::kIntegrationAdded), QString());
}

void TfrmMain::mnuMainFileRemoveIntegrationClick() {
    if (const auto removed = platform::RemoveFileManagerVerb(AllVerbCaptions()); !removed) {
        ErrorBox(this, FailureText(QString::fromStdString(removed.reason())), QString());
        return;
    }
    InfoBox(this, ChooseText(IsSwedish(), texts::kIntegrationRemoved), QString());
}
