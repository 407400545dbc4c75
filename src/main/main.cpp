#include <QApplication>

#include "application.h"
#include "command_line.h"
#include "main_window.h"
#include "messages.h"
#include "user_locale.h"

int main(int argc, char** argv) {
    platform::SetCommandLine(platform::ArgumentsAsGiven(argc, argv));
    QApplication application(argc, argv);
    platform::SetApplicationTitle(QStringLiteral("MD5 1.20"));
    TfrmMain window;
    frmMain = &window;
    // Closed during a digest started from the command line, before the message loop ran.
    if (platform::ApplicationTerminated()) return 0;
    platform::FollowRegionalSettingChanges();
    window.show();
    return application.exec();
}
