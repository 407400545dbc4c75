// SPDX-License-Identifier: MIT
#include <QApplication>

#include <cstdio>

#include "common/texts.h"
#include "main/command_line_answers.h"
#include "main/main_window.h"
#include "platform/os/desktop_dialogs.h"
#include "platform/os/user_locale.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "platform/qt/messages.h"
#include "project_info.h"

int main(int argc, char** argv) {
    const QStringList arguments = platform::ArgumentsAsGiven(argc, argv);
    platform::SetCommandLine(arguments);
    // Answered before Qt starts: no window, and no display needed.
    if (const auto answer = CommandLineAnswer(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    platform::PreferDesktopFileDialogs();
    QApplication application(argc, argv);
    // Wayland compositors match the window to its desktop entry, and so its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZORV_APP_ID));
    platform::SetApplicationTitle(texts::kApplicationTitle.swedish.toString());
    TfrmMain window;
    frmMain = &window;
    // Closed during a digest started from the command line, before the message loop ran.
    if (platform::ApplicationTerminated()) return 0;
    platform::FollowRegionalSettingChanges();
    window.show();
    return application.exec();
}
