// SPDX-License-Identifier: MIT
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "common/language.h"
#include "common/texts.h"
#include "main/command_line_answers.h"
#include "main/list_check_command.h"
#include "main/list_check_window.h"
#include "main/main_window.h"
#include "platform/os/desktop_dialogs.h"
#include "platform/os/user_locale.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "project_info.h"

namespace {

// Qt ends a program that finds no display with a fatal message that advises reinstalling it;
// the user is told what is missing instead, in their language, and the exit status is 1.
[[noreturn]] void TellNoDisplay() {
    std::fputs(ChooseText(IsSwedish(), texts::kNoDisplay).toLocal8Bit().constData(), stderr);
    std::exit(1);
}

bool IsSet(const char* variable) { return !qEnvironmentVariableIsEmpty(variable); }

QtMessageHandler qtMessageHandler = nullptr;

void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only the platform's start can fail fatally this early: a display named but out of reach.
    if (type == QtFatalMsg) TellNoDisplay();
    qtMessageHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList arguments = platform::ArgumentsAsGiven(argc, argv);
    platform::SetCommandLine(arguments);
    // Answered before Qt starts: no window, and no display needed.
    if (const auto answer = CommandLineAnswer(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const auto status = ListCheckCommand(arguments)) return *status;
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) TellNoDisplay();
    platform::PreferDesktopFileDialogs();
    qtMessageHandler = qInstallMessageHandler(StartUpMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    // Wayland compositors match the window to its desktop entry, and so its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZORV_APP_ID));
    platform::SetApplicationTitle(texts::kApplicationTitle.swedish.toString());
    platform::FollowRegionalSettingChanges();
    // The file manager's verb on a checksum list: the list's own window instead of the main one.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--check-window")); at >= 0 && at + 1 < arguments.size()) {
        if (!IsSwedish()) platform::SetApplicationTitle(texts::kApplicationTitle.english.toString());
        ListCheckWindow lists(arguments[at + 1]);
        lists.show();
        return application.exec();
    }
    TfrmMain window;
    window.show();
    return application.exec();
}
