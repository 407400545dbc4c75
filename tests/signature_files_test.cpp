// SPDX-License-Identifier: MIT
// F5 in the left column: NAME.MD5 saved beside the file and loaded back, and the files that must be left alone.
#include "window_test_fixture.h"

// Drives the main window with F5 in the digest and compare fields, then checks the file on disk,
// the fields and the boxes shown. Each test makes files in the fixture's folder, has the window
// calculate a digest and works on NAME.MD5 beside the file. An answer must be queued in
// ModalAnswerer before the click or key that opens its box, in the order the boxes come.
class SignatureFilesTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }

    void signatureSavedAndLoaded() {
        const QString file = MakeFile("empty.iso", {});
        const QString signature = file + ".MD5";
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;

        // Before any digest the field is empty: F5 does nothing.
        w->txtFileName->SetText(file);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QVERIFY(!QFile::exists(signature));

        // Calculating ends in a box of its own, which takes this answer. The save that follows has
        // none planned, as there is no file to overwrite.
        answerer.Press(QMessageBox::Ok);
        w->btnCalculateClick();
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        // F5 is pressed with Shift, Control and Alt in turn through this test; a modifier must not
        // stop it.
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5, Qt::ShiftModifier);
        QFile saved(signature);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kEmptyDigest.toLatin1());
        saved.close();

        // Existing: No keeps it, Yes replaces it whole.
        QFile::remove(signature);
        // 40 characters against a digest's 32, so writing over the old bytes without cutting the
        // file would leave 8 of them behind.
        MakeFile("empty.iso.MD5", "old content that is longer than a digest");
        answerer.Press(QMessageBox::No);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QCOMPARE(answerer.seen.last().text,
                 QStringLiteral("The signature file does already exist. Are you sure you want to overwrite it?"));
        QCOMPARE(answerer.seen.last().caption, QStringLiteral("Confirm"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("old content that is longer than a digest"));
        saved.close();
        answerer.Press(QMessageBox::Yes);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5, Qt::ControlModifier);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kEmptyDigest.toLatin1());
        saved.close();

        // Loading: lowercase matches; a line end keeps it neutral; an empty file empties the field.
        const struct {
            // Lowercase digits compare equal. With the line end the text is 34 characters, no full
            // digest, so the status stays empty; 32 letters f have the right length but differ,
            // giving N/A.
            QByteArray content;
            QString status;
        } loads[] = {{kEmptyDigest.toLower().toLatin1(), "OK!"},
                     {kEmptyDigest.toLatin1() + "\r\n", ""},
                     {QByteArray(32, 'f'), "N/A"},
                     {{}, ""}};
        for (const auto& load : loads) {
            QFile::remove(signature);
            MakeFile("empty.iso.MD5", load.content);
            QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_F5, Qt::AltModifier);
            // The content reaches the field unchanged, line end included.
            QCOMPARE(w->txtMD5ValueCompare->Text(), QString::fromLatin1(load.content));
            QCOMPARE(w->lblStatus->text(), load.status);
            QCOMPARE(w->focusWidget(), w->txtMD5ValueCompare);
            // The cursor ends after the last character: 34 for the content with a line end, 0 for
            // the empty file.
            QCOMPARE(w->txtMD5ValueCompare->cursorPosition(), load.content.size());
        }
        QFile::remove(signature);
        answerer.Press(QMessageBox::Ok);
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_F5);
        QCOMPARE(answerer.seen.last().text, QStringLiteral("There are no signature file to read."));
        QCOMPARE(answerer.seen.last().caption, QStringLiteral("Error"));
    }

    // Digests data.bin through the window; the signature beside it is then F5's to write.
    std::unique_ptr<TfrmMainTestAccess> DigestedWindow(const QString& language, const QString& file) {
        // Qt Test runs only slots without parameters that return void, so this helper is not taken
        // for a test although it stands among them.
        auto w = Open({language});
        ModalAnswerer answerer;
        // This answerer lives only for the calculation's box, so a caller's own `seen` starts with
        // the boxes that F5 opens.
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(file);
        w->btnCalculateClick();
        return w;
    }

    void signatureLinkIsReplacedNeverItsTarget() {
        const QString file = MakeFile("linked.bin", "abc");
        const QString target = MakeFile("elsewhere.txt", "precious");
        QFile::link(target, file + ".MD5");
        auto w = DigestedWindow("/ENGLISH", file);
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Yes);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Confirm"));
        // Saving must put a regular file where the link was; writing through the link would have
        // changed the target instead.
        QVERIFY(!QFileInfo(file + ".MD5").isSymLink());
        QCOMPARE(ReadAll(file + ".MD5"), QByteArray(kAbcDigest.toLatin1()));
        QCOMPARE(ReadAll(target), QByteArray("precious"));
    }

    void signatureThatMayNotBeReplacedKeepsItsContent_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "read-only" << "Permission denied";
        QTest::newRow("FIFO") << "fifo" << "It is not a regular file.";
        // No reason is given because this save succeeds.
        QTest::newRow("link to a FIFO") << "link to fifo" << "";
    }

    void signatureThatMayNotBeReplacedKeepsItsContent() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = MakeFile("guarded.bin", "abc");
        const QString signature = file + ".MD5";
        // Used only in the link row, as the link's target; in the plain FIFO row the signature
        // path is itself the FIFO.
        const QString fifo = folder_.filePath("pipe");
        QFile::remove(signature);
        if (kind == "read-only") {
            MakeFile("guarded.bin.MD5", "OLD");
            ::chmod(signature.toLocal8Bit().constData(), 0444);  // root too must keep it
        } else {
            ::mkfifo((kind == "fifo" ? signature : fifo).toLocal8Bit().constData(), 0644);
            if (kind == "link to fifo") QFile::link(fifo, signature);
        }
        // Runs on every way out, including a failed QCOMPARE and the early return below. The rows
        // share these paths, so leftovers would spoil the next one.
        const auto cleanUp = qScopeGuard([&] { QFile::remove(signature); QFile::remove(fifo); });
        auto w = DigestedWindow("/ENGLISH", file);
        ModalAnswerer answerer;
        if (kind != "fifo") answerer.Press(QMessageBox::Yes);  // a special file is not asked about
        // Read-only file: Yes to overwriting, then Ok to the error. FIFO: only the error. Link to
        // a FIFO: only the question, as the save works.
        if (kind != "link to fifo") answerer.Press(QMessageBox::Ok);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        if (kind == "link to fifo") {
            // Only the link is replaced; the FIFO it named is untouched.
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen[0].caption, QStringLiteral("Confirm"));
            QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
            QCOMPARE(ReadAll(signature), QByteArray(kAbcDigest.toLatin1()));
            return;
        }
        QCOMPARE(answerer.seen.last().text, "The signature file could not be saved. " + reason);
        if (kind == "read-only") QCOMPARE(ReadAll(signature), QByteArray("OLD"));
        // Only the kind is checked: opening a FIFO to read it would wait for a writer.
        if (kind == "fifo") QVERIFY(!QFileInfo(signature).isFile());
    }

    void largeSignatureFileIsReadOnlyInPart() {
        const QString file = MakeFile("large.bin", "abc");
        // The file holds 1,048,576 bytes, of which only the first 65,536 may reach the field.
        MakeFile("large.bin.MD5", QByteArray(1 << 20, 'F'));
        auto w = DigestedWindow("/ENGLISH", file);
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_F5);
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString(64 * 1024, 'F'));
    }

    void signatureThatCannotBeSavedIsReported() {
        const QString file = MakeFile("data.bin", "abc");
        // A folder cannot be overwritten by a file, and no question is asked first: the
        // calculation's box is followed directly by the error.
        QDir(folder_.path()).mkdir("data.bin.MD5");  // a folder in the signature's place
        auto w = Open({"/SWEDISH"});
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(file);
        w->btnCalculateClick();
        answerer.Press(QMessageBox::Ok);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QCOMPARE(answerer.seen.size(), 2);
        QVERIFY(answerer.seen[1].text.startsWith(QStringLiteral("Signatur-filen kunde inte sparas. ")));
        // Longer than the sentence itself, so some reason must follow; its wording is left open.
        QVERIFY(answerer.seen[1].text.size() > QStringLiteral("Signatur-filen kunde inte sparas. ").size());
        QVERIFY(QFileInfo(file + ".MD5").isDir());
    }
};

// Supplies main, which creates the application and runs the slots. As the Q_OBJECT class is
// declared in a source file, its moc output has to be included after it.
QTEST_MAIN(SignatureFilesTest)
#include "signature_files_test.moc"
