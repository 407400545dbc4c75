// SPDX-License-Identifier: MIT
// The left column: choosing a file (Browse, a drop, the command line), the digest with its progress, errors and stops.
#include <QScopeGuard>
#include <QTreeView>

#include "cli/command_line.h"
#include "platform/os/user_locale.h"
#include "window_test_fixture.h"

// Drives the real window through the file side of its work. A test plans the answers to the boxes
// it expects, puts a name in txtFileName, starts the digest by a click, a key, a drop or the
// command line, and then reads what the window was left with: title, cursor, fields, focus and the
// boxes seen. Answers and progress hooks have to be in place before the digest starts, because
// btnCalculateClick comes back when the check is over and its box closed. A slot ending in _data
// fills the rows that QFETCH reads in the slot of the same name without it.
class FileDigestWorkflowTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    // QTest looks for a slot of this name and calls it once, before the first test, so the
    // fixture's shared preparation is hooked in here.
    void initTestCase() { InitTestCase(); }

    // Follows one successful digest from the first percentage to the focus afterwards, then
    // repeats it with a signature file present, since that file alone changes where the focus
    // goes.
    void calculateShowsProgressThenRestsWithTheCaretPlaced() {
        // A size that is no multiple of 4096, so that the last piece is a short one and the
        // percentages need rounding.
        const QByteArray content(10000, 'x');
        const QString path = MakeFile("ten-thousand", content);
        auto w = Open({"/ENGLISH"});
        ProgressWatcher progress(w.get());
        ModalAnswerer answerer;
        bool restingAtBox = false;
        // Runs while the box is up, which the checks after the click cannot look at: the window
        // must already be at rest behind the box, with its title, fields and cursor back, and not
        // first when the user has answered.
        answerer.onBox = [&](const SeenBox&) {
            restingAtBox = w->windowTitle() == "Zorv-MD5 " ZORV_VERSION && w->btnCalculate->isEnabled() &&
                           w->txtTextMD5ValueCompare->isEnabled() && QGuiApplication::overrideCursor() == nullptr;
        };
        answerer.Press(QMessageBox::Ok);
        // Something to be cleared: a comparison value left from an earlier file must not be judged
        // against the new digest.
        Type(w->txtMD5ValueCompare, "stale");
        w->txtFileName->SetText(path);
        w->btnCalculateClick();

        // 4096 of 10000 bytes are 40.96 %, told as 41; 8192 are 81.92 %, told as 82; the short
        // last piece of 1808 bytes makes 100. The closing 100 comes on top of that, hence five
        // percentages.
        QCOMPARE(progress.percents, (QList<qintptr>{0, 41, 82, 100, 100}));
        // The second 100 adds no caption of its own, so four captions with a percentage stand
        // against five reports, and the plain title follows as the fifth.
        QCOMPARE(progress.captions, (QStringList{"Zorv-MD5 " ZORV_VERSION " - 0 %...", "Zorv-MD5 " ZORV_VERSION " - 41 %...",
                                                 "Zorv-MD5 " ZORV_VERSION " - 82 %...", "Zorv-MD5 " ZORV_VERSION " - 100 %...",
                                                 "Zorv-MD5 " ZORV_VERSION}));
        QVERIFY(progress.busyEachTime);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        QVERIFY(restingAtBox);
        QCOMPARE(answerer.seen.size(), 1);
        // The time differs from run to run, so the pattern fixes the form: a point as decimal sign
        // and exactly two decimals. The anchors rule out text before or after it.
        QVERIFY(QRegularExpression("^Done! That took \\d+\\.\\d\\d second\\(s\\)\\.$").match(answerer.seen[0].text).hasMatch());
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(w->txtMD5Value->Text(), QString(DigestToHex(StringDigest(content))));
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString());
        QCOMPARE(w->lblStatus->text(), QString());
        // No signature file: F5 in the digest field would write one.
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        // Position 32 is behind the last of the 32 digits.
        QCOMPARE(w->txtMD5Value->cursorPosition(), 32);
        QVERIFY(!w->txtMD5Value->hasSelectedText());

        // With a signature file the focus goes where F5 loads it.
        MakeFile("ten-thousand.MD5", "x");
        // The box of the second digest needs an answer of its own.
        answerer.Press(QMessageBox::Ok);
        w->btnCalculateClick();
        QCOMPARE(w->focusWidget(), w->txtMD5ValueCompare);
        QCOMPARE(w->txtMD5ValueCompare->cursorPosition(), 0);
    }

    // Calls the handler directly, with no digest running. The second argument decides whether the
    // message counts: 50 with 1 leaves the title alone, while -3 with 0 is written out as it came,
    // neither clamped nor refused.
    void progressWithNonZeroLParamIsIgnored() {
        auto w = Open({"/SWEDISH"});
        w->WMDigestProgress(50, 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("MD5 " ZORV_VERSION));
        w->WMDigestProgress(-3, 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("MD5 " ZORV_VERSION " - -3 %..."));
    }

    // The rows come in two kinds. The first four are refused before a digest starts;
    // /proc/self/mem exists and can be opened, but reading it from offset 0 fails, since nothing
    // is mapped at address 0, and so it stands for a disk that fails.
    void inputErrors_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty, English") << "/ENGLISH" << "" << "Specify a file.";
        QTest::newRow("empty, Swedish") << "/SWEDISH" << "" << "Ange en fil.";
        // Blanks are not trimmed away: three spaces count as a name, one that no file has, and
        // give the message for a missing file instead of the one for an empty field.
        QTest::newRow("blanks") << "/ENGLISH" << "   " << "Specify an existing file.";
        QTest::newRow("folder, Swedish") << "/SWEDISH" << "/tmp" << "Ange en existerande fil.";
        QTest::newRow("read fails, English") << "/ENGLISH" << "/proc/self/mem"
                                             << "Cannot read file \"/proc/self/mem\". Input/output error";
        QTest::newRow("read fails, Swedish") << "/SWEDISH" << "/proc/self/mem"
                                             << "Kan inte läsa filen \"/proc/self/mem\". Input/output error";
    }

    // Beside the message, checks how much each kind of error may disturb: a refused name leaves
    // the digest shown before, a failed read has already cleared it.
    void inputErrors() {
        QFETCH(QString, language);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        // The rows expect the system's reason in English in the Swedish window too, so the locale
        // is settled before the window opens.
        qputenv("LC_ALL", "C");
        auto w = Open({language});
        // A digest from before, whose survival or loss tells at the end how far the click came.
        w->txtMD5Value->SetText(kAbcDigest);
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(fileName);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, message);
        QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
        // Back at rest.
        QCOMPARE(w->windowTitle(), platform::ApplicationTitle());
        QVERIFY(w->btnCalculate->isEnabled() && w->txtText->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // This name passed the checks, so the digest began and cleared the old value before the
        // read failed. The focus returns to the name, which is what the user has to change.
        if (fileName == "/proc/self/mem") {
            QCOMPARE(w->txtMD5Value->Text(), QString());
            QCOMPARE(w->focusWidget(), w->txtFileName);
        } else {
            QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);  // the checks came before anything changed
        }
    }

    // Just the start of the message differs between the languages; the path and the system's
    // reason are added in the test.
    void unopenableFileIsReported_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("English") << "/ENGLISH" << "Cannot open file \"";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte öppna filen \"";
    }

    // A file that is found but refuses to be opened. Mode 0 does not stop root, so for the length
    // of the click the thread takes on an ordinary user's identity for file access.
    void unopenableFileIsReported() {
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        QTemporaryDir open;  // a folder anyone may look into, holding a file nobody may read
        ::chmod(open.path().toLocal8Bit().constData(), 0755);
        // The unnamed QFile creates the file and closes it at the end of its statement, so an
        // empty file exists before its mode is taken down to 0.
        const QString path = open.filePath("closed.bin");
        QFile(path).open(QIODevice::WriteOnly);
        ::chmod(path.toLocal8Bit().constData(), 0);
        auto w = Open({language});
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        {
            ::setfsuid(65534);  // this thread now opens files as an ordinary user would
            // setfsuid counts for the calling thread and for threads it starts meanwhile, so the
            // digest's thread inherits it. The guard ends with this block: the checks below and
            // the removal of the folder run under the real user again, which getuid still gives,
            // as setfsuid does not alter it.
            const auto restore = qScopeGuard([] { ::setfsuid(::getuid()); });
            w->btnCalculateClick();
        }
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, prefix + path + "\". Permission denied");
        QCOMPARE(w->windowTitle(), platform::ApplicationTitle());
        QVERIFY(w->btnCalculate->isEnabled() && w->txtMD5ValueCompare->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->focusWidget(), w->txtFileName);
    }

    // The name passes the existence test and is then gone at the open. The user is to read the
    // same message as for a name that was missing from the start, not one about a file that cannot
    // be opened.
    void fileGoneBeforeTheOpenIsAMissingFile() {
        const QString path = MakeFile("vanishing", "data");
        auto w = Open({"/ENGLISH"});
        // The first progress message comes after the existence test and before the open.
        OnProgress remover(w.get(), [path](qintptr) { QFile::remove(path); });
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, QStringLiteral("Specify an existing file."));
        QVERIFY(w->btnBrowse->isEnabled());
        QCOMPARE(w->txtMD5Value->Text(), QString());
    }

    // %1 is the place of the path, which the test fills in once it has made the file.
    void fileThatShrinksWhileReadIsReported_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "/ENGLISH" << "Cannot read file \"%1\". The file changed while it was read.";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte läsa filen \"%1\". Filen ändrades medan den lästes.";
    }

    void fileThatShrinksWhileReadIsReported() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // A hundred pieces of 4096 bytes, one percent apiece, so that a report of exactly 50 is
        // sure to come. mid(1) drops the slash of the switch, which could not stand in a file
        // name.
        const QString path = MakeFile("shrinking-" + language.mid(1) + ".bin", QByteArray(100 * 4096, 'x'));
        auto w = Open({language});
        // At 50 percent, 204800 of the 409600 bytes are accounted for. Cutting the file to 4096
        // then takes away the part still to be read: the read meets the end too early without any
        // system error, which is why the message carries the program's own reason.
        OnProgress truncator(w.get(), [path](qintptr percent) {
            if (percent == 50) QVERIFY(::truncate(QFile::encodeName(path).constData(), 4096) == 0);
        });
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, expected.arg(path));
        // The digest of the bytes read until then must not be shown, as it belongs to no state the
        // file was ever in.
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->windowTitle(), platform::ApplicationTitle());
        QVERIFY(w->btnCalculate->isEnabled());
    }

    // Walks the comparison field through its states: equal, too short to judge, full length but
    // different, and text set by the program. The colours of the label and of the field are
    // checked along with the words.
    void comparisonOnTheFileSide() {
        auto w = Open({"/ENGLISH"});
        w->txtMD5Value->SetText(kAbcDigest);
        // Typed in lower case against a digest in upper case: the comparison disregards case.
        Type(w->txtMD5ValueCompare, kAbcDigest.toLower());
        QCOMPARE(w->lblStatus->text(), QStringLiteral("OK!"));
        QCOMPARE(TextColor(w->lblStatus, QPalette::WindowText), QColor(0, 128, 0));
        QCOMPARE(TextColor(w->txtMD5ValueCompare, QPalette::Text), QColor(0, 128, 0));
        // 31 digits are left. An unfinished value is neither right nor wrong, so the status
        // empties and the colour returns to black.
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_Backspace);
        QCOMPARE(w->lblStatus->text(), QString());
        QCOMPARE(TextColor(w->txtMD5ValueCompare, QPalette::Text), QColor(0, 0, 0));
        // Back at 32 digits, the last one now 0 in place of 2, so the verdict comes at once, and
        // it is N/A.
        QTest::keyClicks(w->txtMD5ValueCompare, "0");
        QCOMPARE(w->lblStatus->text(), QStringLiteral("N/A"));
        QCOMPARE(TextColor(w->lblStatus, QPalette::WindowText), QColor(128, 0, 0));
        // Typing stops at 32 characters; the program's own text is kept whole and gives no status.
        QTest::keyClicks(w->txtMD5ValueCompare, "123");
        QCOMPARE(w->txtMD5ValueCompare->Text().size(), 32);
        // 32 digits and a line end make 34 characters, as a signature file may hold them. The
        // limit of 32 applies to typing, and at a length other than 32 no verdict is given.
        w->txtMD5ValueCompare->SetText(kAbcDigest + "\r\n");
        QCOMPARE(w->txtMD5ValueCompare->Text().size(), 34);
        QCOMPARE(w->lblStatus->text(), QString());
    }

    // Opens the dialog twice: first with no file named and cancelled, then with one named and
    // chosen. The texts are read inside the dialog, because that is where the Swedish translations
    // and locale are in force.
    void browseChoosesOrChangesNothing() {
        const QString path = MakeFile("chosen.bin", "abc");
        MakeFile("disc.iso", "");
        auto w = Open({"/SWEDISH"});
        w->txtMD5Value->SetText(kAbcDigest);
        ModalAnswerer answerer;
        QStringList buttons;
        QString folder, lookIn;
        // Runs while btnBrowseClick is still waiting for the dialog, so what it finds is stored in
        // the locals and compared after the click has returned. reject is the user's Cancel.
        answerer.Then([&](QWidget* dialog) {
            for (auto* button : dialog->findChildren<QPushButton*>()) buttons << button->text();
            folder = static_cast<QFileDialog*>(dialog)->directory().path();
            lookIn = dialog->findChild<QLabel*>("lookInLabel")->text();
            static_cast<QDialog*>(dialog)->reject();
        });
        w->btnBrowseClick();
        // Cancelling leaves the digest where it was.
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        QCOMPARE(buttons, (QStringList{"&Öppna", "Avbryt"}));  // Qt's catalogue, and our Cancel
        QCOMPARE(folder, QDir::currentPath());  // no file named yet
        // Qt's texts that its Swedish catalogue lacks.
        QCOMPARE(lookIn, QStringLiteral("Leta i:"));
        QCOMPARE(QCoreApplication::translate("QFileSystemModel", "Computer"), QStringLiteral("Dator"));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                 QStringLiteral("Mapp"));
        QString title, chosen;
        bool swedishTypes = false, typesFit = false;
        answerer.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            title = dialog->windowTitle();
            folder = dialog->directory().path();
            chosen = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            swedishTypes = QLocale().language() == QLocale::Swedish;  // the file types' language
            // Once the folder is read, the type column holds "rå cd-skivavbild" whole.
            auto* files = dialog->findChild<QTreeView*>("treeView");
            // The dialog reads the folder in the background, so the row of disc.iso may be missing
            // at first and its type empty; the wait repeats the look until both are there. Column
            // 2 of the file model is the type, and the column must be wider than the text drawn in
            // the view's font.
            typesFit = QTest::qWaitFor([&] {
                const QModelIndexList disc = files->model()->match(files->model()->index(0, 0, files->rootIndex()),
                                                                   Qt::DisplayRole, "disc.iso", 1, Qt::MatchExactly);
                if (disc.isEmpty()) return false;
                const QString type = disc[0].siblingAtColumn(2).data().toString();
                return !type.isEmpty() && files->columnWidth(2) > files->fontMetrics().horizontalAdvance(type);
            });
            TypeIntoFileDialog(dialog, path);
        });
        // With the digest still standing from above, this gives both fields something to lose when
        // a file is chosen.
        Type(w->txtMD5ValueCompare, "x");
        w->txtFileName->SetText(path);
        w->btnBrowseClick();
        QCOMPARE(title, QStringLiteral("Bläddra..."));
        QCOMPARE(folder, folder_.path());  // where the named file lies, with it chosen
        QCOMPARE(chosen, QStringLiteral("chosen.bin"));
        QVERIFY(swedishTypes);
        QVERIFY(typesFit);
        // The Swedish locale is lent to the dialog alone: inside it was Swedish, afterwards the
        // program's default is back.
        QVERIFY(QLocale().language() != QLocale::Swedish);
        QCOMPARE(w->txtFileName->Text(), path);
        // The file chosen is the one already named, and the old values are cleared all the same.
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString());
        QCOMPARE(w->focusWidget(), w->btnCalculate);
    }

    // The name has no dot because a pattern of *.* would hide such a file from the dialog.
    void openDialogLetsEveryFileThrough() {
        MakeFile("no-dot-in-name", "x");
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;
        QStringList filters;
        QStringList buttons;
        answerer.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            filters = dialog->nameFilters();
            for (auto* button : dialog->findChildren<QPushButton*>()) buttons << button->text();
            dialog->setDirectory(folder_.path());
            TypeIntoFileDialog(dialog, "no-dot-in-name");
        });
        w->btnBrowseClick();
        // Qt takes the pattern from the last parentheses, here a lone *. The *.* before it is just
        // part of the text the user reads.
        QCOMPARE(filters, QStringList{"All files (*.*) (*)"});
        QCOMPARE(buttons, (QStringList{"&Open", "Cancel"}));  // English again after a Swedish window
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        QCOMPARE(w->txtFileName->Text(), folder_.filePath("no-dot-in-name"));
    }

    // Sends the window the two events a drag consists of, in their order: the entering drag must
    // be accepted, or a real drag would not lead to a drop. Name and focus end as they do after
    // Browse.
    void droppedFileIsTakenAsIfBrowsed() {
        const QString path = MakeFile("dropped file.iso", "abc");
        auto w = Open({"/ENGLISH"});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &drop);
        QCOMPARE(w->txtFileName->Text(), path);
        QCOMPARE(w->focusWidget(), w->btnCalculate);
    }

    // The command line as main() hands it down: one that asks for no mode is the window's, whose
    // first argument that names an existing file is digested; nothing else is refused or said.
    void commandLineDigestsTheFirstExistingFile_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("digested");  // empty: the window opens at rest
        // Three arguments have to be passed over before the first that counts, a missing name, a
        // switch and a folder; "second" exists too, but comes too late.
        QTest::newRow("missing, switch, folder, two files")
            << QStringList{"missing", "/english", ".", "first file with spaces.txt", "second"} << "first file with spaces.txt";
        QTest::newRow("an unknown short option first") << QStringList{"-x", "second"} << "second";
        QTest::newRow("an unknown long option first") << QStringList{"--foo", "second", "/english"} << "second";
        QTest::newRow("an unknown option after") << QStringList{"second", "-x"} << "second";
        QTest::newRow("a file named like Qt's option") << QStringList{"-reverse"} << "-reverse";
        QTest::newRow("a file named like -c") << QStringList{"-c.txt", "/ENGLISH"} << "-c.txt";
        QTest::newRow("md5sum's options for making sums") << QStringList{"--tag", "-t", "second"} << "second";
        // With a minus it is neither a switch nor an existing file, so the window opens at rest.
        QTest::newRow("a minus is no switch") << QStringList{"-SWEDISH"} << "";
        QTest::newRow("no file at all") << QStringList{"missing", "--foo", "."} << "";
    }

    void commandLineDigestsTheFirstExistingFile() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, digested);
        // The files are made for each row, so "-reverse" or "-c.txt" is there to be found when
        // named. As they share their content, it is the name field that tells which one was
        // digested, not the digest.
        for (const char* name : {"first file with spaces.txt", "second", "-reverse", "-c.txt"}) MakeFile(name, "abc");
        const QString before = QDir::currentPath();
        // The rows hold bare names, which are looked up in the current folder. The guard changes
        // back on any way out, a failed comparison included, since QCOMPARE returns from the test.
        QVERIFY(QDir::setCurrent(folder_.path()));
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        const CommandLine commandLine = ParseCommandLine(arguments, platform::LocaleIdentifier());
        QCOMPARE(commandLine.task, CommandLine::Task::Window);
        ModalAnswerer answerer;  // a box where none is planned fails the test
        if (!digested.isEmpty()) answerer.Press(QMessageBox::Ok);
        auto w = Open(commandLine.operands);
        if (digested.isEmpty()) {
            QCOMPARE(w->txtFileName->Text(), QString());
            QVERIFY(w->Resting());
            return;
        }
        // The digest starts from the event loop after the window is shown, so its box has to be
        // waited for.
        QTRY_COMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(w->txtFileName->Text(), digested);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        // The title has the longer name in English and the shorter one in Swedish, so it is
        // compared where the parsed command line settles on not Swedish.
        if (commandLine.swedish == false) QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
    }

    // Dolphin hands a name it cannot decode over as U+FFFD: a name of no file gets the box of a
    // missing file, not an empty window.
    void commandLineNameOfNoFileIsTold() {
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        const QString named = folder_.filePath(QStringLiteral("caf\uFFFD.bin"));
        // The box comes before the window is ever active: Open would wait for that in vain.
        const QStringList arguments{"/english", named, folder_.path()};
        // The language is set before the window is built, as the message expected below is the
        // English one.
        SetLanguageSwitch(LanguageSwitchOf(arguments));
        auto w = std::make_unique<TfrmMainTestAccess>(arguments);
        w->show();
        QTRY_COMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Error"));
        QCOMPARE(answerer.seen[0].text, QStringLiteral("Specify an existing file."));
        QCOMPARE(w->txtFileName->Text(), named);
        QCOMPARE(w->txtMD5Value->Text(), QString());
    }

    void commandLineSwitchesAreNeverFiles() {
        // A switch is an absolute path: a real file of that name lies in the root folder.
        const QString named = QStringLiteral("/EnGlIsH");
        // A file that was there before must be neither overwritten here nor removed by the guard
        // below, which is set up once the test has made its own.
        if (QFile::exists(named)) QSKIP("/EnGlIsH exists already");
        QFile file(named);
        if (!file.open(QIODevice::WriteOnly)) QSKIP("the root folder is not writable here");
        file.write("x");
        file.close();
        const auto remove = qScopeGuard([named] { QFile::remove(named); });
        ModalAnswerer answerer;  // a digest's box would be unplanned
        // The switch is known in any mixture of cases, and it wins over the file: the title is
        // English and the name field stays empty.
        auto w = Open({named});
        QCOMPARE(w->txtFileName->Text(), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        QCOMPARE(answerer.seen.size(), 0);
    }

    // Names that are not UTF-8 (a Latin-1 "å" is the lone byte E5) reach the file, its signature
    // file and the field whole, from the command line and from a drop, whatever the locale.
    void undecodableNamesAreKeptWhole_data() {
        QTest::addColumn<QByteArray>("name");
        // The literal is split after E5 because a hex escape runs on through every hex digit, and
        // the d of "d.bin" would become part of it.
        QTest::newRow("E5") << QByteArray("r\xE5" "d.bin");
        QTest::newRow("FF FE") << QByteArray("\xFF\xFE.bin");
    }

    // Takes one such name through the command line, the digest, the signature file, the drawing of
    // the field and a drop. The test itself handles the name as bytes and uses the system's calls,
    // so that no conversion to text can spoil what it checks.
    void undecodableNamesAreKeptWhole() {
        QFETCH(QByteArray, name);
        const QByteArray path = QFile::encodeName(folder_.path()) + '/' + name;
        {
            const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(descriptor >= 0);
            QCOMPARE(::write(descriptor, "abc", 3), 3);
            ::close(descriptor);
        }
        const auto removeAll = qScopeGuard([path] {
            ::unlink(path.constData());
            ::unlink((path + ".MD5").constData());
        });
        char program[] = "zorv-md5";
        char english[] = "/ENGLISH";
        QByteArray argument = path;
        // Laid out as main() receives it: writable strings, the program's name first, a null
        // pointer last, which the count of 3 leaves out.
        char* argv[] = {program, english, argument.data(), nullptr};

        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        auto w = Open(platform::ArgumentsAsGiven(3, argv));
        QTRY_COMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        const QString shown = w->txtFileName->Text();

        // F5 writes NAME.MD5 beside the very file.
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QFile signature;
        // Opened by its bytes and handed over as a descriptor; AutoCloseHandle makes the QFile
        // close it.
        QVERIFY(signature.open(::open((path + ".MD5").constData(), O_RDONLY), QIODevice::ReadOnly,
                               QFileDevice::AutoCloseHandle));
        QCOMPARE(signature.readAll(), kAbcDigest.toLatin1());

        // Each undecodable byte shows as a visible stand-in, the replacement character.
        QString standIn = shown;
        // The field's text holds each byte it could not decode as a lone low surrogate. Putting
        // U+FFFD in those places gives the text whose picture the field must match.
        for (QChar& c : standIn) {
            if (c.isLowSurrogate()) c = QChar(0xFFFD);
        }
        // Makes sure that a surrogate was there at all; otherwise the pictures compared next would
        // be of the same text.
        QVERIFY(standIn != shown);
        const QImage asShown = w->txtFileName->grab().toImage();
        w->txtFileName->SetText(standIn);
        QCOMPARE(w->txtFileName->grab().toImage(), asShown);
        // The opposite check: with the surrogates left out the picture must change, or the bytes
        // would have been drawn as nothing.
        QString without = shown;
        without.removeIf([](QChar c) { return c.isLowSurrogate(); });
        w->txtFileName->SetText(without);
        QVERIFY(w->txtFileName->grab().toImage() != asShown);

        // A drop from a file manager carries the bytes percent-encoded.
        QMimeData data;
        // The slashes are exempted so that the path keeps its parts; the byte E5 travels as %E5.
        data.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &drop);
        // The field held the shortened name just before, so the drop has brought back the very
        // text the command line gave.
        QCOMPARE(w->txtFileName->Text(), shown);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen.last().caption, QStringLiteral("Information"));
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
    }

    // 4 MiB leave most of the file still to be read when the window is closed at 1 percent. The
    // click must return with the window hidden, the cursor restored and no digest or box.
    void closingDuringADigestStopsAtOnce() {
        const QString path = MakeFile("large", QByteArray(4 << 20, 'z'));
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;  // any box would be unplanned
        QuitAtProgress quit(w.get(), 1);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        w.reset();  // waits for the digest's thread, which ends at its next step
        QCOMPARE(answerer.seen.size(), 0);
    }

    // Escape stops the digest and the window goes on: at rest, no box, no digest, the title back.
    void escapeStopsADigest() {
        const QString path = MakeFile("stopped.iso", QByteArray(4 << 20, 'z'));
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;  // any box would be unplanned
        ProgressWatcher progress(w.get());
        // Kept in a pointer so that it can be taken away before the second digest, which passes 3
        // percent as well and would be stopped there again.
        auto escape = std::make_unique<OnProgress>(w.get(), [&](qintptr percent) {
            if (percent == 3) QTest::keyClick(w.get(), Qt::Key_Escape);
        });
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        escape.reset();
        // No percentage arrives after the key, even if the digest's thread had got further by
        // then.
        QCOMPARE(progress.percents.last(), 3);
        QVERIFY(w->isVisible());
        QCOMPARE(answerer.seen.size(), 0);
        QCOMPARE(w->txtMD5Value->Text(), QString());
        // The empty field says why, greyed, until the next digest.
        QCOMPARE(w->txtMD5Value->placeholderText(), QStringLiteral("Stopped with Escape: no digest."));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));
        QVERIFY(w->btnCalculate->isEnabled() && w->txtText->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w->focusWidget(), w->txtFileName);
        QVERIFY(!QFile::exists(path + ".MD5"));

        // Escape at rest does nothing, and the next digest runs to its end.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        answerer.Press(QMessageBox::Ok);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtMD5Value->Text().size(), 32);
        QCOMPARE(w->txtMD5Value->placeholderText(), QString());
    }

    // Alt+C presses Calculate and clicks it 100 ms later: Escape in between stops that digest.
    void escapeRightAfterAltCStopsThatDigest() {
        const QString path = MakeFile("quick.iso", "abc");
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;  // any box would be unplanned
        w->txtFileName->SetText(path);
        QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
        // Shows that the key falls into the gap: the button is down, but no digest runs yet that
        // Escape could stop.
        QVERIFY(w->btnCalculate->isDown());  // pressed, its click still to come
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QTRY_VERIFY(!w->btnCalculate->isDown());  // the click has come
        // The click came from the event loop, not from a call in this test, so the end has to be
        // awaited before the absence of a box means anything.
        w->WaitForRest();
        QCOMPARE(answerer.seen.size(), 0);
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 " ZORV_VERSION));

        // The next Alt+C, without Escape, digests.
        answerer.Press(QMessageBox::Ok);
        // The earlier Escape is used up with the digest it stopped.
        QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!w->btnCalculate->isDown());
        w->WaitForRest();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
    }

    // The command line's digest starts from the event loop, with the window shown and answering.
    void closingDuringTheCommandLineDigestStopsAtOnce() {
        const QString path = MakeFile("large from the command line", QByteArray(4 << 20, 'z'));
        ModalAnswerer answerer;
        // No switch is given, and one set by an earlier test must not linger.
        SetLanguageSwitch(std::nullopt);
        // Built directly, so that the test can look at the window between its construction and
        // show().
        TfrmMainTestAccess window({path});
        QVERIFY(window.Resting());  // nothing runs inside the constructor
        // In place before the window is shown, so that the digest cannot pass 1 percent unnoticed.
        QuitAtProgress quit(&window, 1);
        window.show();
        QTRY_VERIFY(!window.isVisible());
        window.WaitForRest();
        QCOMPARE(window.txtMD5Value->Text(), QString());
        QCOMPARE(answerer.seen.size(), 0);
    }
};

QTEST_MAIN(FileDigestWorkflowTest)
#include "file_digest_workflow_test.moc"
