// SPDX-License-Identifier: MIT
// Stopping a digest whose read does not return (a hung mount, a dying disk), on the tests' own
// file system that stalls a read on request: each event and the state right after it, while the
// read is still stalled. The main window, the list window and the make-list window.
#include <QCloseEvent>

#include <stop_token>
#include <thread>

#include "gui/list_check_window.h"
#include "gui/sum_window.h"
#include "stall_fs.h"
#include "window_test_fixture.h"

class DigestStopTest : public WindowTestFixture {
    Q_OBJECT

public:
    enum class Event { Escape, CtrlQ, WindowManagerClose, Destroyed };
    Q_ENUM(Event)
    enum class Window { CheckList, MakeList };
    Q_ENUM(Window)

private:
    static constexpr long long kPiece = 256 * 1024;  // the reader's piece
    static constexpr long long kStalledPiece = 4 * kPiece;  // the fifth: the four before fill the read-ahead
    static constexpr long long kBatchPiece = 64 * 1024;  // what a lane of the list windows' batch reads at once
    static constexpr long long kStalledBatchPiece = 4 * kBatchPiece;

    // What platform delivers for the title bar's close button.
    static void CloseFromTitleBar(QWidget* window) {
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    }

private slots:
    void initTestCase() { InitTestCase(); }

    // Under the window: the digest itself returns at a stop while its reader waits in the read.
    void fileDigestReturnsWhenStoppedDuringAStalledRead() {
        MakeFile("stalled.iso", QByteArray(16 * kPiece, 'z'));
        StallFs fs(folder_.path().toStdString());
        if (!fs.Mounted()) QSKIP("no FUSE mount here (/dev/fuse, fusermount3)");
        fs.StallReadAt("stalled.iso", kStalledPiece);
        struct Stoppable : DigestProgress {
            std::stop_source stop;
            void Report(std::int32_t) override {}
            bool StopRequested() override { return stop.stop_requested(); }
            std::stop_token StopToken() const override { return stop.get_token(); }
        } listener;
        std::jthread stopper([&] {
            if (fs.WaitFor("stalled stalled.iso")) listener.stop.request_stop();
        });
        MD5Digest digest{};
        QCOMPARE(FileDigest(QString::fromStdString(fs.Path("stalled.iso")), digest, &listener),
                 FileDigestResult::Cancelled);
        stopper.join();
        fs.Release();
        const auto closed = fs.WaitFor("closed stalled.iso ");
        QVERIFY(closed);
        QCOMPARE(std::stoll(*closed), kStalledPiece + kPiece);
    }

    void stopDuringAStalledRead_data() {
        QTest::addColumn<Event>("event");
        QTest::addColumn<bool>("windowStays");
        QTest::newRow("Escape") << Event::Escape << true;
        QTest::newRow("Ctrl+Q") << Event::CtrlQ << false;
        QTest::newRow("the window manager's close") << Event::WindowManagerClose << false;
    }

