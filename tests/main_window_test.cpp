// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "common/language.h"
#include "common/text_helpers.h"
#include "digest/digest_drivers.h"
#include "main/main_window.h"
#include "modal_answerer.h"
#include "platform/qt/application.h"
#include "platform/qt/command_line.h"
#include "platform/qt/messages.h"

namespace {

const QString kAbcDigest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
const QString kEmptyDigest = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");

// Types the name into Qt's own file dialog and presses Enter, as a user would.
void TypeIntoFileDialog(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

QColor TextColor(QWidget* widget, QPalette::ColorRole role) { return widget->palette().color(role); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records every progress message the window receives with the window's state at each, and
// every caption the window shows.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(TfrmMain* window) : window_(window) {
        window->installEventFilter(this);
        connect(window, &QWidget::windowTitleChanged, this, [this](const QString& title) { captions << title; });
    }
    QList<qintptr> percents;
    QStringList captions;
    bool busyEachTime = true;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType()) {
            percents << static_cast<platform::WindowMessageEvent*>(event)->wParam();
            busyEachTime = busyEachTime && !window_->btnCalculate->isEnabled() && !window_->txtText->isEnabled() &&
                           QGuiApplication::overrideCursor() != nullptr;
        }
        return false;
    }

private:
    TfrmMain* window_;
};

// Runs `action` with the percentage of each progress message, before the window handles it.
class OnProgress : public QObject {
public:
    explicit OnProgress(std::function<void(qintptr percent)> action) : action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType()) {
            action_(static_cast<platform::WindowMessageEvent*>(event)->wParam());
        }
        return false;
    }

private:
    std::function<void(qintptr)> action_;
};

// Presses Ctrl+Q in whichever window receives the progress message of `percent`.
class QuitAtProgress : public QObject {
public:
    explicit QuitAtProgress(qintptr percent) : percent_(percent) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == platform::WindowMessageEvent::EventType() &&
            static_cast<platform::WindowMessageEvent*>(event)->wParam() == percent_) {
            QTest::keyClick(static_cast<QWidget*>(receiver), Qt::Key_Q, Qt::ControlModifier);
        }
        return false;
    }

private:
    qintptr percent_;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

    QString MakeFile(const QString& name, const QByteArray& content) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // A fresh window as the program start makes it, with the given command line.
    std::unique_ptr<TfrmMain> Open(const QStringList& arguments) {
        platform::SetCommandLine(arguments);
        platform::SetApplicationTitle(QStringLiteral("MD5 1.20"));
        platform::SetApplicationTerminated(false);
        auto window = std::make_unique<TfrmMain>();
        window->show();
        window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
        return window;
    }

    void Type(QWidget* widget, const QString& text) {
        widget->setFocus();
        QTest::keyClicks(widget, text);
    }

