// SPDX-License-Identifier: MIT
// The window itself: captions in both languages, layout, colours, message boxes and the behaviour of its fields.
#include <QAccessible>
#include <QMenu>

#include <memory>

#include "gui/message_boxes.h"
#include "gui/status_color.h"

#include "window_test_fixture.h"

// Exercises the real main window through Qt Test: a test opens it with a language switch, drives
// it with text, keys or palettes, and compares captions, geometry, colours and focus with what is
// expected. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once
// per row, with QFETCH reading the columns by name. The application palette, the clipboard and the
// message box language are shared by the whole process, so tests that change the palette put the
// default back through a scope guard. The tests of message boxes queue their answers before a box
// opens.
class MainWindowTest : public WindowTestFixture {
    Q_OBJECT

private slots:
    // Qt Test looks this slot up by its exact name and runs it once before the test slots; the
    // work itself is in the fixture.
    void initTestCase() { InitTestCase(); }

    // The captions column is positional: its 17 strings stand in the order in which
    // captionsInBothLanguages reads the window, so a string added or moved here must be added or
    // moved there as well.
    void captionsInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("Swedish") << "/SWEDISH"
                                 << QStringList{"MD5 " ZORV_VERSION, "&Arkiv", "&Lägg till/uppdatera integrering med filhanterarna",
                                                "&Ta bort integrering med filhanterarna", "&Avsluta!", "&Hjälp", "&Om...",
                                                "Filnamn:", "Bläddra...", "MD5-värde:", "MD5-värde för kontroll:",
                                                "&Beräkna!", "Text:", "MD5-värde:", "MD5-värde för kontroll:",
                                                "Bläddra...", "Alla filer (*.*) (*)"};
        // The switch is in lower case here and in upper case in the other tables, so this row also
        // expects the lower-case spelling to give the English window.
        QTest::newRow("English") << "/english"
                                 << QStringList{"Zorv-MD5 " ZORV_VERSION, "&File", "&Add/update integration with the file managers",
                                                "&Remove integration with the file managers", "&Quit!", "&Help", "&About...",
                                                "Filename:", "Browse...", "MD5 Value:", "MD5 Value Compare:",
                                                "&Calculate!", "Text:", "MD5 Value:", "MD5 Value Compare:",
                                                "Browse...", "All files (*.*) (*)"};
    }

    void captionsInBothLanguages() {
        QFETCH(QString, language);
        QFETCH(QStringList, captions);
        auto w = Open({language});
        // Gathered into one list so that a single comparison covers every caption and a failure
        // reports the index of the first one that differs.
        const QStringList shown{w->windowTitle(), w->mnuMainFile->title(), w->mnuMainFileAddUpdateIntegration->text(),
                                w->mnuMainFileRemoveIntegration->text(), w->mnuMainFileQuit->text(),
                                w->mnuMainHelp->title(), w->mnuMainHelpAbout->text(), w->lblFileName->text(),
                                w->btnBrowse->text(), w->lblMD5Value->text(), w->lblMD5ValueCompare->text(),
                                w->btnCalculate->text(), w->lblText->text(), w->lblTextMD5Value->text(),
                                w->lblTextMD5ValueCompare->text(), w->odOpenDialogTitle, w->odOpenDialogFilter};
        QCOMPARE(shown, captions);
        // The window title and the title the platform layer reports must be the same string, and
        // it differs by language: "Zorv-MD5 " before the version in English, "MD5 " in Swedish.
        QCOMPARE(platform::ApplicationTitle(), captions.first());
        QVERIFY(w->mnuMainFileBreak1->isSeparator());
    }

    // Qt's own words in the fields' menus come from Qt's catalogue, in the program's language.
    void fieldMenusInTheProgramsLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("pasteAndSelectAll");
        QTest::newRow("Swedish") << "/SWEDISH" << QStringList{"Klistra &in", "Markera alla"};
        QTest::newRow("English") << "/ENGLISH" << QStringList{"&Paste", "Select All"};
    }

    void fieldMenusInTheProgramsLanguage() {
        QFETCH(QString, language);
        QFETCH(QStringList, pasteAndSelectAll);
        auto w = Open({language});
        // createStandardContextMenu leaves the new menu to its caller, hence the unique_ptr. Being
        // declared after the window, the menus are also destroyed before it.
        const std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(w->txtText->createStandardContextMenu()),
                                                std::unique_ptr<QMenu>(w->txtFileName->createStandardContextMenu())};
        for (const auto& menu : menus) {
            QStringList texts;
            // Qt may append the shortcut to an action's text after a tab, as in "&Paste\tCtrl+V";
            // taking the part before the tab leaves "&Paste".
            for (const QAction* action : menu->actions()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
            // Only the presence of the two entries is asked for, not their place, because the rest
            // of a standard menu is Qt's own affair. A failure prints the texts that were found.
            for (const QString& expected : pasteAndSelectAll) QVERIFY2(texts.contains(expected), qPrintable(texts.join(", ")));
        }
    }

    void layoutAndFields() {
        auto w = Open({"/SWEDISH"});
        // The client area is measured rather than the window, so the height of the menu bar and
        // the frame does not enter into it.
        QCOMPARE(w->ClientArea()->size(), QSize(625, 289));
        // Equal minimum and maximum sizes are what keep the user from resizing the window; the
        // check below adds that no maximize button is offered either.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Each rectangle is x, y, width, height within the client area. The text side repeats the
        // file side 304 pixels to the right (24 + 304 = 328), and the buttons end where the fields
        // end: 200 + 97 = 24 + 273 = 297.
        const struct {
            QWidget* control;
            QRect geometry;
        } places[] = {
            {w->txtFileName, {24, 40, 273, 23}},        {w->btnBrowse, {200, 72, 97, 33}},
            {w->txtMD5Value, {24, 136, 273, 23}},       {w->txtMD5ValueCompare, {24, 192, 273, 23}},
            {w->lblStatus, {24, 232, 97, 20}},          {w->btnCalculate, {200, 232, 97, 33}},
            {w->txtText, {328, 40, 273, 65}},           {w->txtTextMD5Value, {328, 136, 273, 23}},
            {w->txtTextMD5ValueCompare, {328, 192, 273, 23}}, {w->lblTextStatus, {328, 232, 97, 20}},
        };
        for (const auto& place : places) QCOMPARE(place.control->geometry(), place.geometry);
        QCOMPARE(w->lblFileName->pos(), QPoint(24, 24));
        QCOMPARE(w->txtMD5Value->palette().color(QPalette::Base), QColor(240, 240, 240));
        QVERIFY(w->txtMD5Value->isReadOnly() && w->txtTextMD5Value->isReadOnly());
        // pixelSize is -1 for a font set in points, so this also requires the size to be given in
        // pixels, as the fixed pixel layout needs.
        QCOMPARE(w->txtFileName->font().pixelSize(), 12);
        // QFontInfo describes the font actually found on the machine, whereas QFont would only
        // repeat the request.
        QVERIFY(QFontInfo(w->txtFileName->font()).fixedPitch());
        QCOMPARE(w->lblFileName->font().pixelSize(), 11);
        QCOMPARE(w->mnuMainFileQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(w->mnuMainHelpAbout->shortcut(), QKeySequence(Qt::Key_F1));
        // The walk below depends on this starting point: its first Tab has to leave txtFileName.
        QCOMPARE(w->focusWidget(), w->txtFileName);

        // Tab order, through the read-only digest fields too.
        const QList<QWidget*> order{w->btnBrowse, w->btnCalculate, w->txtMD5Value, w->txtMD5ValueCompare,
                                    w->txtText, w->txtTextMD5Value, w->txtTextMD5ValueCompare, w->txtFileName};
        // Eight Tabs go once round the window and end at txtFileName again, which proves that the
        // chain closes. In txtText a Tab must move the focus instead of entering a character, or
        // the step after it fails.
        for (QWidget* next : order) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            QCOMPARE(w->focusWidget(), next);
        }
    }

    // A screen reader names each field by its label and describes it, in the window's language;
    // the keys no caption shows (F5 in the file's digest fields, Escape) are told in tooltips.
    void fieldsAreNamedAndDescribedForScreenReaders_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("fileValueDescription");
        QTest::addColumn<QStringList>("toolTips");  // digest, compare, Calculate
        QTest::newRow("English") << "/ENGLISH"
                                 << QStringList{"Filename:", "MD5 Value:", "MD5 Value Compare:", "Text:", "MD5 Value:",
                                                "MD5 Value Compare:"}
                                 << "The file's MD5 digest. F5 saves it to the signature file beside the file."
                                 << QStringList{"F5 saves it as NAME.MD5 beside the file", "F5 loads NAME.MD5", "Escape stops"};
        QTest::newRow("Swedish") << "/SWEDISH"
                                 << QStringList{"Filnamn:", "MD5-värde:", "MD5-värde för kontroll:", "Text:", "MD5-värde:",
                                                "MD5-värde för kontroll:"}
                                 << "Filens MD5-värde. F5 sparar det i signatur-filen bredvid filen."
                                 << QStringList{"F5 sparar det som NAMN.MD5 bredvid filen", "F5 läser in NAMN.MD5",
                                                "Escape stoppar"};
    }
    void fieldsAreNamedAndDescribedForScreenReaders() {
        QFETCH(QString, language);
        QFETCH(QStringList, names);
        QFETCH(QString, fileValueDescription);
        QFETCH(QStringList, toolTips);
        auto w = Open({language});
        // The same order as the names column: the three fields of the file side, then the three of
        // the text side.
        const QList<QWidget*> fields = {w->txtFileName, w->txtMD5Value, w->txtMD5ValueCompare,
                                        w->txtText, w->txtTextMD5Value, w->txtTextMD5ValueCompare};
        QStringList shown;
        for (QWidget* field : fields) {
            // The interface belongs to Qt's own cache, so it must not be deleted here.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            // Leaves the test when there is no interface, before the null pointer is used.
            QVERIFY(accessible);
            shown << accessible->text(QAccessible::Name);
            // Every field needs some description; the exact wording is compared below for
            // txtMD5Value alone.
            QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(), qPrintable(field->objectName()));
        }
        QCOMPARE(shown, names);
        QCOMPARE(QAccessible::queryAccessibleInterface(w->txtMD5Value)->text(QAccessible::Description),
                 fileValueDescription);
        QCOMPARE(w->lblMD5Value->buddy(), w->txtMD5Value);
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas in the list would otherwise split it into several macro arguments.
        QCOMPARE((QStringList{w->txtMD5Value->toolTip(), w->txtMD5ValueCompare->toolTip(), w->btnCalculate->toolTip()}),
                 toolTips);
    }

    void etchedLinesFollowTheButtonFace() {
        auto w = Open({"/SWEDISH"});
        // As under KDE Breeze, the window colour differs from the button face, the form's colour.
        QPalette palette = w->ClientArea()->palette();
        palette.setColor(QPalette::Button, QColor(240, 240, 240));
        palette.setColor(QPalette::Window, QColor(239, 200, 201));
        // The palette is set for the whole application while the window is already open, so the
        // form has to pick up the change rather than keep the colours it started with.
        QApplication::setPalette(palette);
        // QCOMPARE returns from the function when it fails, so the reset sits in a guard that runs
        // on that way out too. Otherwise the odd colours would leak into later tests.
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        // Positions below are pixels of this image, so they equal layout coordinates only at a
        // device pixel ratio of 1.
        const QImage image = w->ClientArea()->grab().toImage();
        const QColor dark(200, 200, 200), light(255, 255, 255), face(240, 240, 240);
        // A point away from all controls shows which colour fills the form: 240, 240, 240 is the
        // Button colour, while the Window colour would give 239, 200, 201.
        QCOMPARE(image.pixelColor(5, 5), face);
        // Horizontal: x 24..295 dark at y, light at y + 1; the end point left out.
        for (int y : {112, 168, 224}) {
            // Both ends and a point between them, so a line that starts late, stops early or has a
            // gap in it is noticed.
            for (int x : {24, 160, 295}) {
                QCOMPARE(image.pixelColor(x, y), dark);
                QCOMPARE(image.pixelColor(x, y + 1), light);
            }
            // x 296 is the first pixel past the left line. The right line is just as long: 24..295
            // and 328..599 are both 272 pixels.
            QCOMPARE(image.pixelColor(296, y), face);
            QCOMPARE(image.pixelColor(328, y), dark);
            QCOMPARE(image.pixelColor(599, y + 1), light);
            QCOMPARE(image.pixelColor(600, y), face);
        }
        // Vertical: y 24..263 at x 312 dark, x 313 light.
        for (int y : {24, 100, 263}) {
            // x 312 is the middle of the gap between the two columns of fields, which end at x 296
            // and begin again at x 328.
            QCOMPARE(image.pixelColor(312, y), dark);
            QCOMPARE(image.pixelColor(313, y), light);
        }
        // One pixel below the last of the line, which shows that the end point is left out here as
        // well.
        QCOMPARE(image.pixelColor(312, 264), face);
    }

    // Every text the user reads in the window, in each comparison state, against what is drawn
    // behind it: the field's background, or the window's face for the labels. The list window's
    // rows take the same status colours on the list's background.
    void everyTextReadableUnderLightAndDarkSchemes_data() {
        QTest::addColumn<QPalette>("scheme");
        // The QPalette arguments are window text, button, light, dark, mid, text, bright text,
        // base and window, so face serves as both Button and Window. With a face of 240, darker()
        // halves it to 120 for dark, darker(150) gives 160 for mid, and lighter() stops at 255.
        const auto scheme = [](QColor face, QColor base, QColor text) {
            QPalette palette(text, face, face.lighter(), face.darker(), face.darker(150), text, text, base, face);
            palette.setColor(QPalette::WindowText, text);
            palette.setColor(QPalette::ButtonText, text);
            return palette;
        };
        QTest::newRow("light, Windows' classic") << scheme(QColor(240, 240, 240), Qt::white, Qt::black);
        QTest::newRow("dark, GTK's Adwaita") << scheme(QColor(53, 53, 53), QColor(45, 45, 45), QColor(238, 238, 236));
    }

    void everyTextReadableUnderLightAndDarkSchemes() {
        QFETCH(QPalette, scheme);
        // Set before the window opens, so this covers a window created under the scheme;
        // digestFieldsFollowTheScheme covers one that is open when the scheme changes.
        QApplication::setPalette(scheme);
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        auto w = Open({"/ENGLISH"});
        w->txtFileName->SetText("report.pdf");
        // The file's digest is put in directly, with no file read. It is the digest of "abc", so
        // both sides of the window hold the same value and one compare text gives the same status
        // on both.
        w->txtMD5Value->SetText(kAbcDigest);
        w->txtText->SetText("abc");
        // Four digits are not yet a whole digest and give no status. The full digest of "abc"
        // gives a match, and 32 zeros, complete but different, give a mismatch.
        const struct {
            const char* state;
            QString compare;
            QString status;
        } states[] = {{"neutral", "9001", ""}, {"OK!", kAbcDigest, "OK!"}, {"N/A", QString(32, '0'), "N/A"}};
        for (const auto& state : states) {
            w->txtMD5ValueCompare->SetText(state.compare);
            w->txtTextMD5ValueCompare->SetText(state.compare);
            // Checked before the colours, so that the contrasts measured below really belong to
            // the state named in the failure message.
            QCOMPARE(w->lblStatus->text(), state.status);
            QCOMPARE(w->lblTextStatus->text(), state.status);
            // Taken from what is painted rather than from the palette, since the label colours
            // have to be readable on the face the user sees.
            const QColor face = w->ClientArea()->grab().toImage().pixelColor(1, 1);
            // Only direct children are the form's own controls; a search of all levels would also
            // return widgets Qt creates inside them.
            for (QWidget* text : w->ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Buttons are left out because their captions stand on the button's own surface,
                // which is neither the form's face nor a field's Base.
                if (qobject_cast<QPushButton*>(text)) continue;
                const bool onFace = qobject_cast<QLabel*>(text) != nullptr;
                // Labels draw with WindowText and edit fields with Text, so asking every control
                // for the same role would test a colour that is not on screen.
                const QColor ink = text->palette().color(onFace ? QPalette::WindowText : QPalette::Text);
                const QColor behind = onFace ? face : text->palette().color(QPalette::Base);
                QVERIFY2(ContrastRatio(ink, behind) >= kReadableContrast,
                         qPrintable(QStringLiteral("%1, %2: %3 on %4").arg(state.state, text->objectName(), ink.name(),
                                                                          behind.name())));
            }
        }
        // The list's rows: green and maroon of the same hue on the list's background.
        const QColor base = scheme.color(QPalette::Base);
        // Both backgrounds passed to StatusColor are the list's base here, whereas the window
        // passes its base and its face.
        for (const ComparisonStatus status : {ComparisonStatus::Match, ComparisonStatus::Mismatch}) {
            const QColor row = StatusColor(status, scheme.color(QPalette::Text), base, base);
            QVERIFY2(ContrastRatio(row, base) >= kReadableContrast, qPrintable("list: " + row.name()));
            // Hue 120 is green and 0 is red. A grey has hue -1 and would fail, so readability may
            // not be bought by giving up the colour.
            QCOMPARE(row.hslHue(), status == ComparisonStatus::Match ? 120 : 0);
        }
    }

    // The read-only digest fields: $F0F0F0 with black text under a light scheme, whatever its
    // fields; under a dark one a shade off the dark face, as $F0F0F0 is off a light one, with the
    // scheme's text readable on it. They follow a change of scheme while the window is open.
    void digestFieldsFollowTheScheme_data() {
        // face, base and text describe the scheme that is applied; field and fieldText are the
        // colours expected of the digest fields under it.
        QTest::addColumn<QColor>("face");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("fieldText");
        QTest::newRow("light, Windows' classic") << QColor(240, 240, 240) << QColor(Qt::white) << QColor(Qt::black)
                                                 << QColor(240, 240, 240) << QColor(Qt::black);
        // The face decides, not the fields: with a light face and a dark base the digest field is
        // still 240 with black, not the scheme's near-white 252.
        QTest::newRow("light face, dark fields") << QColor(239, 239, 239) << QColor(35, 38, 41) << QColor(252, 252, 252)
                                                 << QColor(240, 240, 240) << QColor(Qt::black);
        // In the dark rows each channel of the field is the face plus 16: 53 + 16 = 69 here, and
        // 49, 54, 59 become 65, 70, 75 in the next row.
        QTest::newRow("dark, GTK's Adwaita") << QColor(53, 53, 53) << QColor(45, 45, 45) << QColor(238, 238, 236)
                                             << QColor(69, 69, 69) << QColor(238, 238, 236);
        QTest::newRow("dark, KDE's Breeze") << QColor(49, 54, 59) << QColor(35, 38, 41) << QColor(252, 252, 252)
                                            << QColor(65, 70, 75) << QColor(252, 252, 252);
        // Text of 110 is too close to the field's 69 to be read, so white is expected in place of
        // the scheme's own text colour.
        QTest::newRow("dark, dim text") << QColor(53, 53, 53) << QColor(45, 45, 45) << QColor(110, 110, 110)
                                        << QColor(69, 69, 69) << QColor(Qt::white);
    }

    void digestFieldsFollowTheScheme() {
        QFETCH(QColor, face);
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QFETCH(QColor, field);
        QFETCH(QColor, fieldText);
        // Declared before the window, so the default palette comes back only after the window has
        // been destroyed.
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        auto w = Open({"/ENGLISH"});
        // A comparison shown before the change: "OK!" for the file, "N/A" for the text.
        w->txtMD5Value->SetText(kAbcDigest);
        w->txtMD5ValueCompare->SetText(kAbcDigest);
        w->txtText->SetText("abc");
        w->txtTextMD5ValueCompare->SetText(QString(32, '0'));
        // Same argument order as in the scheme table above: face fills both Button and Window.
        QPalette scheme(text, face, face.lighter(), face.darker(), face.darker(150), text, text, base, face);
        QApplication::setPalette(scheme);
        // Told to the window by a posted event.
        QTRY_COMPARE(TextColor(w->txtMD5Value, QPalette::Base), field);
        // Once the wait above has seen the new background on one field, both fields must have all
        // their new colours, so nothing is waited for in this loop.
        for (platform::TEdit* digest : {w->txtMD5Value, w->txtTextMD5Value}) {
            QCOMPARE(TextColor(digest, QPalette::Base), field);
            QCOMPARE(TextColor(digest, QPalette::Text), fieldText);
            QVERIFY(ContrastRatio(fieldText, field) >= kReadableContrast);
            // The placeholder has a palette role of its own and would be easy to forget when the
            // field's background changes.
            QVERIFY(ContrastRatio(TextColor(digest, QPalette::PlaceholderText), field) >= kReadableContrast);
        }
        // The comparisons take the new scheme's colours for their status too.
        const struct {
            QLabel* status;
            platform::TEdit* compare;
            ComparisonStatus value;
        } comparisons[] = {{w->lblStatus, w->txtMD5ValueCompare, ComparisonStatus::Match},
                           {w->lblTextStatus, w->txtTextMD5ValueCompare, ComparisonStatus::Mismatch}};
        for (const auto& c : comparisons) {
            // One colour serves the label on the face and the compare field on the base, which is
            // why StatusColor is given both backgrounds. After the wait for the label, the field
            // is expected to be done too.
            QTRY_COMPARE(c.status->palette().color(QPalette::WindowText), StatusColor(c.value, text, base, face));
            QCOMPARE(TextColor(c.compare, QPalette::Text), StatusColor(c.value, text, base, face));
        }
    }

    void aboutBoxAndQuitFromAnyField() {
        for (const QString& language : {QStringLiteral("/ENGLISH"), QStringLiteral("/SWEDISH")}) {
            auto w = Open({language});
            ModalAnswerer answerer;
            // Queued before the key is pressed, since a modal box takes over the event handling
            // once it is open.
            answerer.Press(QMessageBox::Ok);
            // F1 goes to one field and Ctrl+Q further down to another, which shows that the menu
            // shortcuts work while the focus is in a field.
            QTest::keyClick(w->txtText, Qt::Key_F1);
            // Waits for the box to be recorded, which also makes the accesses to seen[0] valid.
            QTRY_COMPARE(answerer.seen.size(), 1);
            const bool english = language == "/ENGLISH";
            // The caption is the window title of that language with "About " or "Om " in front.
            QCOMPARE(answerer.seen[0].caption, english ? QStringLiteral("About Zorv-MD5 " ZORV_VERSION) : QStringLiteral("Om MD5 " ZORV_VERSION));
            QVERIFY(answerer.seen[0].text.contains(english ? "the Zorv-MD5 developers" : "Zorv-MD5-utvecklarna"));
            QCOMPARE(answerer.seen[0].icon, QMessageBox::Information);
            // A box still open would block the window and swallow the Ctrl+Q below.
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            // Qt fires a window's shortcuts only while that window is active, and the focus may
            // not have returned from the closed box by itself.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(!w->isVisible());
        }
    }

    void messageBoxDefaults() {
        // true selects Swedish and false English, as the captions below show. No window is opened,
        // so the language has to be set by hand.
        SetLanguageSwitch(true);
        ModalAnswerer answerer;
        // Answers are used in the order queued: Ok for the error box, Ok for the information box,
        // Yes for the first question and Escape for the second.
        answerer.Press(QMessageBox::Ok);
        answerer.Press(QMessageBox::Ok);
        answerer.Press(QMessageBox::Yes);
        // Escape must count as No, so closing a question without choosing can never confirm it.
        answerer.Then([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        ErrorBox(nullptr, "e", QString());
        // Only an empty caption is replaced by the default. The single space is kept, and so is
        // the empty text; an empty text gets a default only in ConfirmBox.
        InfoBox(nullptr, QString(), QStringLiteral(" "));
        QVERIFY(ConfirmBox(nullptr, QString(), QString()));
        QVERIFY(!ConfirmBox(nullptr, QString(), QString()));
        QCOMPARE(answerer.seen.size(), 4);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Fel"));
        QCOMPARE(answerer.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen[1].caption, QStringLiteral(" "));
        QCOMPARE(answerer.seen[1].text, QString());
        QCOMPARE(answerer.seen[2].caption, QStringLiteral("Bekräfta"));
        QCOMPARE(answerer.seen[2].text, QStringLiteral("Fortsätta?"));
        QCOMPARE(answerer.seen[2].icon, QMessageBox::Question);
        QCOMPARE(answerer.seen[2].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answerer.seen[2].defaultButton, QMessageBox::Yes);
        // The buttons speak the box's language (Qt's catalogue lacks them for Qt 6.4).
        QCOMPARE(answerer.seen[0].buttonTexts, QStringList{"OK"});
        // Compared as sets, because the order of the buttons depends on the platform's style.
        QCOMPARE(QSet<QString>(answerer.seen[2].buttonTexts.begin(), answerer.seen[2].buttonTexts.end()),
                 (QSet<QString>{"&Ja", "&Nej"}));
        // Switches the language with no restart, so the next box must look its words up again.
        // seen keeps growing, which puts this fifth box at index 4.
        SetLanguageSwitch(false);
        answerer.Press(QMessageBox::No);
        QVERIFY(!ConfirmBox(nullptr, QString(), QString()));
        QCOMPARE(answerer.seen[4].caption, QStringLiteral("Confirm"));
        QCOMPARE(answerer.seen[4].text, QStringLiteral("Continue?"));
        QCOMPARE(QSet<QString>(answerer.seen[4].buttonTexts.begin(), answerer.seen[4].buttonTexts.end()),
                 (QSet<QString>{"&Yes", "&No"}));
    }

    // The field takes 32 characters. With "ABCD" in it and the caret after "AB", 32 - 4 = 28 of
    // the 40 pasted sevens fit; the rest are dropped, and "CD" stays after them.
    void pasteIsCutToFit() {
        auto w = Open({"/ENGLISH"});
        Type(w->txtMD5ValueCompare, "ABCD");
        QApplication::clipboard()->setText(QString(40, '7'));
        w->txtMD5ValueCompare->setCursorPosition(2);
        w->txtMD5ValueCompare->paste();
        QCOMPARE(w->txtMD5ValueCompare->Text(), "AB" + QString(28, '7') + "CD");
    }

    void pastedDigestLosesTheWhiteSpaceAround_data() {
        // Holds an object name, which the test passes to findChild, so it must follow any renaming
        // of the field.
        QTest::addColumn<QString>("field");
        QTest::newRow("file side") << "txtMD5ValueCompare";
        QTest::newRow("text side") << "txtTextMD5ValueCompare";
    }

    void pastedDigestLosesTheWhiteSpaceAround() {
        QFETCH(QString, field);
        auto w = Open({"/ENGLISH"});
        auto* edit = w->findChild<platform::TEdit*>(field);
        // Two characters before the 32 digits and two after make 36. The white space has to go
        // before the text is cut to 32, or the last two digits would be lost.
        QApplication::clipboard()->setText(" \t" + kAbcDigest + "\r\n");
        edit->setFocus();
        // Pastes through the keyboard, the user's way, whereas pasteIsCutToFit calls paste
        // directly.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->Text(), kAbcDigest);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Space);  // typing is unchanged
        // After the Backspace 31 digits are left, and the typed space becomes character 32:
        // trimming applies to pasted text alone.
        QCOMPARE(edit->Text(), kAbcDigest.left(31) + ' ');
    }

    void textTheProgramSetsIsNeverCut() {
        auto w = Open({"/ENGLISH"});
        // 40000 is more than the 32 characters a paste into the compare field may fill it to, and
        // more than the 32767 a QLineEdit allows by default.
        const QString longText(40000, QLatin1Char('A'));
        w->txtMD5ValueCompare->SetText(longText);
        QCOMPARE(w->txtMD5ValueCompare->Text(), longText);
        w->txtFileName->SetText(longText);
        QCOMPARE(w->txtFileName->Text().size(), 40000);
    }

    void readOnlyDigestFieldSelectsAndCopies() {
        auto w = Open({"/ENGLISH"});
        w->txtMD5Value->SetText(kAbcDigest);
        w->btnCalculate->setFocus();
        // Reaches the field by a real Tab, because the selection checked below depends on how the
        // focus arrived.
        QTest::keyClick(w->btnCalculate, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        QCOMPARE(w->txtMD5Value->selectedText(), kAbcDigest);  // focus by Tab selects all
        QTest::keyClick(w->txtMD5Value, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), kAbcDigest);
        // Typing over a full selection would replace it in an editable field, so an unchanged
        // digest shows that the field refuses input.
        QTest::keyClick(w->txtMD5Value, Qt::Key_X);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
    }

    void readOnlyDigestFieldShowsTheCaret() {
        auto w = Open({"/ENGLISH"});
        platform::TEdit* field = w->txtMD5Value;
        const QColor text = field->palette().color(QPalette::Text);
        // Columns inside the empty field holding a vertical run of text-coloured pixels: the caret.
        auto caretColumns = [&] {
            // Grabbed afresh on each call, so the same lambda measures the field before and after
            // it gets the focus.
            const QImage image = field->grab().toImage();
            int columns = 0;
            // The outermost pixels on all four sides are skipped, to keep the field's border out
            // of the count.
            for (int x = 1; x < image.width() - 1; ++x) {
                int run = 0;
                for (int y = 1; y < image.height() - 1; ++y) run += image.pixelColor(x, y) == text;
                // Eight matching pixels make a column count as a caret, so a few stray ones do
                // not.
                columns += run >= 8;
            }
            return columns;
        };
        // The baseline: without the focus no column reaches the threshold, so the one found
        // afterwards is the caret.
        QCOMPARE(caretColumns(), 0);
        field->setFocus();
        QCOMPARE(caretColumns(), 1);
    }

    void glyphsAreTransparentAndGreyWhenDisabled() {
        auto w = Open({"/ENGLISH"});
        for (QPushButton* button : {w->btnBrowse, w->btnCalculate}) {
            // Asks the icon itself for both modes, so neither button has to be disabled.
            const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
            const QImage disabled = button->icon().pixmap(16, QIcon::Disabled).toImage();
            QCOMPARE(normal.pixelColor(0, 15).alpha(), 0);  // the magenta background
            int coloured = 0, colouredWhenDisabled = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // Visible pixels with a saturation above 100 of 255 count as coloured; a grey
                    // has saturation 0.
                    coloured += normal.pixelColor(x, y).alpha() > 0 && normal.pixelColor(x, y).hsvSaturation() > 100;
                    colouredWhenDisabled += disabled.pixelColor(x, y).alpha() > 0 && disabled.pixelColor(x, y).hsvSaturation() > 100;
                }
            }
            // Shows that the normal glyph has colour to lose; without it the zero for the disabled
            // glyph would prove nothing.
            QVERIFY(coloured > 10);
            QCOMPARE(colouredWhenDisabled, 0);
        }
    }
};

// The class declares Q_OBJECT in a .cpp file, so the moc output has to be included here, after the
// class, for the program to link.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