    void stopDuringAStalledRead() {
        QFETCH(Event, event);
        QFETCH(bool, windowStays);
        MakeFile("stalled.iso", QByteArray(16 * kPiece, 'z'));
        StallFs fs(folder_.path().toStdString());
        if (!fs.Mounted()) QSKIP("no FUSE mount here (/dev/fuse, fusermount3)");
        fs.StallReadAt("stalled.iso", kStalledPiece);

        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;  // any box would be unplanned
        w->txtFileName->SetText(QString::fromStdString(fs.Path("stalled.iso")));
        w->btnCalculate->click();
        QVERIFY(fs.WaitFor("stalled stalled.iso"));
        QVERIFY(!w->Resting());

        switch (event) {
            case Event::Escape: QTest::keyClick(w.get(), Qt::Key_Escape); break;
            case Event::CtrlQ: QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier); break;
            case Event::WindowManagerClose: CloseFromTitleBar(w.get()); break;
            case Event::Destroyed: break;
        }
        // The read is still stalled here.
        QVERIFY(w->Resting());
        QCOMPARE(w->isVisible(), windowStays);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w->txtMD5Value->Text(), QString());
        if (windowStays) {
            QVERIFY(w->btnCalculate->isEnabled() && w->txtText->isEnabled());
            QCOMPARE(w->focusWidget(), w->txtFileName);
        } else {
            w.reset();  // the window goes without waiting for its reader, which the read still holds
        }

        // Released, the reader ends with that read: no further read starts after the stop.
        fs.Release();
        const auto closed = fs.WaitFor("closed stalled.iso ");
        QVERIFY(closed);
        QCOMPARE(std::stoll(*closed), kStalledPiece + kPiece);
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen.size(), 0);
        if (windowStays) {
            QVERIFY(w->Resting());
            QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        }
    }

    // The list window (a list whose file's read stalls) and the make-list window (a folder whose
    // file's read stalls): each event, and the state right after it while the read still stalls.
    void listWindowsDuringAStalledRead_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<Event>("event");
        for (const Window kind : {Window::CheckList, Window::MakeList}) {
            const char* name = kind == Window::CheckList ? "list window" : "make-list window";
            QTest::addRow("%s, Escape", name) << kind << Event::Escape;
            QTest::addRow("%s, the window manager's close", name) << kind << Event::WindowManagerClose;
            QTest::addRow("%s, destroyed", name) << kind << Event::Destroyed;
        }
    }

    void listWindowsDuringAStalledRead() {
        QFETCH(Window, kind);
        QFETCH(Event, event);
        SetLanguageSwitch(false);
        const QByteArray content(16 * kPiece, 'z');
        MakeFile("stalled.iso", content);
        MakeFile("stalled.md5", DigestToHex(StringDigest(content)).toLower() + "  stalled.iso\n");
        StallFs fs(folder_.path().toStdString());
        if (!fs.Mounted()) QSKIP("no FUSE mount here (/dev/fuse, fusermount3)");
        fs.StallReadAt("stalled.iso", kStalledBatchPiece);
        // The make-list window's folder holds a link to the stalled file: its list would be
        // written there, off the read-only mount.
        QTemporaryDir listed;
        QVERIFY(QFile::link(QString::fromStdString(fs.Path("stalled.iso")), listed.filePath("stalled.iso")));

        ModalAnswerer answerer;  // any box would be unplanned
        std::unique_ptr<QWidget> w;
        std::function<bool()> finished;
        if (kind == Window::CheckList) {
            auto* window = new ListCheckWindow(QString::fromStdString(fs.Path("stalled.md5")));
            finished = [window] { return window->Finished(); };
            w.reset(window);
        } else {
            auto* window = new SumWindow({listed.path()});
            finished = [window] { return window->Finished(); };
            w.reset(window);
        }
        const QString listPath = listed.filePath("MD5SUMS");
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(fs.WaitFor("stalled stalled.iso"));
        QVERIFY(!finished());

        switch (event) {
            case Event::Escape: QTest::keyClick(w.get(), Qt::Key_Escape); break;
            case Event::CtrlQ: break;
            case Event::WindowManagerClose: CloseFromTitleBar(w.get()); break;
            case Event::Destroyed: w.reset(); break;  // the window goes without waiting for its reader
        }
        // The read is still stalled here.
        if (event == Event::Escape) {
            QVERIFY(finished());
            QVERIFY(w->isVisible());
            const QString summary = w->findChild<QLabel*>("lblSummary")->text();
            QVERIFY2(summary.startsWith("Stopped. "), qPrintable(summary));
            QCOMPARE(w->findChild<QPushButton*>("btnStop")->text(), QString("&Close"));
        } else if (w) {
            QVERIFY(!w->isVisible());
            w.reset();  // closed, it goes without waiting for its reader, which the read still holds
        }
        QVERIFY(!QFile::exists(listPath));

        // Released, the reader ends with that read: no further read starts after the stop, and
        // nothing is written.
        fs.Release();
        const auto closed = fs.WaitFor("closed stalled.iso ");
        QVERIFY(closed);
        QCOMPARE(std::stoll(*closed), kStalledBatchPiece + kBatchPiece);
        QCoreApplication::processEvents();
        QCOMPARE(answerer.seen.size(), 0);
        QVERIFY(!QFile::exists(listPath));
        if (w) QVERIFY(finished());
    }
};

QTEST_MAIN(DigestStopTest)
#include "digest_stop_test.moc"
