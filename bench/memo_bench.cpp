// SPDX-License-Identifier: MIT
#include "memo_bench.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTextCursor>

#include <chrono>
#include <cstdio>

#include "samples.h"
#include "window_access.h"

// Measures what a text of 50 million characters costs the window's text field, in time and in
// resident memory. MeasureMemo takes a baseline of the shown window, fills the clipboard, pastes,
// restarts the peak, types at the end of the text and prints the results. The memory figures are
// differences between readings of /proc/self/status, so the order of the steps matters: a reading
// moved across a step would charge its memory to the wrong figure.
long StatusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The field is passed with its colon, and the extra 1 skips the tab after it. Trimming
        // removes the padding and the split drops the unit: "VmRSS:", a tab, "  5120 kB" gives
        // 5120.
        if (line.startsWith(field)) return line.mid(static_cast<int>(qstrlen(field)) + 1).trimmed().split(' ').first().toLong();
    }
    return 0;
}

void ResetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Where the file cannot be opened the old peak stays, and later VmHWM readings still include
    // it.
    if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");
}

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Lines of 78 characters from all of ISO 8859-1 that can be typed (no-break space and "å"
// among them), each ended by CR LF, up to `size` characters.
QString Text(qsizetype size) {
    QString text(size, Qt::Uninitialized);
    // A fixed seed gives the same text in every run, so that runs can be compared.
    unsigned seed = 1;
    for (qsizetype i = 0; i < size; ++i) {
        if (i % 80 == 78) {
            text[i] = QLatin1Char('\r');
        } else if (i % 80 == 79) {
            text[i] = QLatin1Char('\n');
        } else {
            seed = seed * 1103515245 + 12345;
            // The higher bits are taken because the low bits of such a generator repeat after
            // short periods. The result lies in 0x20 to 0xff.
            const unsigned code = 0x20 + (seed >> 16) % (0x100 - 0x20);
            // 0x7f to 0x9f are control characters; moving them down by 0x40 lands them on 0x3f to
            // 0x5f, all printable.
            text[i] = QChar(code >= 0x7f && code < 0xa0 ? code - 0x40 : code);
        }
    }
    return text;
}

// Runs a command to its end with its output dropped; its exit code, or -1.
int Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A command that cannot be started, crashes or runs longer than 30 seconds gives -1, which no
    // caller can mistake for success.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

int MeasureMemo() {
    constexpr qsizetype kCharacters = 50'000'000;
    TfrmMainTestAccess window;
    window.show();
    QCoreApplication::processEvents();
    // Read once the window has been shown and its events handled, so that the window's own memory
    // is not counted as the text's.
    const long baseline = StatusKiB("VmRSS:");

    QApplication::clipboard()->setText(Text(kCharacters));
    QCoreApplication::processEvents();
    const long withClipboard = StatusKiB("VmRSS:");
    window.txtText->setFocus();
    auto start = Clock::now();
    window.txtText->paste();
    QCoreApplication::processEvents();
    const double paste = SecondsSince(start);
    // An MD5 digest is shown as 32 hexadecimal digits; another length means the paste led to no
    // digest, which the report and the exit code then tell.
    const bool digested = window.txtTextMD5Value->Text().size() == 32;
    const long pastePeak = StatusKiB("VmHWM:") - withClipboard;
    // The clipboard's copy has to go before the next reading, which is meant to hold the document
    // alone.
    QApplication::clipboard()->clear();
    const long holding = StatusKiB("VmRSS:") - baseline;
    // Without this the peak of the paste would hide that of the typing.
    ResetPeak();

    window.txtText->moveCursor(QTextCursor::End);
    Samples keystrokes;
    Samples ownWork;
    for (int i = 0; i < 5; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        start = Clock::now();
        QApplication::sendEvent(window.txtText, &press);
        QApplication::sendEvent(window.txtText, &release);
        QCoreApplication::processEvents();  // the repaint, as the user sees the change
        keystrokes.seconds.push_back(SecondsSince(start));

        // The program's part of one change: reading the document's text, then the handler.
        start = Clock::now();
        emit window.txtText->textChanged();  // the same text again: read and compared only
        window.txtTextChange();
        ownWork.seconds.push_back(SecondsSince(start));
    }
    // On an X server, a key typed through XTEST (xdotool), as the user types it: from the key to
    // the changed digest, with the repaint the event loop then does.
    Samples typed;
    // Asking for the version is a probe: without xdotool it does not return 0, and this part is
    // skipped.
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        Run(QStringLiteral("xdotool"), {QStringLiteral("version")}) == 0) {
        window.activateWindow();
        window.txtText->setFocus();
        QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i) {
            const qsizetype before = window.txtText->TextLength();
            start = Clock::now();
            Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("y")});
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            // The key arrives from another process through the X server, so a changed length is
            // the sign that it was handled. The deadline ends the wait if the key went to another
            // window.
            while (window.txtText->TextLength() == before && Clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QCoreApplication::processEvents();
            // A key that never arrived gives no sample, so there may be fewer than five.
            if (window.txtText->TextLength() != before) typed.seconds.push_back(SecondsSince(start));
        }
    }
    const long editingPeak = StatusKiB("VmHWM:") - baseline;
    const double utf16MiB = kCharacters * 2 / 1048576.0;
    // With 95.4 MiB of UTF-16 text, 195313 KiB prints as "190 MiB = 2.00x": the first figure is
    // cut to whole MiB, the second is not.
    const auto inMiB = [utf16MiB](long kib) { return QStringLiteral("%1 MiB = %2x the text as UTF-16").arg(kib / 1024).arg(kib / 1024.0 / utf16MiB, 0, 'f', 2); };
    std::printf("\nMemo with %lld characters (%.0f MiB as UTF-16), lines of 80 with CR LF, platform %s:\n",
                static_cast<long long>(kCharacters), utf16MiB, qPrintable(QGuiApplication::platformName()));
    std::printf("  paste: %.2f s%s\n", paste, digested ? "" : "  (NO DIGEST SHOWN)");
    std::printf("  keystroke at the end, answered and repainted: median %.3f s of 5\n", keystrokes.Median());
    // Median reads an element of the sorted samples, so it must not be called with none.
    if (!typed.seconds.empty()) {
        std::printf("  keystroke typed through XTEST (xdotool, its start included), to the new digest: median %.3f s of %zu\n",
                    typed.Median(), typed.seconds.size());
    }
    std::printf("  the program's own work per change (read text, narrow, digest, show): median %.3f s\n",
                ownWork.Median());
    std::printf("  memory above the window at rest (resident, KiB from /proc/self/status):\n");
    std::printf("    peak while pasting, beyond the clipboard's own copy: %s\n", qPrintable(inMiB(pastePeak)));
    std::printf("    holding the text at rest (the document's own):        %s\n", qPrintable(inMiB(holding)));
    std::printf("    peak while typing:                                    %s\n", qPrintable(inMiB(editingPeak)));
    return digested ? 0 : 1;
}
