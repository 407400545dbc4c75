// SPDX-License-Identifier: MIT
// The window that makes a checksum list: the list written beside the files, the question before
// an old list is replaced, unreadable files shown and left out, Stop, both languages.
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "main/sum_window.h"
#include "modal_answerer.h"
#include "common/language.h"
#include "private_home.h"
#include "read_all.h"

const DigestKind kMD5 = DefaultKind(DigestAlgorithm::MD5);

class SumWindowTest : public QObject {
    Q_OBJECT

private:
    QString Make(const QTemporaryDir& folder, const QString& name, const QByteArray& content) {
        QDir().mkpath(QFileInfo(folder.filePath(name)).path());
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    static QString Summary(SumWindow& window) { return window.findChild<QLabel*>("lblSummary")->text(); }
    static QTreeWidget* Failures(SumWindow& window) { return window.findChild<QTreeWidget*>("lstFailures"); }

private slots:
    void initTestCase() { UsePrivateHome(); }

    // A folder: every file under it, names relative to it, unreadable ones shown in maroon and
    // left out, and never the list itself.
    void folderListedWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<QString>("totals");
        QTest::newRow("English") << "/ENGLISH" << "Cannot be read: No such file or directory"
                                 << "3 file(s) listed in %1, 1 could not be read; ";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte läsas: No such file or directory"
                                 << "3 fil(er) i %1, 1 kunde inte läsas; ";
    }

