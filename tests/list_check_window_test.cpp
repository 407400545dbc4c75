// SPDX-License-Identifier: MIT
// The window of the list verb: each file's status in its colour, the totals, Stop, both languages,
// a long list shown at once, the failures alone, numbers in the user's language.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>

#include "common/language.h"
#include "digest/digest_drivers.h"
#include "main/list_check_window.h"
#include "private_home.h"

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

private slots:
    void initTestCase() { UsePrivateHome(); }

    void statusOfEachFileAndTheTotals_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("totals");
        QTest::newRow("English") << "/ENGLISH" << QStringList{"OK", "Wrong digest", "Missing"}
                                 << "1 OK, 1 wrong, 1 missing, 0 unreadable, 1 line(s) without a digest; ";
        QTest::newRow("Swedish") << "/SWEDISH" << QStringList{"OK", "Fel MD5-värde", "Saknas"}
                                 << "1 OK, 1 fel, 1 saknas, 0 kan inte läsas, 1 rad(er) utan MD5-värde; ";
    }

    void statusOfEachFileAndTheTotals() {
        QFETCH(QString, language);
        QFETCH(QStringList, statuses);
        QFETCH(QString, totals);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        Make("good.bin", "abc");
        Make("bad.bin", "abd");
        const QString list = Make("MD5SUMS", QByteArray("900150983cd24fb0d6963f7d28e17f72  good.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  bad.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  gone.bin\n"
                                                        "a SHA-256 line, say\n"));
        ListCheckWindow window(list);
        window.show();
        QTRY_VERIFY(window.Finished());
        QCOMPARE(Files(window)->model()->rowCount(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(Cell(window, i, 1), statuses[i]);
        QCOMPARE(CellColor(window, 0), QColor(0, 128, 0));
        QCOMPARE(CellColor(window, 1), QColor(128, 0, 0));
        // A missing file is no alarm of its own: in the rows' own colour.
        QVERIFY(!CellColor(window, 2).isValid());
        QVERIFY2(Summary(window).startsWith(totals), qPrintable(Summary(window)));
        // The first failure is selected, so it is seen without scrolling.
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
    }

    // A list of 100,000 lines: nothing of it is read on the user-interface thread, so the window
    // shows before the first row; then every row, the failures alone on request, End at once.
    void longListShowsAtOnceAndFiltersItsFailures() {
        SetLanguageSwitch(false);
        Make("here.bin", "abc");
        QByteArray lines;
        for (int i = 0; i < 100000; ++i) {
            const bool wrong = i == 500 || i == 50000 || i == 99999;
            lines += QByteArray(wrong ? "00000000000000000000000000000000" : "900150983cd24fb0d6963f7d28e17f72") +
                     "  here.bin\n";
        }
        ListCheckWindow window(Make("long.md5", lines));
        QCOMPARE(Files(window)->model()->rowCount(), 0);
        QCOMPARE(Summary(window), QString("Reading the list..."));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 60000);
        QCOMPARE(Files(window)->model()->rowCount(), 100000);
        QCOMPARE(Files(window)->currentIndex().row(), 500);
        QTest::keyClick(Files(window), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Files(window)->currentIndex().row(), 99999);
        window.findChild<QCheckBox*>("chkFailuresOnly")->click();
        QCOMPARE(Files(window)->model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row) QCOMPARE(Cell(window, row, 1), QString("Wrong digest"));
        QCOMPARE(Files(window)->currentIndex().row(), 0);
        window.findChild<QCheckBox*>("chkFailuresOnly")->click();
        QCOMPARE(Files(window)->model()->rowCount(), 100000);
    }

    // Only some listed files in the folder (a download folder and the project's whole list): the
    // ones here are all right, and the rest are counted plainly; in Swedish with a decimal comma.
    void someFilesHereSaySoPlainly_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("summary");
        QTest::newRow("English") << "/ENGLISH" << "All 1 files that are here are OK; 2 listed files are not in this folder. ";
        QTest::newRow("Swedish") << "/SWEDISH"
                                 << "Alla 1 filer som finns här är OK; 2 filer i listan finns inte i mappen. ";
    }

    void someFilesHereSaySoPlainly() {
        QFETCH(QString, language);
        QFETCH(QString, summary);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        Make("image.iso", "abc");
        ListCheckWindow window(Make("SUMS", "900150983cd24fb0d6963f7d28e17f72  other.iso\n"
                                            "900150983cd24fb0d6963f7d28e17f72  image.iso\n"
                                            "900150983cd24fb0d6963f7d28e17f72  third.iso\n"));
        window.show();
        QTRY_VERIFY(window.Finished());
        QVERIFY2(Summary(window).startsWith(summary), qPrintable(Summary(window)));
        const QRegularExpression seconds(language == "/SWEDISH" ? "\\d+,\\d\\d s\\.$" : "\\d+\\.\\d\\d s\\.$");
        QVERIFY2(seconds.match(Summary(window)).hasMatch(), qPrintable(Summary(window)));
        QCOMPARE(Files(window)->currentIndex().row(), 0);  // the first missing one, in neutral colour
        QVERIFY(!CellColor(window, 0).isValid());
    }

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
