// SPDX-License-Identifier: MIT
// The window of the list verb: each file's status in its colour, the totals, Stop, both languages.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>

#include "common/command_line.h"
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

    static QTreeWidget* Files(ListCheckWindow& window) { return window.findChild<QTreeWidget*>("lstFiles"); }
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
        SetCommandLine({language});
        Make("good.bin", "abc");
        Make("bad.bin", "abd");
        const QString list = Make("MD5SUMS", QByteArray("900150983cd24fb0d6963f7d28e17f72  good.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  bad.bin\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  gone.bin\n"
                                                        "a SHA-256 line, say\n"));
        ListCheckWindow window(list);
        window.show();
        QTRY_VERIFY(window.Finished());
        QTreeWidget* files = Files(window);
        QCOMPARE(files->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(files->topLevelItem(i)->text(1), statuses[i]);
        QCOMPARE(files->topLevelItem(0)->foreground(1).color(), QColor(0, 128, 0));
        QCOMPARE(files->topLevelItem(1)->foreground(1).color(), QColor(128, 0, 0));
        QVERIFY2(Summary(window).startsWith(totals), qPrintable(Summary(window)));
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
        SetCommandLine({"/ENGLISH"});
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
        // The last file was not reached (its row may not even be listed yet).
        const QTreeWidgetItem* last = Files(window)->topLevelItem(7);
        QVERIFY(!last || last->text(1).isEmpty());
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
        SetCommandLine({language});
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
