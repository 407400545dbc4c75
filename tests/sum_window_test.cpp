// SPDX-License-Identifier: MIT
// The window that makes a checksum list: the list written beside the files, the question before
// an old list is replaced (asked before any file is read), every file a row as it is done,
// unreadable files shown and left out, the window's size kept, Stop, both languages.
#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/sum_window.h"
#include "modal_answerer.h"
#include "text/language.h"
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
    static QTableView* Files(SumWindow& window) { return window.findChild<QTableView*>("lstFiles"); }
    // The rows as the table shows them: name, status.
    static QStringList Rows(SumWindow& window) {
        QStringList rows;
        const QAbstractItemModel* model = Files(window)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows << model->index(row, 0).data().toString() + " | " + model->index(row, 1).data().toString();
        }
        return rows;
    }

    // What was opened or read in a folder (its own listing too) since the last look.
    struct FolderWatch {
        int descriptor;
        explicit FolderWatch(const QString& folder) : descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
            ::inotify_add_watch(descriptor, folder.toUtf8().constData(), IN_OPEN | IN_ACCESS);
        }
        ~FolderWatch() { ::close(descriptor); }
        QStringList Seen() const {
            QStringList seen;
            alignas(inotify_event) char buffer[4096];
            for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
                for (char* at = buffer; at < buffer + got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    seen << (event->len > 0 ? QString::fromUtf8(event->name) : QString("(the folder)"));
                    at += sizeof(inotify_event) + event->len;
                }
            }
            return seen;
        }
    };

