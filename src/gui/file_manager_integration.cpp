// SPDX-License-Identifier: MIT
// File > Add/update and Remove: the verb that starts this program on any file.
#include <QDir>

#include "gui/message_boxes.h"
#include "text/language.h"
#include "gui/main_window.h"
#include "platform/os/file_manager_verb.h"
#include "platform/os/text_encoding.h"
#include "platform/qt/application.h"

namespace {

platform::VerbCaptions Captions(bool swedish) {
    return {ChooseText(swedish, texts::kVerbCaption).toStdU16String(),
            ChooseText(swedish, texts::kListVerbCaption).toStdU16String(),
            ChooseText(swedish, texts::kMakeListVerbCaption).toStdU16String()};
}

// The verbs carry the captions of the language at the moment; both are ours, to replace or remove.
std::vector<platform::VerbCaptions> AllVerbCaptions() { return {Captions(true), Captions(false)}; }

QString FailureText(const QString& reason) {
    return ChooseText(IsSwedish(), texts::kIntegrationNotChanged) + QLatin1Char(' ') + reason;
}

// Why the program's folder cannot be written into the verb's files.
QString UnusableFolderText(char32_t c) {
    // A byte that is not UTF-8 is held as the lone surrogate U+DC80..U+DCFF of its value.
    if (c >= 0xdc80 && c <= 0xdcff) {
        return ChooseText(IsSwedish(), texts::kUnusableFolderByte) +
               QStringLiteral("0x%1).").arg(static_cast<uint>(c - 0xdc00), 2, 16, QLatin1Char('0')).toUpper();
    }
    QString shown = QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    if (c >= 0x20 && c != 0x7f) shown = QLatin1Char('"') + QString::fromUcs4(&c, 1) + QStringLiteral("\" (") + shown + ')';
    return ChooseText(IsSwedish(), texts::kUnusableFolder) + shown + '.';
}

QString ProblemText(const platform::VerbProblem& problem) {
    using Kind = platform::VerbProblem::Kind;
    const bool swedish = IsSwedish();
    QString why;
    switch (problem.kind) {
        case Kind::System: why = QString::fromStdString(problem.reason); break;
        case Kind::NotARegularFile: why = ChooseText(swedish, texts::kNotARegularFile); break;
        case Kind::DanglingLink: why = ChooseText(swedish, texts::kVerbLinkDangles); break;
        case Kind::NotUtf8: why = ChooseText(swedish, texts::kVerbFileNotUtf8).arg(QString::fromStdString(problem.reason)); break;
        case Kind::TooLarge: why = ChooseText(swedish, texts::kVerbFileTooLarge); break;
        case Kind::NotWellFormed:
            why = ChooseText(swedish, texts::kVerbFileNotWellFormed) + QStringLiteral(" (") +
                  QString::fromStdString(problem.reason) + QStringLiteral(").");
            break;
        case Kind::NotOurs: why = ChooseText(swedish, texts::kVerbFileNotOurs); break;
        case Kind::DocumentType: why = ChooseText(swedish, texts::kVerbFileDocumentType); break;
        case Kind::SeveralNames: why = ChooseText(swedish, texts::kVerbFileSeveralNames); break;
        case Kind::ChangedByUser:
            why = ChooseText(swedish, texts::kVerbActionChanged).arg(QString::fromStdString(problem.reason));
            break;
        case Kind::NoHome: return ChooseText(swedish, texts::kNoHomeFolder);
    }
    const QString path = QString::fromStdU16String(platform::DecodeFileName(problem.path));
    QString text = QString::fromStdString(problem.part);
    if (!path.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + QDir::toNativeSeparators(path);
    return text.isEmpty() ? why : text + QStringLiteral(": ") + why;
}

// The box after Add or Remove: the success text, or each part that failed under the headline of
// a partial success or of a failure; then what a running Thunar needs.
void ShowVerbOutcome(QWidget* owner, const platform::VerbOutcome& outcome, const TextPair& success,
                     const TextPair& partly) {
    const bool swedish = IsSwedish();
    const QString thunar = outcome.thunarRunning ? QStringLiteral("\n\n") + ChooseText(swedish, texts::kThunarRuns) : QString();
    if (outcome.problems.empty()) {
        InfoBox(owner, ChooseText(swedish, success) + thunar, QString());
        return;
    }
    QStringList lines{ChooseText(swedish, outcome.partly ? partly : texts::kIntegrationNotChanged), QString()};
    for (const platform::VerbProblem& problem : outcome.problems) lines << ProblemText(problem);
    ErrorBox(owner, lines.join(QLatin1Char('\n')) + thunar, QString());
}

}  // namespace

void TfrmMain::mnuMainFileAddUpdateIntegrationClick() {
    const std::u16string program = QDir::toNativeSeparators(platform::ExeName()).toStdU16String();
    if (const auto unusable = platform::CharacterTheVerbCannotCarry(program)) {
        ErrorBox(this, FailureText(UnusableFolderText(*unusable)), QString());
        return;
    }
    ShowVerbOutcome(this, platform::AddFileManagerVerb(Captions(IsSwedish()), AllVerbCaptions(), program),
                    texts::kIntegrationAdded, texts::kIntegrationPartlyAdded);
}

void TfrmMain::mnuMainFileRemoveIntegrationClick() {
    ShowVerbOutcome(this, platform::RemoveFileManagerVerb(AllVerbCaptions()), texts::kIntegrationRemoved,
                    texts::kIntegrationPartlyRemoved);
}
