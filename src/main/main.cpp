// SPDX-License-Identifier: MIT
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command_line.h"
#include "text/command_output.h"
#include "text/language.h"
#include "text/texts.h"
#include "cli/list_check_command.h"
#include "gui/list_check_window.h"
#include "gui/main_window.h"
#include "cli/sum_command.h"
#include "gui/sum_window.h"
#include "platform/os/console.h"
#include "platform/os/desktop_dialogs.h"
#include "platform/os/process_limits.h"
#include "platform/os/text_encoding.h"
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
    platform::KeepStandardDescriptorsTaken();
    // Which characters print, in the names the commands quote, and the quotation marks of a
    // refused value, are the C library's to say for the user's locale, as for coreutils;
    // QApplication sets the whole locale for the windows.
    std::setlocale(LC_CTYPE, "");
    const CommandLine commandLine = ParseCommandLine(platform::ArgumentsAsGiven(argc, argv), platform::LocaleIdentifier());
    SetLanguageSwitch(commandLine.swedish);
    const bool windowed = commandLine.task == CommandLine::Task::Window ||
                          commandLine.task == CommandLine::Task::CheckWindow ||
                          commandLine.task == CommandLine::Task::SumWindow;
    if (!windowed) platform::ConnectStandardStreams();
    // Answered before Qt starts: no window, and no display needed.
    switch (commandLine.task) {
        case CommandLine::Task::Refused: {
            // The refusal names what was written byte for byte, as getopt does.
            const std::string refusal = platform::EncodeFileName(commandLine.refusal.toStdU16String());
            std::fprintf(stderr, "zorv-md5: %s\n", refusal.c_str());
            if (commandLine.refusalTriesHelp) {
                std::fprintf(stderr, "%s\n", ChooseText(IsSwedish(), texts::kTryHelp).toLocal8Bit().constData());
            }
            return 1;
        }
        case CommandLine::Task::Help:
        case CommandLine::Task::Version: {
            // An answer that did not reach its reader is a failure, as for md5sum (`--help >&-`).
            CommandOutput out(stdout, stderr);
            const QString answer = commandLine.task == CommandLine::Task::Help ? ChooseText(IsSwedish(), texts::kUsage)
                                                                               : texts::kVersionLine.toString();
            out.Write(answer.toLocal8Bit().toStdString());
            return out.Finish() ? 0 : 1;
        }
        case CommandLine::Task::Check: return ListCheckCommand(commandLine.operands, commandLine.check);
        case CommandLine::Task::Sum: return SumCommand(commandLine.sum, commandLine.operands);
        case CommandLine::Task::Window:
        case CommandLine::Task::CheckWindow:
        case CommandLine::Task::SumWindow: break;
    }
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) TellNoDisplay();
    platform::PreferDesktopFileDialogs();
    qtMessageHandler = qInstallMessageHandler(StartUpMessageHandler);
    // Qt is given its own options only, as the command line's rule picked them.
    platform::ArgumentsForQt qtArguments(argc > 0 ? argv[0] : "zorv-md5", commandLine.qtArguments);
    QApplication application(qtArguments.Count(), qtArguments.Values());
    qInstallMessageHandler(qtMessageHandler);
    // Wayland compositors match the window to its desktop entry, and so its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZORV_APP_ID));
    platform::SetApplicationTitle(texts::kApplicationTitle.swedish.toString());
    platform::FollowRegionalSettingChanges();
    // The file manager's verb on a checksum list: the list's own window instead of the main one.
    if (commandLine.task == CommandLine::Task::CheckWindow) {
        if (!IsSwedish()) platform::SetApplicationTitle(texts::kApplicationTitle.english.toString());
        ListCheckWindow lists(commandLine.checkWindowList);
        lists.show();
        return application.exec();
    }
    // The file manager's verb on a folder or a selection: the window that makes their list.
    if (commandLine.task == CommandLine::Task::SumWindow) {
        if (!IsSwedish()) platform::SetApplicationTitle(texts::kApplicationTitle.english.toString());
        SumWindow sums(commandLine.operands, commandLine.sum.algorithmGiven ? std::optional(commandLine.sum.kind) : std::nullopt);
        sums.show();
        return application.exec();
    }
    TfrmMain window(commandLine.operands);
    window.show();
    return application.exec();
}