private slots:
    void initTestCase() { UsePrivateHome(); }

    // A folder: every file under it, names relative to it, unreadable ones shown in maroon and
    // left out, a FIFO skipped, and never the list itself.
    void folderListedWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("kept");
        QTest::newRow("English") << "/ENGLISH" << "Cannot be read: No such file or directory" << "OK" << "Skipped: not a regular file"
                                 << "3 file(s) listed in %1, 1 could not be read; "
                                 << "%1 is there already and was kept; no file was digested.";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte läsas: No such file or directory" << "OK" << "Hoppas över: ingen vanlig fil"
                                 << "3 fil(er) i %1, 1 kunde inte läsas; "
                                 << "%1 finns redan och behölls; ingen fil beräknades.";
    }

    void folderListedWhole() {
        QFETCH(QString, language);
        QFETCH(QString, unreadable);
        QFETCH(QString, ok);
        QFETCH(QString, skipped);
        QFETCH(QString, totals);
        QFETCH(QString, kept);
        SetLanguageSwitch(LanguageSwitchOf({language}));
        // A name that makes every summary, which names the list, wider than the window.
        QTemporaryDir folder(QDir::tempPath() + "/a folder whose name is long enough to pass the width of the window-XXXXXX");
        Make(folder, "b.txt", "abc");
        Make(folder, "a b.txt", "");
        Make(folder, "sub/c.bin", "message digest");
        QVERIFY(::symlink("nowhere", folder.filePath("dangling").toUtf8().constData()) == 0);
        QVERIFY(::mkfifo(folder.filePath("fifo").toUtf8().constData(), 0600) == 0);
        SumWindow window({folder.path()}, kMD5);
        window.show();
        const QSize size = window.size();
        QTRY_VERIFY(window.Finished());
        QCoreApplication::processEvents();  // the layout's look at the summary it ended with
        QCOMPARE(window.size(), size);      // kept, whatever the summary's length
        QCOMPARE(window.ListPath(), folder.filePath("MD5SUMS"));
        QCOMPARE(ReadAll(window.ListPath()), QByteArray("d41d8cd98f00b204e9800998ecf8427e  a b.txt\n"
                                                        "900150983cd24fb0d6963f7d28e17f72  b.txt\n"
                                                        "f96b697d7cb7938d525a2f31aaf161d0  sub/c.bin\n"));
        // Every file a row, in the list's order, the unreadable one in maroon; the failures alone
        // on demand, the first of them selected and told in full below.
        QCOMPARE(Rows(window), QStringList({"a b.txt | " + ok, "b.txt | " + ok, "dangling | " + unreadable, "fifo | " + skipped,
                                            "sub/c.bin | " + ok}));
        QCOMPARE(Files(window)->model()->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
        QCOMPARE(Files(window)->currentIndex().row(), 2);
        QCOMPARE(window.findChild<QLabel*>("lblDetail")->text(), "dangling\n" + unreadable);
        window.findChild<QCheckBox*>("chkFailuresOnly")->click();
        QCOMPARE(Rows(window), QStringList({"dangling | " + unreadable, "fifo | " + skipped}));
        QCOMPARE(Files(window)->currentIndex().row(), 0);
        QVERIFY2(Summary(window).startsWith(totals.arg(window.ListPath())), qPrintable(Summary(window)));

        // Made again: the old list is asked about before any file is read; on No it is kept and
        // nothing is done, on Yes it is replaced; it is never listed.
        Make(folder, "b.txt", "abd");
        const QByteArray old = ReadAll(window.ListPath());
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            FolderWatch watch(folder.path());
            QStringList readBeforeAnswer;
            ModalAnswerer answerer;
            answerer.onBox = [&](const SeenBox&) { readBeforeAnswer = watch.Seen(); };
            answerer.Press(answer);
            SumWindow again({folder.path()}, kMD5);
            again.show();
            QTRY_VERIFY(again.Finished());
            QCOMPARE(answerer.seen.size(), 1);
            QVERIFY(answerer.seen[0].text.contains(window.ListPath()));
            QVERIFY2(readBeforeAnswer.isEmpty(), qPrintable(readBeforeAnswer.join(", ")));
            const QStringList readAfter = watch.Seen();
            if (answer == QMessageBox::No) {
                QVERIFY2(readAfter.isEmpty(), qPrintable(readAfter.join(", ")));
                QCOMPARE(ReadAll(window.ListPath()), old);
                QCOMPARE(Summary(again), kept.arg(window.ListPath()));
                QCOMPARE(Rows(again), QStringList());
            } else {
                QVERIFY2(readAfter.contains("b.txt"), qPrintable(readAfter.join(", ")));  // the watch sees reads
                QVERIFY(ReadAll(window.ListPath()).contains("4911e516e5aa21d327512e0c8b197616  b.txt"));
                QVERIFY2(Summary(again).startsWith(totals.arg(window.ListPath())), qPrintable(Summary(again)));
            }
            QVERIFY(!ReadAll(window.ListPath()).contains("MD5SUMS"));
            QCoreApplication::processEvents();
            QCOMPARE(again.size(), size);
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

    // Files far larger than what is digested before the stop: the progress and the files done
    // show, Stop or Escape ends it at once, and no list is written; Escape then closes the window.
    // The algorithm: SHA-256 for a new list, the one of a list already there to make it again,
    // the list named after it. Another chosen makes its list in a window of its own in this
    // one's place, at the end or while the work goes on; the list written stays, and no list of
    // the window lists another.
    void algorithmChosen() {
        SetLanguageSwitch(false);
        QTemporaryDir folder;
        Make(folder, "b.txt", "abc");
        const auto chooseIn = [](SumWindow& window, const QString& shown) {
            QComboBox* algorithm = window.findChild<QComboBox*>("cmbAlgorithm");
            const int index = algorithm->findText(shown);
            QVERIFY(index >= 0);
            algorithm->setCurrentIndex(index);
            emit algorithm->activated(index);
        };
        const auto another = [](const SumWindow& than) -> SumWindow* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<SumWindow*>(widget);
                if (window && window != &than && window->isVisible()) return window;
            }
            return nullptr;
        };
        {
            SumWindow window({folder.path()});
            window.show();
            QTRY_VERIFY(window.Finished());
            QVERIFY(window.Algorithm() == DefaultKind(DigestAlgorithm::SHA256));
            QCOMPARE(window.findChild<QComboBox*>("cmbAlgorithm")->currentText(), QString("SHA-256"));
            QCOMPARE(window.ListPath(), folder.filePath("SHA256SUMS"));
            QCOMPARE(ReadAll(window.ListPath()), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  b.txt\n"));
            chooseIn(window, "BLAKE2b");
            QVERIFY(!window.isVisible());
            SumWindow* made = another(window);
            QVERIFY(made != nullptr);
            QTRY_VERIFY(made->Finished());
            QCOMPARE(made->ListPath(), folder.filePath("B2SUMS"));
            QCOMPARE(ReadAll(made->ListPath()), QByteArray("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5"
                                                           "392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923  b.txt\n"));
            QVERIFY2(ReadAll(folder.filePath("SHA256SUMS")).endsWith("  b.txt\n"), "the first list stays");
            made->close();
        }
        QVERIFY(QFile::remove(folder.filePath("SHA256SUMS")) && QFile::remove(folder.filePath("B2SUMS")));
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
        QTRY_COMPARE(answerer.seen.size(), 1);
        chooseIn(window, "SHA-1");
        QVERIFY(!window.isVisible());
        SumWindow* made = another(window);
        QVERIFY(made != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(made->Finished(), 60000);
        QCOMPARE(made->ListPath(), folder.filePath("SHA1SUMS"));
        QVERIFY(ReadAll(made->ListPath()).startsWith("a9993e364706816aba3e25717850c26c9cd0d89d  b.txt\n"));
        QVERIFY2(!ReadAll(made->ListPath()).contains("MD5SUMS"), "no list of the window lists another");
        QVERIFY2(ReadAll(folder.filePath("MD5SUMS")) == QByteArray("old\n"), "the work given up wrote nothing");
        QCOMPARE(answerer.seen.size(), 1);
        made->close();
    }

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
        Make(folder, "a small one", "a");
        SumWindow window({folder.path()}, kMD5);
        window.show();
        auto* progress = window.findChild<QProgressBar*>();
        QTRY_VERIFY(progress->value() > 0);
        // A file is a row once it is done, while the others are still read.
        QTRY_COMPARE(Rows(window).value(0), QString("a small one | OK"));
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
