// SPDX-License-Identifier: MIT
// The right column: the memo digested at every change, line ends, and text beyond ISO 8859-1.
#include "window_test_fixture.h"

// Drives the memo by typed keys, pastes and SetText, then reads the digest, the compare field and
// the status back. The digest expected is that of the text with CR LF line ends and one byte per
// character up to U+00FF; a character beyond that brings up a box and empties the memo. Each test
// opens its own window, so no text carries over, but the clipboard belongs to the whole process
// and is set before each paste.
class TextDigestWorkflowTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    // Qt Test finds only slots known to the meta-object; the fixture has no Q_OBJECT, so its
    // set-up is called from a slot here, before any window opens.
    void initTestCase() { InitTestCase(); }

    void textDigestAtEveryChange() {
        auto w = Open({"/ENGLISH"});
        Type(w->txtTextMD5ValueCompare, "early");
        Type(w->txtText, "abc");
        QCOMPARE(w->txtTextMD5Value->Text(), kAbcDigest);
        QCOMPARE(w->txtTextMD5ValueCompare->Text(), QString());  // erased by the first change
        // The known digest is in capitals, so typing it in small letters also shows that the
        // comparison ignores case.
        Type(w->txtTextMD5ValueCompare, kAbcDigest.toLower());
        QCOMPARE(w->lblTextStatus->text(), QStringLiteral("OK!"));
        QCOMPARE(TextColor(w->lblTextStatus, QPalette::WindowText), QColor(0, 128, 0));
        QTest::keyClick(w->txtText, Qt::Key_Return);
        QCOMPARE(w->txtText->Text(), QStringLiteral("abc\r\n"));
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("abc\r\n"))));
        // The new line changed the text, so the earlier "OK!" must not stay beside a digest it was
        // not given for.
        QCOMPARE(w->lblTextStatus->text(), QString());
        w->txtText->SetText(QStringLiteral("\u00e9"));
        // One byte, E9, is digested; UTF-8 would give the two bytes C3 A9 and another digest.
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("\xe9"))));

        // Ctrl+A selects everything; deleting it empties the digest; F5 without modifiers digests the empty text.
        QTest::keyClick(w->txtText, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->txtText->textCursor().selectedText(), QStringLiteral("\u00e9"));
        QTest::keyClick(w->txtText, Qt::Key_Delete);
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        // The modified keys come before the plain F5: once the digest of the empty text shows,
        // they could no longer be seen to do nothing.
        QTest::keyClick(w->txtText, Qt::Key_F5, Qt::ShiftModifier);
        QTest::keyClick(w->txtText, Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        QTest::keyClick(w->txtText, Qt::Key_F5);
        QCOMPARE(w->txtTextMD5Value->Text(), kEmptyDigest);
        QCOMPARE(w->lblTextStatus->text(), QString());
    }

    void pastedLineEndsBecomeCrLf() {
        auto w = Open({"/ENGLISH"});
        // A lone LF gains a CR while the CR LF is not doubled: six characters go in, seven come
        // out.
        QApplication::clipboard()->setText("a\nb\r\nc");
        w->txtText->setFocus();
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\r\nb\r\nc"));
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("a\r\nb\r\nc"))));
    }

    void memoKeepsEveryCharacterItHolds() {
        auto w = Open({"/ENGLISH"});
        // Qt's toPlainText() turns U+00A0 into an ordinary space, which would change both the text
        // and its digest.
        QApplication::clipboard()->setText(QStringLiteral("a\u00a0b"));
        w->txtText->setFocus();
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\u00a0b"));
        QCOMPARE(w->txtTextMD5Value->Text(), QStringLiteral("7DD78A96E87DE46C10B2203E4DC0F773"));
        // Shift+Enter is a line break like Enter; a pasted CR alone too.
        QTest::keyClick(w->txtText, Qt::Key_Return, Qt::ShiftModifier);
        // The cursor stands after the Shift+Enter break, so the two keys give two CR LF pairs
        // before the pasted "c".
        QTest::keyClick(w->txtText, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("c\rd"));
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\u00a0b\r\n\r\nc\r\nd"));
    }

    void pastedSeparatorsAreBeyondLatin1_data() {
        QTest::addColumn<QString>("separator");
        // Qt's plain text conversion turns all three of these characters into line feeds, so a
        // check made only after it would take them for line ends.
        QTest::newRow("line separator") << QStringLiteral("\u2028");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
        QTest::newRow("noncharacter FDD0") << QStringLiteral("\ufdd0");
    }

    void pastedSeparatorsAreBeyondLatin1() {
        QFETCH(QString, separator);
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;
        // The answer is arranged before the paste, since the box comes up during it.
        answerer.Press(QMessageBox::Ok);
        QApplication::clipboard()->setText("a" + separator + "b");
        w->txtText->setFocus();
        w->txtText->paste();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, QStringLiteral("This program is only compatible with ANSI chars."));
        QCOMPARE(w->txtText->Text(), QString());
    }

    void textBeyondLatin1IsRefusedWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << "/ENGLISH" << "This program is only compatible with ANSI chars.";
        QTest::newRow("Swedish") << "/SWEDISH" << "Programmet är endast kompatibelt med ANSI-tecken.";
    }

    void textBeyondLatin1IsRefusedWhole() {
        QFETCH(QString, language);
        QFETCH(QString, message);
        auto w = Open({language});
        // Text that was acceptable stands in the memo first, so the refusal is seen to empty all
        // of it, not just drop the new character.
        Type(w->txtText, "abc");
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        // QTest::keyClicks narrows each character to Latin-1, so the euro sign needs a key event
        // made by hand.
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac"));
        QApplication::sendEvent(w->txtText, &euro);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, message);
        QCOMPARE(answerer.seen[0].caption, language == "/ENGLISH" ? QStringLiteral("Error") : QStringLiteral("Fel"));
        QCOMPARE(w->txtText->Text(), QString());
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        answerer.Press(QMessageBox::Ok);
        w->txtText->SetText(QStringLiteral("x\U0001F600"));
        // The emoji is two UTF-16 units, yet one box is added for it, not one per unit.
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(w->txtText->Text(), QString());
    }

    // Several mebibytes are digested in pieces: the result is the digest of the whole text, and a
    // character beyond ISO 8859-1 at the very end is still refused.
    void longMemoIsDigestedWhole() {
        QString text;
        for (int line = 0; text.size() < 3'000'000; ++line) {
            text += QStringLiteral("line %1 \u00e5\u00a0\u00ff").arg(line).repeated(1 + line % 7) + QStringLiteral("\r\n");
        }
        auto w = Open({"/ENGLISH"});
        w->txtText->SetText(text);
        // The text already has CR LF ends, so the length must match exactly, each line end
        // counting as two.
        QCOMPARE(w->txtText->TextLength(), text.size());
        QCOMPARE(w->txtTextMD5Value->Text(), WidenText(DigestToHex(StringDigest(NarrowText(text)))));

        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        // The refused character comes last, after millions that pass, and the digest of the
        // earlier text must go too.
        w->txtText->SetText(text + QStringLiteral("\u20ac"));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtText->Text(), QString());
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
    }
};

// Supplies the QApplication that widgets and the clipboard need, then runs the slots.
QTEST_MAIN(TextDigestWorkflowTest)
#include "text_digest_workflow_test.moc"
