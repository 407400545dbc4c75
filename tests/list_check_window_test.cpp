// SPDX-License-Identifier: MIT
// The window of the list verb: each file's status in its colour and each improper line, every
// status whole (its column, its tip, the selected row below), the totals, Stop and Escape, both
// languages, a long list shown at once, the failures alone, numbers in the user's regional format.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>

#include "text/language.h"
#include "jobs/digest_drivers.h"
#include "gui/list_check_window.h"
#include "private_home.h"
#if defined(ZORV_STALL_FS)
#include "stall_fs.h"
#endif

class ListCheckWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

    QString Make(const QString& name, const QByteArray& content) {
        QFile file(folder_.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    static QTableView* Files(ListCheckWindow& window) { return window.findChild<QTableView*>("lstFiles"); }
    static QString Cell(ListCheckWindow& window, int row, int column, int role = Qt::DisplayRole) {
        const QAbstractItemModel* rows = Files(window)->model();
        return rows->data(rows->index(row, column), role).toString();
    }
    static QColor CellColor(ListCheckWindow& window, int row) {
        const QAbstractItemModel* rows = Files(window)->model();
        return rows->data(rows->index(row, 1), Qt::ForegroundRole).value<QColor>();
    }
    static QString Summary(ListCheckWindow& window) { return window.findChild<QLabel*>("lblSummary")->text(); }
    static QString Detail(ListCheckWindow& window) { return window.findChild<QLabel*>("lblDetail")->text(); }

    // The timer and queued-call events the program's thread is given, whoever they are for.
    class Wakes : public QObject {
    public:
        Wakes() { QCoreApplication::instance()->installEventFilter(this); }
        ~Wakes() override { QCoreApplication::instance()->removeEventFilter(this); }
        QStringList seen;

    protected:
        bool eventFilter(QObject* receiver, QEvent* event) override {
            if (event->type() == QEvent::Timer || event->type() == QEvent::MetaCall) {
                seen << QString::fromLatin1(receiver->metaObject()->className());
            }
            return false;
        }
    };

private slots:
    void initTestCase() { UsePrivateHome(); }

    void statusOfEachFileAndTheTotals_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("totals");
        QTest::newRow("English") << "/ENGLISH"
                                 << QStringList{"OK", "Line 2: no digest", "Wrong digest", "Missing",
                                                "Cannot be read: Is a directory"}
                                 << "1 OK, 1 wrong, 1 missing, 1 unreadable, 1 line(s) without a digest; ";
        QTest::newRow("Swedish") << "/SWEDISH"
                                 << QStringList{"OK", "Rad 2: inget värde", "Fel värde", "Saknas",
                                                "Kan inte läsas: Is a directory"}
                                 << "1 OK, 1 fel, 1 saknas, 1 kan inte läsas, 1 rad(er) utan värde; ";
    }

    void statusOfEachFileAndTheTotals() {
        QFETCH(QString, language);
        QFETCH(QStringList, statuses);
        QFETCH(QString, totals);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        Make("good.bin", "abc");
        Make("bad.bin", "abd");
        QDir(folder_.path()).mkpath("folder.bin");
        const QString list = Make("MD5SUMS", QByteArray("900150983cd24fb0d6963f7d28e17f72  good.bin\n"
                                                        "a SHA-256 line, say\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  bad.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  gone.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  folder.bin\n"));
        ListCheckWindow window(list);
        window.show();
        QTRY_VERIFY(window.Finished());
        QVERIFY(!window.windowIcon().isNull());
        QCOMPARE(Files(window)->model()->rowCount(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(Cell(window, i, 1), statuses[i]);
            QCOMPARE(Cell(window, i, 1, Qt::ToolTipRole), statuses[i]);  // whole, however narrow the column
        }
        // The improper line as it stands, in the rows' own colour: nothing failed there.
        QCOMPARE(Cell(window, 1, 0), QString("a SHA-256 line, say"));
        QVERIFY(!CellColor(window, 1).isValid());
        QCOMPARE(CellColor(window, 0), QColor(0, 128, 0));
        QCOMPARE(CellColor(window, 2), QColor(128, 0, 0));
        // A missing file is no alarm of its own: in the rows' own colour.
        QVERIFY(!CellColor(window, 3).isValid());
        QCOMPARE(CellColor(window, 4), QColor(128, 0, 0));
        QVERIFY2(Summary(window).startsWith(totals), qPrintable(Summary(window)));
        // The first failed file is selected, so it is seen without scrolling, and told in full.
        QCOMPARE(Files(window)->currentIndex().row(), 2);
        QCOMPARE(Detail(window), "bad.bin\n" + statuses[2]);
        Files(window)->setCurrentIndex(Files(window)->model()->index(4, 0));
        QCOMPARE(Detail(window), "folder.bin\n" + statuses[4]);

        // The Status column holds its longest text; a wider window widens the File column alone.
        QHeaderView* header = Files(window)->horizontalHeader();
        const int statusWidth = header->sectionSize(1);
        QVERIFY2(statusWidth >= Files(window)->fontMetrics().horizontalAdvance(statuses[4]),
                 qPrintable(QString::number(statusWidth)));
        const int fileWidth = header->sectionSize(0);
        window.resize(window.width() + 200, window.height());
        QTRY_COMPARE(header->sectionSize(0), fileWidth + 200);
        QCOMPARE(header->sectionSize(1), statusWidth);

        // The failures alone: the improper line among them, in the list's order.
        window.findChild<QCheckBox*>("chkFailuresOnly")->click();
        QCOMPARE(Files(window)->model()->rowCount(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(Cell(window, i, 1), statuses[i + 1]);
        QCOMPARE(Files(window)->currentIndex().row(), 1);
    }

    // Eight sparse files of 256 MiB: far more than is digested before the stop comes.
    QString LargeList() {
        QByteArray lines;
        for (int i = 0; i < 8; ++i) {
            QFile file(folder_.filePath(QString("sparse-%1").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.resize(qint64{256} << 20);
            lines += "d41d8cd98f00b204e9800998ecf8427e  sparse-" + QByteArray::number(i) + "\n";
        }
        return Make("sparse.md5", lines);
    }

    void stopOrEscapeEndsTheCheck_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop") << false;
        QTest::newRow("Escape") << true;
    }

    void stopOrEscapeEndsTheCheck() {
        QFETCH(bool, escape);
        SetLanguageSwitch(false);
        ListCheckWindow window(LargeList());
        window.show();
        if (escape) {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_Escape);
        } else {
            QTest::mouseClick(window.findChild<QPushButton*>("btnStop"), Qt::LeftButton);
        }
        QTRY_VERIFY(window.Finished());
        QVERIFY2(Summary(window).startsWith("Stopped. "), qPrintable(Summary(window)));
        // The last file was not reached (its row may not even be listed yet), and the totals say
        // how many listed files were left unchecked.
        const int rows = Files(window)->model()->rowCount();
        QVERIFY(rows < 8 || Cell(window, 7, 1).isEmpty());
        int unchecked = 0;
        for (int row = 0; row < rows; ++row) unchecked += Cell(window, row, 1).isEmpty() ? 1 : 0;
        QVERIFY2(Summary(window).endsWith(QString(" %1 not checked.").arg(unchecked)), qPrintable(Summary(window)));
        // Once ended, Escape closes the window, as a dialog's does.
        QVERIFY(window.isVisible());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // A list of 100,000 entries and two improper lines: nothing of it is read on the user-interface
    // thread, so the window shows before the first row; then every row, the failures and improper
    // lines alone on request (also when asked for before the check began), End at once.
    void longListShowsAtOnceAndFiltersItsFailures() {
        SetLanguageSwitch(false);
        Make("here.bin", "abc");
        QByteArray lines;
        for (int i = 0; i < 100000; ++i) {
            if (i == 20000 || i == 70000) lines += "garbage\n";
            const bool wrong = i == 500 || i == 50000 || i == 99999;
            lines += QByteArray(wrong ? "00000000000000000000000000000000" : "900150983cd24fb0d6963f7d28e17f72") +
                     "  here.bin\n";
        }
        const QString list = Make("long.md5", lines);
        const QStringList failures{"Wrong digest", "Line 20001: no digest", "Wrong digest", "Line 70002: no digest",
                                   "Wrong digest"};
        const auto shownStatuses = [](ListCheckWindow& window) {
            QStringList shown;
            for (int row = 0; row < Files(window)->model()->rowCount(); ++row) shown << Cell(window, row, 1);
            return shown;
        };
        {
            ListCheckWindow window(list);
            QCOMPARE(Files(window)->model()->rowCount(), 0);
            QCOMPARE(Summary(window), QString("Reading the list..."));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 60000);
            QCOMPARE(Files(window)->model()->rowCount(), 100002);
            QCOMPARE(Files(window)->currentIndex().row(), 500);
            QCOMPARE(Cell(window, 50001, 1), QString("Wrong digest"));
            QTest::keyClick(Files(window), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(Files(window)->currentIndex().row(), 100001);
            window.findChild<QCheckBox*>("chkFailuresOnly")->click();
            QCOMPARE(shownStatuses(window), failures);
            QCOMPARE(Files(window)->currentIndex().row(), 0);
            window.findChild<QCheckBox*>("chkFailuresOnly")->click();
            QCOMPARE(Files(window)->model()->rowCount(), 100002);
        }
        // The failures alone from the start: each comes into its place as the check goes, and the
        // model says so consistently at every step.
        ListCheckWindow window(list);
        window.findChild<QCheckBox*>("chkFailuresOnly")->click();
        QAbstractItemModelTester tester(Files(window)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 60000);
        QCOMPARE(shownStatuses(window), failures);
        QCOMPARE(Files(window)->currentIndex().row(), 0);
    }

    // Only some listed files in the folder (a download folder and the project's whole SHA256SUMS):
    // the ones here are all right, and the rest are counted plainly, the algorithm named; the
    // seconds with the decimal separator of the regional settings, as the main window's,
    // whatever the language.
    void someFilesHereSaySoPlainly_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("numbers");  // LC_NUMERIC, under no LC_ALL
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("English") << "/ENGLISH" << QByteArray("C")
                                 << "All 1 files that are here are OK; 2 listed files are not in this folder. "
                                 << "\\d+\\.\\d\\d s\\. Digests: SHA-256\\.$";
        QTest::newRow("Swedish, in C") << "/SWEDISH" << QByteArray("C")
                                       << "Alla 1 filer som finns här är OK; 2 filer i listan finns inte i mappen. "
                                       << "\\d+\\.\\d\\d s\\. Värden: SHA-256\\.$";
        QTest::newRow("English, in Sweden") << "/ENGLISH" << QByteArray("sv_SE.UTF-8")
                                            << "All 1 files that are here are OK; 2 listed files are not in this folder. "
                                            << "\\d+,\\d\\d s\\. Digests: SHA-256\\.$";
    }

    void someFilesHereSaySoPlainly() {
        QFETCH(QString, language);
        QFETCH(QByteArray, numbers);
        QFETCH(QString, summary);
        QFETCH(QString, seconds);
        const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC")};
        const auto restore = qScopeGuard([&] {
            qputenv("LC_ALL", saved[0]);
            qputenv("LC_NUMERIC", saved[1]);
        });
        qunsetenv("LC_ALL");
        qputenv("LC_NUMERIC", numbers);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        Make("image.iso", "abc");
        const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        ListCheckWindow window(Make("SHA256SUMS", abc + "  other.iso\n" + abc + " *image.iso\n" + abc + "  third.iso\n"));
        window.show();
        QTRY_VERIFY(window.Finished());
        QVERIFY2(Summary(window).startsWith(summary), qPrintable(Summary(window)));
        QVERIFY2(QRegularExpression(seconds).match(Summary(window)).hasMatch(), qPrintable(Summary(window)));
        QCOMPARE(Files(window)->currentIndex().row(), 0);  // the first missing one, in neutral colour
        QVERIFY(!CellColor(window, 0).isValid());
    }

#if defined(ZORV_STALL_FS)  // where libfuse3 is: the tests' own file system (stall_fs.h)
    // One large file, as an image beside its MD5SUMS: the bar moves while it is digested, not
    // once its outcome has come. Its read stalls a quarter in, and there the bar stands, and
    // nothing wakes the window's thread while nothing happens: no look at the check on a timer.
    void progressDuringTheFirstFile() {
        SetLanguageSwitch(false);
        constexpr int kPiece = 64 * 1024;  // what the batch reads of a file at once
        const QByteArray content(16 * kPiece, 'z');
        Make("image.iso", content);
        Make("MD5SUMS", DigestToHex(StringDigest(content)).toLower() + "  image.iso\n");
        StallFs fs(folder_.path().toStdString());
        if (!fs.Mounted()) QSKIP("no FUSE mount here (/dev/fuse, fusermount3)");
        fs.StallReadAt("image.iso", 4 * kPiece);
        ListCheckWindow window(QString::fromStdString(fs.Path("MD5SUMS")));
        window.show();
        QVERIFY(fs.WaitFor("stalled image.iso"));
        auto* progress = window.findChild<QProgressBar*>();
        QTRY_COMPARE(progress->value(), 250);
        QVERIFY2(Summary(window).startsWith("0.3 of 1.0 MiB, "), qPrintable(Summary(window)));
        QVERIFY(!window.Finished());
        QCOMPARE(Cell(window, 0, 1), QString());
        {
            const Wakes wakes;
            QTest::qWait(1000);  // a stretch to watch, not a wait for something
            QVERIFY2(wakes.seen.isEmpty(), qPrintable(wakes.seen.join(QStringLiteral(", "))));
        }
        QCOMPARE(progress->value(), 250);
        fs.Release();
        QTRY_VERIFY(window.Finished());
        QCOMPARE(progress->value(), 1000);
        QCOMPARE(Cell(window, 0, 1), QString("OK"));
    }
#endif

    // A list that cannot be read is no finished check of nothing: the reason, and no totals.
    void unreadableListShowsTheReason_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("summary");
        QTest::newRow("missing, English") << "/ENGLISH" << "no-such-list.md5"
                                          << "The list cannot be read: No such file or directory";
        QTest::newRow("missing, Swedish") << "/SWEDISH" << "no-such-list.md5"
                                          << "Listan kan inte läsas: No such file or directory";
        QTest::newRow("FIFO") << "/ENGLISH" << "fifo.md5" << "The list cannot be read: It is not a regular file.";
        QTest::newRow("folder") << "/ENGLISH" << "folder.md5" << "The list cannot be read: It is not a regular file.";
    }

    void unreadableListShowsTheReason() {
        QFETCH(QString, language);
        QFETCH(QString, list);
        QFETCH(QString, summary);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        QVERIFY(mkfifo(QFile::encodeName(folder_.filePath("fifo.md5")).constData(), 0600) == 0 || errno == EEXIST);
        QDir(folder_.path()).mkpath("folder.md5");
        ListCheckWindow window(folder_.filePath(list));
        window.show();
        QTRY_VERIFY(window.Finished());
        QCOMPARE(Summary(window), summary);
        QVERIFY(window.findChild<QProgressBar*>()->value() < 1000);
        QCOMPARE(window.findChild<QPushButton*>("btnStop")->text(), QString(language == "/SWEDISH" ? "&Stäng" : "&Close"));
    }
};

QTEST_MAIN(ListCheckWindowTest)
#include "list_check_window_test.moc"