private slots:
    // Qt's own file dialog, which a test can drive (a native one cannot be).
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void cleanup() { platform::SetApplicationTerminated(false); }

    void captionsInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("Swedish") << "/SWEDISH"
                                 << QStringList{"MD5 1.20", "&Arkiv", "&Lägg till/uppdatera integrering med Windows",
                                                "&Ta bort integrering med Windows", "&Avsluta!", "&Hjälp", "&Om...",
                                                "Filnamn:", "Bläddra...", "MD5-värde:", "MD5-värde för kontroll:",
                                                "&Beräkna!", "Text:", "MD5-värde:", "MD5-värde för kontroll:",
                                                "Bläddra...", "Alla filer (*.*)|*.*"};
        QTest::newRow("English") << "/english"
                                 << QStringList{"Zorv-MD5 1.20", "&File", "&Add/update integration with Windows",
                                                "&Remove integration with Windows", "&Quit!", "&Help", "&About...",
                                                "Filename:", "Browse...", "MD5 Value:", "MD5 Value Compare:",
                                                "&Calculate!", "Text:", "MD5 Value:", "MD5 Value Compare:",
                                                "Browse...", "All files (*.*)|*.*"};
    }
    void captionsInBothLanguages() {
        QFETCH(QString, language);
        QFETCH(QStringList, captions);
        auto w = Open({language});
        const QStringList shown{w->windowTitle(), w->mnuMainFile->title(), w->mnuMainFileAddUpdateIntegration->text(),
                                w->mnuMainFileRemoveIntegration->text(), w->mnuMainFileQuit->text(),
                                w->mnuMainHelp->title(), w->mnuMainHelpAbout->text(), w->lblFileName->text(),
                                w->btnBrowse->text(), w->lblMD5Value->text(), w->lblMD5ValueCompare->text(),
                                w->btnCalculate->text(), w->lblText->text(), w->lblTextMD5Value->text(),
                                w->lblTextMD5ValueCompare->text(), w->odOpenDialogTitle, w->odOpenDialogFilter};
        QCOMPARE(shown, captions);
        QCOMPARE(platform::ApplicationTitle(), captions.first());
        QVERIFY(w->mnuMainFileBreak1->isSeparator());
    }

    void layoutAndFields() {
        auto w = Open({"/SWEDISH"});
        QCOMPARE(w->ClientArea()->size(), QSize(625, 289));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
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
        QCOMPARE(w->txtFileName->font().pixelSize(), 12);
        QVERIFY(QFontInfo(w->txtFileName->font()).fixedPitch());
        QCOMPARE(w->lblFileName->font().pixelSize(), 11);
        QCOMPARE(w->mnuMainFileQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(w->mnuMainHelpAbout->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(w->focusWidget(), w->txtFileName);

        // Tab order, through the read-only digest fields too.
        const QList<QWidget*> order{w->btnBrowse, w->btnCalculate, w->txtMD5Value, w->txtMD5ValueCompare,
                                    w->txtText, w->txtTextMD5Value, w->txtTextMD5ValueCompare, w->txtFileName};
        for (QWidget* next : order) {
            QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
            QCOMPARE(w->focusWidget(), next);
        }
    }

    void etchedLinesFollowTheButtonFace() {
        auto w = Open({"/SWEDISH"});
        // As under KDE Breeze, the window colour differs from the button face, the form's colour.
        QPalette palette = w->ClientArea()->palette();
        palette.setColor(QPalette::Button, QColor(240, 240, 240));
        palette.setColor(QPalette::Window, QColor(239, 200, 201));
        QApplication::setPalette(palette);
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        const QImage image = w->ClientArea()->grab().toImage();
        const QColor dark(200, 200, 200), light(255, 255, 255), face(240, 240, 240);
        QCOMPARE(image.pixelColor(5, 5), face);
        // Horizontal: x 24..295 dark at y, light at y + 1; the end point left out.
        for (int y : {112, 168, 224}) {
            for (int x : {24, 160, 295}) {
                QCOMPARE(image.pixelColor(x, y), dark);
                QCOMPARE(image.pixelColor(x, y + 1), light);
            }
            QCOMPARE(image.pixelColor(296, y), face);
            QCOMPARE(image.pixelColor(328, y), dark);
            QCOMPARE(image.pixelColor(599, y + 1), light);
            QCOMPARE(image.pixelColor(600, y), face);
        }
        // Vertical: y 24..263 at x 312 dark, x 313 light.
        for (int y : {24, 100, 263}) {
            QCOMPARE(image.pixelColor(312, y), dark);
            QCOMPARE(image.pixelColor(313, y), light);
        }
        QCOMPARE(image.pixelColor(312, 264), face);
    }

    // Fields with a fixed light background keep dark text under a dark colour scheme.
    void digestFieldsReadableUnderADarkScheme() {
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(35, 38, 41));
        dark.setColor(QPalette::Text, QColor(252, 252, 252));
        QApplication::setPalette(dark);
        const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
        auto w = Open({"/ENGLISH"});
        for (platform::TEdit* field : {w->txtMD5Value, w->txtTextMD5Value}) {
            QCOMPARE(TextColor(field, QPalette::Base), QColor(240, 240, 240));
            QCOMPARE(TextColor(field, QPalette::Text), QColor(0, 0, 0));
        }
    }

    void aboutBoxAndQuitFromAnyField() {
        for (const QString& language : {QStringLiteral("/ENGLISH"), QStringLiteral("/SWEDISH")}) {
            auto w = Open({language});
            ModalAnswerer answerer;
            answerer.Press(QMessageBox::Ok);
            QTest::keyClick(w->txtText, Qt::Key_F1);
            QTRY_COMPARE(answerer.seen.size(), 1);
            const bool english = language == "/ENGLISH";
            QCOMPARE(answerer.seen[0].caption, english ? QStringLiteral("About Zorv-MD5 1.20") : QStringLiteral("Om MD5 1.20"));
            QVERIFY(answerer.seen[0].text.contains(english ? "the Zorv-MD5 developers" : "Zorv-MD5-utvecklarna"));
            QCOMPARE(answerer.seen[0].icon, QMessageBox::Information);
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(!w->isVisible());
        }
    }

    void messageBoxDefaults() {
        platform::SetCommandLine({"/SWEDISH"});
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        answerer.Press(QMessageBox::Ok);
        answerer.Press(QMessageBox::Yes);
        answerer.Then([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        ErrorBox(nullptr, "e", QString());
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
        platform::SetCommandLine({"/ENGLISH"});
        answerer.Press(QMessageBox::No);
        QVERIFY(!ConfirmBox(nullptr, QString(), QString()));
        QCOMPARE(answerer.seen[4].caption, QStringLiteral("Confirm"));
        QCOMPARE(answerer.seen[4].text, QStringLiteral("Continue?"));
    }

    void calculateShowsProgressThenRestsWithTheCaretPlaced() {
        const QByteArray content(10000, 'x');
        const QString path = MakeFile("ten-thousand", content);
        auto w = Open({"/ENGLISH"});
        ProgressWatcher progress(w.get());
        ModalAnswerer answerer;
        bool restingAtBox = false;
        answerer.onBox = [&](const SeenBox&) {
            restingAtBox = w->windowTitle() == "Zorv-MD5 1.20" && w->btnCalculate->isEnabled() &&
                           w->txtTextMD5ValueCompare->isEnabled() && QGuiApplication::overrideCursor() == nullptr;
        };
        answerer.Press(QMessageBox::Ok);
        Type(w->txtMD5ValueCompare, "stale");
        w->txtFileName->SetText(path);
        w->btnCalculateClick();

        QCOMPARE(progress.percents, (QList<qintptr>{0, 41, 82, 100, 100}));
        QCOMPARE(progress.captions, (QStringList{"Zorv-MD5 1.20 - 0 %...", "Zorv-MD5 1.20 - 41 %...",
                                                 "Zorv-MD5 1.20 - 82 %...", "Zorv-MD5 1.20 - 100 %...",
                                                 "Zorv-MD5 1.20"}));
        QVERIFY(progress.busyEachTime);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 1.20"));
        QVERIFY(restingAtBox);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(QRegularExpression("^Done! That took \\d+\\.\\d\\d second\\(s\\)\\.$").match(answerer.seen[0].text).hasMatch());
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(w->txtMD5Value->Text(), QString(DigestToHex(StringDigest(content))));
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString());
        QCOMPARE(w->lblStatus->text(), QString());
        // No signature file: F5 in the digest field would write one.
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        QCOMPARE(w->txtMD5Value->cursorPosition(), 32);
        QVERIFY(!w->txtMD5Value->hasSelectedText());

        // With a signature file the focus goes where F5 loads it.
        MakeFile("ten-thousand.MD5", "x");
        answerer.Press(QMessageBox::Ok);
        w->btnCalculateClick();
        QCOMPARE(w->focusWidget(), w->txtMD5ValueCompare);
        QCOMPARE(w->txtMD5ValueCompare->cursorPosition(), 0);
    }

    void progressWithNonZeroLParamIsIgnored() {
        auto w = Open({"/SWEDISH"});
        QCoreApplication::postEvent(w.get(), new platform::WindowMessageEvent(WM_DIGESTPROGRESS, 50, 1));
        QCoreApplication::processEvents();
        QCOMPARE(w->windowTitle(), QStringLiteral("MD5 1.20"));
        QCoreApplication::postEvent(w.get(), new platform::WindowMessageEvent(WM_DIGESTPROGRESS, -3, 0));
        QCoreApplication::processEvents();
        QCOMPARE(w->windowTitle(), QStringLiteral("MD5 1.20 - -3 %..."));
    }

    void inputErrors_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty, English") << "/ENGLISH" << "" << "Specify a file.";
        QTest::newRow("empty, Swedish") << "/SWEDISH" << "" << "Ange en fil.";
        QTest::newRow("blanks") << "/ENGLISH" << "   " << "Specify an existing file.";
        QTest::newRow("folder, Swedish") << "/SWEDISH" << "/tmp" << "Ange en existerande fil.";
        QTest::newRow("read fails, English") << "/ENGLISH" << "/proc/self/mem"
                                             << "Cannot read file \"/proc/self/mem\". Input/output error";
        QTest::newRow("read fails, Swedish") << "/SWEDISH" << "/proc/self/mem"
                                             << "Kan inte läsa filen \"/proc/self/mem\". Input/output error";
    }
    void inputErrors() {
        QFETCH(QString, language);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        qputenv("LC_ALL", "C");
        auto w = Open({language});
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
        if (fileName == "/proc/self/mem") {
            QCOMPARE(w->txtMD5Value->Text(), QString());
            QCOMPARE(w->focusWidget(), w->txtFileName);
        } else {
            QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);  // the checks came before anything changed
        }
    }

    void unopenableFileIsReported_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("English") << "/ENGLISH" << "Cannot open file \"";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte öppna filen \"";
    }
    void unopenableFileIsReported() {
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        QTemporaryDir open;  // a folder anyone may look into, holding a file nobody may read
        ::chmod(open.path().toLocal8Bit().constData(), 0755);
        const QString path = open.filePath("closed.bin");
        QFile(path).open(QIODevice::WriteOnly);
        ::chmod(path.toLocal8Bit().constData(), 0);
        auto w = Open({language});
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        {
            ::setfsuid(65534);  // this thread now opens files as an ordinary user would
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

    void fileGoneBeforeTheOpenIsAMissingFile() {
        const QString path = MakeFile("vanishing", "data");
        auto w = Open({"/ENGLISH"});
        // The first progress message comes after the existence test and before the open.
        OnProgress remover([path](qintptr) { QFile::remove(path); });
        w->installEventFilter(&remover);
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, QStringLiteral("Specify an existing file."));
        QVERIFY(w->btnBrowse->isEnabled());
        QCOMPARE(w->txtMD5Value->Text(), QString());
    }

    void fileThatShrinksWhileReadIsReported_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "/ENGLISH" << "Cannot read file \"%1\". The file changed while it was read.";
        QTest::newRow("Swedish") << "/SWEDISH" << "Kan inte läsa filen \"%1\". Filen ändrades medan den lästes.";
    }
    void fileThatShrinksWhileReadIsReported() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const QString path = MakeFile("shrinking-" + language.mid(1) + ".bin", QByteArray(100 * 4096, 'x'));
        auto w = Open({language});
        OnProgress truncator([path](qintptr percent) {
            if (percent == 50) ::truncate(QFile::encodeName(path).constData(), 4096);
        });
        w->installEventFilter(&truncator);
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, expected.arg(path));
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->windowTitle(), platform::ApplicationTitle());
        QVERIFY(w->btnCalculate->isEnabled());
    }

    void comparisonOnTheFileSide() {
        auto w = Open({"/ENGLISH"});
        w->txtMD5Value->SetText(kAbcDigest);
        Type(w->txtMD5ValueCompare, kAbcDigest.toLower());
        QCOMPARE(w->lblStatus->text(), QStringLiteral("OK!"));
        QCOMPARE(TextColor(w->lblStatus, QPalette::WindowText), QColor(0, 128, 0));
        QCOMPARE(TextColor(w->txtMD5ValueCompare, QPalette::Text), QColor(0, 128, 0));
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_Backspace);
        QCOMPARE(w->lblStatus->text(), QString());
        QCOMPARE(TextColor(w->txtMD5ValueCompare, QPalette::Text), QColor(0, 0, 0));
        QTest::keyClicks(w->txtMD5ValueCompare, "0");
        QCOMPARE(w->lblStatus->text(), QStringLiteral("N/A"));
        QCOMPARE(TextColor(w->lblStatus, QPalette::WindowText), QColor(128, 0, 0));
        // Typing stops at 32 characters; the program's own text is kept whole and gives no status.
        QTest::keyClicks(w->txtMD5ValueCompare, "123");
        QCOMPARE(w->txtMD5ValueCompare->Text().size(), 32);
        w->txtMD5ValueCompare->SetText(kAbcDigest + "\r\n");
        QCOMPARE(w->txtMD5ValueCompare->Text().size(), 34);
        QCOMPARE(w->lblStatus->text(), QString());
    }

    void pasteIsCutToFit() {
        auto w = Open({"/ENGLISH"});
        Type(w->txtMD5ValueCompare, "ABCD");
        QApplication::clipboard()->setText(QString(40, '7'));
        w->txtMD5ValueCompare->setCursorPosition(2);
        w->txtMD5ValueCompare->paste();
        QCOMPARE(w->txtMD5ValueCompare->Text(), "AB" + QString(28, '7') + "CD");
    }

    void pastedDigestLosesTheWhiteSpaceAround_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("file side") << "txtMD5ValueCompare";
        QTest::newRow("text side") << "txtTextMD5ValueCompare";
    }
    void pastedDigestLosesTheWhiteSpaceAround() {
        QFETCH(QString, field);
        auto w = Open({"/ENGLISH"});
        auto* edit = w->findChild<platform::TEdit*>(field);
        QApplication::clipboard()->setText(" \t" + kAbcDigest + "\r\n");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->Text(), kAbcDigest);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Space);  // typing is unchanged
        QCOMPARE(edit->Text(), kAbcDigest.left(31) + ' ');
    }

    void textTheProgramSetsIsNeverCut() {
        auto w = Open({"/ENGLISH"});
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
        QTest::keyClick(w->btnCalculate, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        QCOMPARE(w->txtMD5Value->selectedText(), kAbcDigest);  // focus by Tab selects all
        QTest::keyClick(w->txtMD5Value, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), kAbcDigest);
        QTest::keyClick(w->txtMD5Value, Qt::Key_X);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
    }

    void readOnlyDigestFieldShowsTheCaret() {
        auto w = Open({"/ENGLISH"});
        platform::TEdit* field = w->txtMD5Value;
        const QColor text = field->palette().color(QPalette::Text);
        // Columns inside the empty field holding a vertical run of text-coloured pixels: the caret.
        auto caretColumns = [&] {
            const QImage image = field->grab().toImage();
            int columns = 0;
            for (int x = 1; x < image.width() - 1; ++x) {
                int run = 0;
                for (int y = 1; y < image.height() - 1; ++y) run += image.pixelColor(x, y) == text;
                columns += run >= 8;
            }
            return columns;
        };
        QCOMPARE(caretColumns(), 0);
        field->setFocus();
        QCOMPARE(caretColumns(), 1);
    }

    void glyphsAreTransparentAndGreyWhenDisabled() {
        auto w = Open({"/ENGLISH"});
        for (QPushButton* button : {w->btnBrowse, w->btnCalculate}) {
            const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
            const QImage disabled = button->icon().pixmap(16, QIcon::Disabled).toImage();
            QCOMPARE(normal.pixelColor(0, 15).alpha(), 0);  // the magenta background
            int coloured = 0, colouredWhenDisabled = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    coloured += normal.pixelColor(x, y).alpha() > 0 && normal.pixelColor(x, y).hsvSaturation() > 100;
                    colouredWhenDisabled += disabled.pixelColor(x, y).alpha() > 0 && disabled.pixelColor(x, y).hsvSaturation() > 100;
                }
            }
            QVERIFY(coloured > 10);
            QCOMPARE(colouredWhenDisabled, 0);
        }
    }

    void browseChoosesOrChangesNothing() {
        const QString path = MakeFile("chosen.bin", "abc");
        auto w = Open({"/SWEDISH"});
        w->txtMD5Value->SetText(kAbcDigest);
        ModalAnswerer answerer;
        answerer.Then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        w->btnBrowseClick();
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        QString title;
        answerer.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            title = dialog->windowTitle();
            TypeIntoFileDialog(dialog, path);
        });
        Type(w->txtMD5ValueCompare, "x");
        w->btnBrowseClick();
        QCOMPARE(title, QStringLiteral("Bläddra..."));
        QCOMPARE(w->txtFileName->Text(), path);
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString());
        QCOMPARE(w->focusWidget(), w->btnCalculate);
    }

    void openDialogLetsEveryFileThrough() {
        MakeFile("no-dot-in-name", "x");
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;
        QStringList filters;
        answerer.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            filters = dialog->nameFilters();
            dialog->setDirectory(folder_.path());
            TypeIntoFileDialog(dialog, "no-dot-in-name");
        });
        w->btnBrowseClick();
        QCOMPARE(filters, QStringList{"All files (*.*) (*)"});
        QCOMPARE(w->txtFileName->Text(), folder_.filePath("no-dot-in-name"));
    }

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

    void commandLineDigestsTheFirstExistingFile() {
        const QString first = MakeFile("first file with spaces.txt", "abc");
        const QString second = MakeFile("second", "other");
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        auto w = Open({folder_.filePath("missing"), "/english", folder_.path(), first, second});
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(w->txtFileName->Text(), first);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 1.20"));
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
    }

    void commandLineSwitchesAreNeverFiles() {
        // A switch is an absolute path: a real file of that name lies in the root folder.
        const QString named = QStringLiteral("/EnGlIsH");
        if (QFile::exists(named)) QSKIP("/EnGlIsH exists already");
        QFile file(named);
        if (!file.open(QIODevice::WriteOnly)) QSKIP("the root folder is not writable here");
        file.write("x");
        file.close();
        const auto remove = qScopeGuard([named] { QFile::remove(named); });
        ModalAnswerer answerer;  // a digest's box would be unplanned
        auto w = Open({named});
        QCOMPARE(w->txtFileName->Text(), QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorv-MD5 1.20"));
        QCOMPARE(answerer.seen.size(), 0);
    }

    // Names that are not UTF-8 (a Latin-1 "å" is the lone byte E5) reach the file, its signature
    // file and the field whole, from the command line and from a drop, whatever the locale.
    void undecodableNamesAreKeptWhole_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("E5") << QByteArray("r\xE5" "d.bin");
        QTest::newRow("FF FE") << QByteArray("\xFF\xFE.bin");
    }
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
        char* argv[] = {program, english, argument.data(), nullptr};

        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        auto w = Open(platform::ArgumentsAsGiven(3, argv));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
        const QString shown = w->txtFileName->Text();

        // F5 writes NAME.MD5 beside the very file.
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QFile signature;
        QVERIFY(signature.open(::open((path + ".MD5").constData(), O_RDONLY), QIODevice::ReadOnly,
                               QFileDevice::AutoCloseHandle));
        QCOMPARE(signature.readAll(), kAbcDigest.toLatin1());

        // Each undecodable byte shows as a visible stand-in, the replacement character.
        QString standIn = shown;
        for (QChar& c : standIn) {
            if (c.isLowSurrogate()) c = QChar(0xFFFD);
        }
        QVERIFY(standIn != shown);
        const QImage asShown = w->txtFileName->grab().toImage();
        w->txtFileName->SetText(standIn);
        QCOMPARE(w->txtFileName->grab().toImage(), asShown);
        QString without = shown;
        without.removeIf([](QChar c) { return c.isLowSurrogate(); });
        w->txtFileName->SetText(without);
        QVERIFY(w->txtFileName->grab().toImage() != asShown);

        // A drop from a file manager carries the bytes percent-encoded.
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &drop);
        QCOMPARE(w->txtFileName->Text(), shown);
        w->btnCalculateClick();
        QCOMPARE(answerer.seen.size(), 2);
        QCOMPARE(answerer.seen.last().caption, QStringLiteral("Information"));
        QCOMPARE(w->txtMD5Value->Text(), kAbcDigest);
    }

    void closingDuringADigestStopsAtOnce() {
        const QString path = MakeFile("large", QByteArray(4 << 20, 'z'));
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;  // any box would be unplanned
        QuitAtProgress quit(1);
        w->installEventFilter(&quit);
        w->txtFileName->SetText(path);
        w->btnCalculateClick();
        QVERIFY(platform::ApplicationTerminated());
        QVERIFY(!w->isVisible());
        QCOMPARE(w->txtMD5Value->Text(), QString());
        QCOMPARE(answerer.seen.size(), 0);
    }

    void closingDuringTheCommandLineDigestStopsAtOnce() {
        const QString path = MakeFile("large from the command line", QByteArray(4 << 20, 'z'));
        ModalAnswerer answerer;
        QuitAtProgress quit(1);
        qApp->installEventFilter(&quit);  // the window does not exist yet when its digest starts
        platform::SetCommandLine({path});
        platform::SetApplicationTerminated(false);
        TfrmMain window;
        qApp->removeEventFilter(&quit);
        QVERIFY(platform::ApplicationTerminated());  // the program start then ends without its message loop
        QVERIFY(!window.isVisible());
        QCOMPARE(window.txtMD5Value->Text(), QString());
        QCOMPARE(answerer.seen.size(), 0);
    }

    void textDigestAtEveryChange() {
        auto w = Open({"/ENGLISH"});
        Type(w->txtTextMD5ValueCompare, "early");
        Type(w->txtText, "abc");
        QCOMPARE(w->txtTextMD5Value->Text(), kAbcDigest);
        QCOMPARE(w->txtTextMD5ValueCompare->Text(), QString());  // erased by the first change
        Type(w->txtTextMD5ValueCompare, kAbcDigest.toLower());
        QCOMPARE(w->lblTextStatus->text(), QStringLiteral("OK!"));
        QCOMPARE(TextColor(w->lblTextStatus, QPalette::WindowText), QColor(0, 128, 0));
        QTest::keyClick(w->txtText, Qt::Key_Return);
        QCOMPARE(w->txtText->Text(), QStringLiteral("abc\r\n"));
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("abc\r\n"))));
        QCOMPARE(w->lblTextStatus->text(), QString());
        w->txtText->SetText(QStringLiteral("\u00e9"));
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("\xe9"))));

        // Ctrl+A selects everything; deleting it empties the digest; F5 without modifiers digests the empty text.
        QTest::keyClick(w->txtText, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->txtText->textCursor().selectedText(), QStringLiteral("\u00e9"));
        QTest::keyClick(w->txtText, Qt::Key_Delete);
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        QTest::keyClick(w->txtText, Qt::Key_F5, Qt::ShiftModifier);
        QTest::keyClick(w->txtText, Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        QTest::keyClick(w->txtText, Qt::Key_F5);
        QCOMPARE(w->txtTextMD5Value->Text(), kEmptyDigest);
        QCOMPARE(w->lblTextStatus->text(), QString());
    }

    void pastedLineEndsBecomeCrLf() {
        auto w = Open({"/ENGLISH"});
        QApplication::clipboard()->setText("a\nb\r\nc");
        w->txtText->setFocus();
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\r\nb\r\nc"));
        QCOMPARE(w->txtTextMD5Value->Text(), QString(DigestToHex(StringDigest("a\r\nb\r\nc"))));
    }

    void memoKeepsEveryCharacterItHolds() {
        auto w = Open({"/ENGLISH"});
        QApplication::clipboard()->setText(QStringLiteral("a\u00a0b"));
        w->txtText->setFocus();
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\u00a0b"));
        QCOMPARE(w->txtTextMD5Value->Text(), QStringLiteral("7DD78A96E87DE46C10B2203E4DC0F773"));
        // Shift+Enter is a line break like Enter; a pasted CR alone too.
        QTest::keyClick(w->txtText, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(w->txtText, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("c\rd"));
        w->txtText->paste();
        QCOMPARE(w->txtText->Text(), QStringLiteral("a\u00a0b\r\n\r\nc\r\nd"));
    }

    void pastedSeparatorsAreBeyondLatin1_data() {
        QTest::addColumn<QString>("separator");
        QTest::newRow("line separator") << QStringLiteral("\u2028");
        QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
        QTest::newRow("noncharacter FDD0") << QStringLiteral("\ufdd0");
    }
    void pastedSeparatorsAreBeyondLatin1() {
        QFETCH(QString, separator);
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;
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
        Type(w->txtText, "abc");
        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac"));
        QApplication::sendEvent(w->txtText, &euro);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, message);
        QCOMPARE(answerer.seen[0].caption, language == "/ENGLISH" ? QStringLiteral("Error") : QStringLiteral("Fel"));
        QCOMPARE(w->txtText->Text(), QString());
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
        answerer.Press(QMessageBox::Ok);
        w->txtText->SetText(QStringLiteral("x\U0001F600"));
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
        QCOMPARE(w->txtText->TextLength(), text.size());
        QCOMPARE(w->txtTextMD5Value->Text(), WidenText(DigestToHex(StringDigest(NarrowText(text)))));

        ModalAnswerer answerer;
        answerer.Press(QMessageBox::Ok);
        w->txtText->SetText(text + QStringLiteral("\u20ac"));
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(w->txtText->Text(), QString());
        QCOMPARE(w->txtTextMD5Value->Text(), QString());
    }

    void signatureSavedAndLoaded() {
        const QString file = MakeFile("empty.iso", {});
        const QString signature = file + ".MD5";
        auto w = Open({"/ENGLISH"});
        ModalAnswerer answerer;

        // Before any digest the field is empty: F5 does nothing.
        w->txtFileName->SetText(file);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5);
        QVERIFY(!QFile::exists(signature));

        answerer.Press(QMessageBox::Ok);
        w->btnCalculateClick();
        QCOMPARE(w->focusWidget(), w->txtMD5Value);
        QTest::keyClick(w->txtMD5Value, Qt::Key_F5, Qt::ShiftModifier);
        QFile saved(signature);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), kEmptyDigest.toLatin1());
        saved.close();

        // Existing: No keeps it, Yes replaces it whole.
        QFile::remove(signature);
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
            QCOMPARE(w->txtMD5ValueCompare->Text(), QString::fromLatin1(load.content));
            QCOMPARE(w->lblStatus->text(), load.status);
            QCOMPARE(w->focusWidget(), w->txtMD5ValueCompare);
            QCOMPARE(w->txtMD5ValueCompare->cursorPosition(), load.content.size());
        }
        QFile::remove(signature);
        answerer.Press(QMessageBox::Ok);
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_F5);
        QCOMPARE(answerer.seen.last().text, QStringLiteral("There are no signature file to read."));
        QCOMPARE(answerer.seen.last().caption, QStringLiteral("Error"));
    }

    // Digests data.bin through the window; the signature beside it is then F5's to write.
    std::unique_ptr<TfrmMain> DigestedWindow(const QString& language, const QString& file) {
        auto w = Open({language});
        ModalAnswerer answerer;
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
        QVERIFY(!QFileInfo(file + ".MD5").isSymLink());
        QCOMPARE(ReadAll(file + ".MD5"), QByteArray(kAbcDigest.toLatin1()));
        QCOMPARE(ReadAll(target), QByteArray("precious"));
    }

    void signatureThatMayNotBeReplacedKeepsItsContent_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "read-only" << "Permission denied";
        QTest::newRow("FIFO") << "fifo" << "It is not a regular file.";
        QTest::newRow("link to a FIFO") << "link to fifo" << "";
    }
    void signatureThatMayNotBeReplacedKeepsItsContent() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = MakeFile("guarded.bin", "abc");
        const QString signature = file + ".MD5";
        const QString fifo = folder_.filePath("pipe");
        QFile::remove(signature);
        if (kind == "read-only") {
            MakeFile("guarded.bin.MD5", "OLD");
            ::chmod(signature.toLocal8Bit().constData(), 0444);  // root too must keep it
        } else {
            ::mkfifo((kind == "fifo" ? signature : fifo).toLocal8Bit().constData(), 0644);
            if (kind == "link to fifo") QFile::link(fifo, signature);
        }
        const auto cleanUp = qScopeGuard([&] { QFile::remove(signature); QFile::remove(fifo); });
        auto w = DigestedWindow("/ENGLISH", file);
        ModalAnswerer answerer;
        if (kind != "fifo") answerer.Press(QMessageBox::Yes);  // a special file is not asked about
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
        if (kind == "fifo") QVERIFY(!QFileInfo(signature).isFile());
    }

    void largeSignatureFileIsReadOnlyInPart() {
        const QString file = MakeFile("large.bin", "abc");
        MakeFile("large.bin.MD5", QByteArray(1 << 20, 'F'));
        auto w = DigestedWindow("/ENGLISH", file);
        QTest::keyClick(w->txtMD5ValueCompare, Qt::Key_F5);
        QCOMPARE(w->txtMD5ValueCompare->Text(), QString(64 * 1024, 'F'));
    }

    void signatureThatCannotBeSavedIsReported() {
        const QString file = MakeFile("data.bin", "abc");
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
        QVERIFY(answerer.seen[1].text.size() > QStringLiteral("Signatur-filen kunde inte sparas. ").size());
        QVERIFY(QFileInfo(file + ".MD5").isDir());
    }

    void integrationReportsOnlyRealSuccess() {
        QTemporaryDir data;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([saved] { qputenv("XDG_DATA_HOME", saved); });
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ModalAnswerer answerer;
        {
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integration with Windows has been added/updated."));
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Information"));
            QVERIFY(QFile::exists(data.filePath("nautilus/scripts/Zorv-MD5!")));
        }
        {
            auto w = Open({"/SWEDISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med Windows har lagts till/uppdaterats."));
            QFile entry(data.filePath("applications/zorv-md5-verb.desktop"));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(entry.readAll().contains("\nName=MD5!\n"));
            QVERIFY(entry.exists());
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("Integreringen med Windows har tagits bort."));
            QVERIFY(!QFile::exists(data.filePath("applications/zorv-md5-verb.desktop")));
            QVERIFY(!QFile::exists(data.filePath("nautilus/scripts/Zorv-MD5!")));
        }
        {
            // A data folder that is a plain file: nothing can be written, and the user is told so.
            QFile(data.filePath("plain")).open(QIODevice::WriteOnly);
            qputenv("XDG_DATA_HOME", data.filePath("plain").toLocal8Bit());
            auto w = Open({"/ENGLISH"});
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(answerer.seen.last().text, QStringLiteral("The integration with Windows could not be changed. Not a directory"));
            QCOMPARE(answerer.seen.last().icon, QMessageBox::Critical);
            answerer.Press(QMessageBox::Ok);
            w->mnuMainFileRemoveIntegration->trigger();
            QCOMPARE(answerer.seen.last().caption, QStringLiteral("Error"));
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
