// File > Add/update and Remove: the verb that starts this program on any file.
#include <QDir>

#include "application.h"
#include "file_manager_verb.h"
#include "language.h"
#include "main_window.h"

namespace {

QString FailureText(const std::string& reason) {
    return ChooseText(IsSwedish(), QStringLiteral("Integreringen med Windows kunde inte ändras."),
                      QStringLiteral("The integration with Windows could not be changed.")) +
           QLatin1Char(' ') + QString::fromStdString(reason);
}

}  // namespace

void TfrmMain::mnuMainFileAddUpdateIntegrationClick() {
    const QString caption = ChooseText(IsSwedish(), QStringLiteral("&MD5!"), QStringLiteral("Zorv-&MD5!"));
    std::string reason;
    if (!platform::AddFileManagerVerb(caption.toStdU16String(), QDir::toNativeSeparators(platform::ExeName()).toStdU16String(), &reason)) {
        ErrorBox(this, FailureText(reason), QString());
        return;
    }
    InfoBox(this,
            ChooseText(IsSwedish(), QStringLiteral("Integreringen med Windows har lagts till/uppdaterats."),
                       QStringLiteral("Integration with Windows has been added/updated.")),
            QString());
}

void TfrmMain::mnuMainFileRemoveIntegrationClick() {
    std::string reason;
    if (!platform::RemoveFileManagerVerb(&reason)) {
        ErrorBox(this, FailureText(reason), QString());
        return;
    }
    InfoBox(this,
            ChooseText(IsSwedish(), QStringLiteral("Integreringen med Windows har tagits bort."),
                       QStringLiteral("Integration with Windows has been removed.")),
            QString());
}
