// SPDX-License-Identifier: MIT
// Stopping a digest whose read does not return (a hung mount, a dying disk), on the tests' own
// file system that stalls a read on request: each event and the state right after it, while the
// read is still stalled.
#include <QCloseEvent>

#include <stop_token>
#include <thread>

#include "stall_fs.h"
#include "window_test_fixture.h"

class DigestStopTest : public WindowTestFixture {
    Q_OBJECT

public:
    enum class Event { Escape, CtrlQ, WindowManagerClose };
    Q_ENUM(Event)

private:
    static constexpr long long kPiece = 256 * 1024;  // the reader's piece
    static constexpr long long kStalledPiece = 4 * kPiece;  // the fifth: the four before fill the read-ahead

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
            case Event::WindowManagerClose: {
                // What the platform delivers for the title bar's close button.
                QCloseEvent close;
                QCoreApplication::sendEvent(w->windowHandle(), &close);
                break;
            }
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
};

QTEST_MAIN(DigestStopTest)
#include "digest_stop_test.moc"