    void folderListedWhole() {
        QFETCH(QString, language);
        QFETCH(QString, unreadable);
        QFETCH(QString, totals);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        QTemporaryDir folder;
        Make(folder, "b.txt", "abc");
        Make(folder, "a b.txt", "");
        Make(folder, "sub/c.bin", "message digest");
        QVERIFY(::symlink("nowhere", folder.filePath("dangling").toUtf8().constData()) == 0);
        SumWindow window({folder.path()}, kMD5);
        window.show();
        QTRY_VERIFY(window.Finished());
        QCOMPARE(window.ListPath(), folder.filePath("MD5SUMS"));
        QCOMPARE(ReadAll(window.ListPath()), QByteArray("d41d8cd98f00b204e9800998ecf8427e  a b.txt\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  b.txt\n"
                                                        "f96b697d7cb7938d525a2f31aaf161d0  sub/c.bin\n"));
        QTreeWidget* failures = Failures(window);
        QCOMPARE(failures->topLevelItemCount(), 1);
        QCOMPARE(failures->topLevelItem(0)->text(0), QString("dangling"));
        QCOMPARE(failures->topLevelItem(0)->text(1), unreadable);
        QCOMPARE(failures->topLevelItem(0)->foreground(1).color(), QColor(128, 0, 0));
        QVERIFY2(Summary(window).startsWith(totals.arg(window.ListPath())), qPrintable(Summary(window)));

        // Made again: the old list is asked about, kept on No, replaced on Yes, and never listed.
        Make(folder, "b.txt", "abd");
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            ModalAnswerer answerer;
            answerer.Press(answer);
            SumWindow again({folder.path()}, kMD5);
            again.show();
            QTRY_VERIFY(again.Finished());
            QCOMPARE(answerer.seen.size(), 1);
            QVERIFY(answerer.seen[0].text.contains(window.ListPath()));
            QCOMPARE(ReadAll(window.ListPath()).contains("900150983cd24fb0d6963f7d28e17f72  b.txt"), answer == QMessageBox::No);
            QVERIFY(!ReadAll(window.ListPath()).contains("MD5SUMS"));
        }
    }

    // The list goes into the folder chosen, names relative to it: for several files, the folder
    // that holds them; for a link to a folder, the folder the file manager showed through it.
    void listGoesIntoTheFolderChosen_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("listFolder");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("writtenAt");  // where the list's bytes are, links followed
        QTest::newRow("several files") << QStringList{"sub/two", "one"} << "" << QByteArray("92eb5ffee6ae2fec3ad71c777531578f  sub/two\n"
                                                                                      "0cc175b9c0f1b6a831c399e269772661  one\n")
                                       << "MD5SUMS";
        QTest::newRow("a link to a folder") << QStringList{"d/link"} << "d/link"
                                            << QByteArray("0cc175b9c0f1b6a831c399e269772661  a\n"
                                                          "92eb5ffee6ae2fec3ad71c777531578f  inner/b\n")
                                            << "real/MD5SUMS";
    }

    void listGoesIntoTheFolderChosen() {
        QFETCH(QStringList, chosen);
        QFETCH(QString, listFolder);
        QFETCH(QByteArray, list);
        QFETCH(QString, writtenAt);
        SetLanguageSwitch(false);
        QTemporaryDir folder;
        Make(folder, "one", "a");
        Make(folder, "sub/two", "b");
        Make(folder, "not selected", "c");
        Make(folder, "real/a", "a");
        Make(folder, "real/inner/b", "b");
        QVERIFY(QDir(folder.path()).mkdir("d"));
        QVERIFY(::symlink("../real", folder.filePath("d/link").toUtf8().constData()) == 0);
        QStringList paths;
        for (const QString& name : chosen) paths << folder.filePath(name);
        SumWindow window(paths, kMD5);
        window.show();
        QTRY_VERIFY(window.Finished());
        const QString expectedList = listFolder.isEmpty() ? folder.filePath("MD5SUMS") : folder.filePath(listFolder + "/MD5SUMS");
        QCOMPARE(window.ListPath(), expectedList);
        QCOMPARE(ReadAll(folder.filePath(writtenAt)), list);
        for (const QString elsewhere : {"MD5SUMS", "d/MD5SUMS", "real/MD5SUMS"}) {
            if (elsewhere != writtenAt) QVERIFY2(!QFile::exists(folder.filePath(elsewhere)), qPrintable(elsewhere));
        }
        QVERIFY(window.windowTitle().endsWith(" - " + QFileInfo(expectedList).dir().dirName()));
    }

    // The algorithm: SHA-256 for a new list, the one of a list already there to make it again,
    // the list named after it; another chosen makes that list too, whether the work has ended
    // or is under way, and the one written stays. No list of one lists another.
    void algorithmChosen() {
        SetLanguageSwitch(false);
        QTemporaryDir folder;
        Make(folder, "b.txt", "abc");
        {
            SumWindow window({folder.path()});
            window.show();
            QTRY_VERIFY(window.Finished());
            QVERIFY(window.Algorithm() == DefaultKind(DigestAlgorithm::SHA256));
            QCOMPARE(window.findChild<QComboBox*>("cmbAlgorithm")->currentText(), QString("SHA-256"));
            QCOMPARE(window.ListPath(), folder.filePath("SHA256SUMS"));
            QCOMPARE(ReadAll(window.ListPath()),
                     QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  b.txt\n"));
            QComboBox* algorithm = window.findChild<QComboBox*>("cmbAlgorithm");
            const int blake2b = algorithm->findText("BLAKE2b");
            QVERIFY(blake2b >= 0);
            algorithm->setCurrentIndex(blake2b);
            emit algorithm->activated(blake2b);
            QTRY_VERIFY(window.Finished());
            QCOMPARE(window.ListPath(), folder.filePath("B2SUMS"));
            QCOMPARE(ReadAll(window.ListPath()),
                     QByteArray("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de"
                                "4533cc9518d38aa8dbf1925ab92386edd4009923  b.txt\n"));
            QVERIFY2(ReadAll(folder.filePath("SHA256SUMS")).endsWith("  b.txt\n"), "the first list stays");
        }
        QVERIFY(QFile::remove(folder.filePath("SHA256SUMS")));
        QVERIFY(QFile::remove(folder.filePath("B2SUMS")));
        Make(folder, "MD5SUMS", "old\n");
        for (int i = 0; i < 4; ++i) {
            QFile file(folder.filePath(QString("sparse-%1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.resize(qint64{256} << 20);
        }
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Yes);
        SumWindow window({folder.path()});
        window.show();
        QVERIFY2(window.Algorithm() == kMD5, "the list already there");
        QCOMPARE(window.ListPath(), folder.filePath("MD5SUMS"));
        // Another, while the first is digested: it is given up and that one made instead.
        QComboBox* algorithm = window.findChild<QComboBox*>("cmbAlgorithm");
        const int sha1 = algorithm->findText("SHA-1");
        algorithm->setCurrentIndex(sha1);
        emit algorithm->activated(sha1);
        QVERIFY(!window.Finished());
        QTRY_VERIFY_WITH_TIMEOUT(window.Finished(), 60000);
        QCOMPARE(window.ListPath(), folder.filePath("SHA1SUMS"));
        QVERIFY(ReadAll(folder.filePath("SHA1SUMS")).startsWith("a9993e364706816aba3e25717850c26c9cd0d89d  b.txt\n"));
        QVERIFY2(!ReadAll(folder.filePath("SHA1SUMS")).contains("MD5SUMS"), "no list of one lists another");
        QVERIFY2(ReadAll(folder.filePath("MD5SUMS")) == QByteArray("old\n"), "the list given up was not written");
        QVERIFY(answerer.seen.isEmpty());
    }

    // Files far larger than what is digested before the stop: the progress shows, Stop or Escape
    // ends it at once, and no list is written; Escape then closes the window.
    void stopOrEscapeWritesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop") << false;
        QTest::newRow("Escape") << true;
    }

    void stopOrEscapeWritesNothing() {
        QFETCH(bool, escape);
        SetLanguageSwitch(false);
        QTemporaryDir folder;
        for (int i = 0; i < 8; ++i) {
            QFile file(folder.filePath(QString("sparse-%1").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.resize(qint64{512} << 20);
        }
        SumWindow window({folder.path()}, kMD5);
        window.show();
        auto* progress = window.findChild<QProgressBar*>();
        QTRY_VERIFY(progress->value() > 0);
        QVERIFY(!window.findChild<QLabel*>("lblCurrent")->text().isEmpty());
        if (escape) {
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTest::keyClick(&window, Qt::Key_Escape);
        } else {
            QTest::mouseClick(window.findChild<QPushButton*>("btnStop"), Qt::LeftButton);
        }
        QVERIFY(window.Finished());
        QVERIFY2(Summary(window).startsWith("Stopped. "), qPrintable(Summary(window)));
        QVERIFY(!QFile::exists(window.ListPath()));
        // Once ended, Escape closes the window, as a dialog's does; it bears the program's icon.
        QVERIFY(!window.windowIcon().isNull());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(SumWindowTest)
#include "sum_window_test.moc"
