// SPDX-License-Identifier: MIT
// The list window on a long list: how long until the window is on the screen, how long until the
// check ends, and the memory it takes a row beyond the names. Usage: list_window_bench LIST
// (run with QT_QPA_PLATFORM=offscreen, or on a display).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include "text/language.h"
#include "gui/list_check_window.h"

namespace {

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("Usage: list_window_bench LIST\n", stderr);
        return 2;
    }
    SetLanguageSwitch(false);
    const QString list = QString::fromLocal8Bit(argv[1]);
    qint64 rows = 0, nameBytes = 0;
    {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly)) return 2;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            nameBytes += std::max<qint64>(0, line.size() - 35);
            ++rows;
        }
    }
    const double before = PeakMiB();
    clock.restart();
    ListCheckWindow window(list);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    while (!window.Finished()) QTest::qWait(20);
    const double finished = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double grown = PeakMiB() - before;
    std::printf("%lld rows: window shown after %.3f s, check ended after %.2f s, peak memory %.1f MiB above the start"
                " (%.0f bytes a row beyond the %.0f-byte names)\n",
                static_cast<long long>(rows), shown, finished, grown,
                (grown * 1048576 - static_cast<double>(nameBytes)) / static_cast<double>(rows),
                static_cast<double>(nameBytes) / static_cast<double>(rows));
    return 0;
}
