// SPDX-License-Identifier: MIT
#include "gui/main_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include <utility>

#include "gui/comparison_view.h"
#include "gui/etched_lines.h"
#include "gui/file_digest_job.h"
#include "gui/message_boxes.h"
#include "gui/program_icon.h"
#include "gui/status_color.h"
#include "jobs/digest_drivers.h"
#include "platform/qt/application.h"
#include "platform/qt/canvas.h"
#include "text/language.h"
#include "text/texts.h"

namespace {

// Lays out a window of fixed size, with a file's digest in the left column and a text's in the
// right, each with a field to compare against. The constructor builds the controls with Swedish
// captions, connects them and colours them; FormCreate then puts English captions in their place
// if needed and acts on the command line. The background and etched lines are painted through an
// event filter on the client area. Closing the window, losing it to others and destroying it all
// stop the digest job before setting the mode to AtRest.
constexpr int kClientWidth = 625;
constexpr int kClientHeight = 289;
constexpr int kShadeAmount = 40;

// The size is in pixels, not points, because the controls stand at fixed pixel positions and would
// not grow with the text.
QFont FontOf(const QString& wanted, const QString& fallback, int pixelSize) {
    QFont font(QFontDatabase::families().contains(wanted) ? wanted : fallback);
    font.setPixelSize(pixelSize);
    return font;
}

QFont WindowFont() { return FontOf(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), 11); }

QFont FieldFont() {
    QFont font = FontOf(QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), 12);
    // If neither family is installed, the hint steers Qt towards a font of fixed pitch.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Returns the widget in its own type, so that a control can be made, placed and assigned in one
// expression. The position is relative to the widget's parent.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label sized to its caption, as wide as whatever caption it gets.
QLabel* CaptionLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    // The width of 0 is only a start: adjustSize sets the real one from the caption, and must be
    // called again whenever the caption changes.
    auto* label = Place(new QLabel(caption, parent), name, left, top, 0, 13);
    label->adjustSize();
    return label;
}

QLabel* StatusLabel(QWidget* parent, const char* name, int left, int top) {
    auto* label = Place(new QLabel(parent), name, left, top, 97, 20);
    label->setFont(FieldFont());
    return label;
}

// A digest field is read-only but can still take the focus, so its value can be selected and
// copied.
platform::TEdit* Field(QWidget* parent, const char* name, int left, int top, int maxLength, bool digestField) {
    auto* edit = Place(new platform::TEdit(parent), name, left, top, 273, 23);
    edit->setFont(FieldFont());
    edit->SetMaxLength(maxLength);
    edit->setAcceptDrops(false);  // a dropped file goes to the window
    if (digestField) edit->setReadOnly(true);  // coloured by FollowPalette
    return edit;
}

QIcon Glyph(const QString& resource) {
    // The bottom-left pixel's colour, magenta, is the transparent background.
    QPixmap picture(resource);
    const QColor background = picture.toImage().pixelColor(0, picture.height() - 1);
    // MaskInColor makes the pixels of that colour transparent, so a picture must not use its
    // corner's colour for anything that should be seen.
    picture.setMask(picture.createMaskFromColor(background, Qt::MaskInColor));
    return QIcon(picture);
}

QPushButton* GlyphButton(QWidget* parent, const char* name, int left, int top, const QString& caption,
                         const QString& glyph) {
    auto* button = Place(new QPushButton(caption, parent), name, left, top, 97, 33);
    button->setIcon(Glyph(glyph));
    button->setIconSize(QSize(16, 16));
    return button;
}

}  // namespace

TfrmMain::TfrmMain(QStringList arguments, QWidget* parent) : QMainWindow(parent), arguments_(std::move(arguments)) {
    // Without this call the linker may leave the resources out of the program, and the
    // ":/zorv-md5/" paths would find nothing. It comes before the first control that loads a
    // picture.
    Q_INIT_RESOURCE(resources);  // the pictures live in a static library
    setObjectName(QStringLiteral("frmMain"));
    // With CustomizeWindowHint the window gets just the parts named here: there is no maximize
    // button, as the size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(texts::kApplicationTitle.swedish.toString());
    setWindowIcon(ProgramIcon());
    // Set before any control is made: the captions inherit this font, and CaptionLabel measures
    // them in it.
    setFont(WindowFont());
    setAcceptDrops(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(kClientWidth, kClientHeight);
    // The client area is a plain widget with no paint code of its own; the filter lets this window
    // paint it.
    client_->installEventFilter(this);
    setCentralWidget(client_);

    // The controls come first, since the three calls after these use them: ConnectHandlers and
    // SetTabOrder link them, and FollowPalette reads and colours the digest fields.
    CreateMenus();
    CreateFileColumn();
    CreateTextColumn();
    ConnectHandlers();
    SetTabOrder();
    FollowPalette();
    odOpenDialogTitle = texts::kOpenDialogTitle.swedish.toString();
    odOpenDialogFilter = texts::kOpenDialogFilter.swedish.toString();

    // The hint takes in the menu bar and the client area, so both must be in place by now.
    setFixedSize(sizeHint());
    // The window's own centre is put on the screen's: on a free area 1920 wide, a window 625 wide
    // gets its left edge at 959 - 312 = 647. Without a screen it stays where the system puts it.
    if (const QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    txtFileName->setFocus();
    // Last, because it changes captions and starts the command line's work, which need a finished
    // window.
    FormCreate();
}

void TfrmMain::CreateMenus() {
    mnuMainFile = menuBar()->addMenu(texts::kMenuFile.swedish.toString());
    mnuMainFile->setObjectName(QStringLiteral("mnuMainFile"));
    mnuMainFileAddUpdateIntegration = mnuMainFile->addAction(texts::kMenuFileAddUpdateIntegration.swedish.toString());
    mnuMainFileRemoveIntegration = mnuMainFile->addAction(texts::kMenuFileRemoveIntegration.swedish.toString());
    mnuMainFileBreak1 = mnuMainFile->addSeparator();
    mnuMainFileQuit = mnuMainFile->addAction(texts::kMenuFileQuit.swedish.toString());
    mnuMainFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuMainHelp = menuBar()->addMenu(texts::kMenuHelp.swedish.toString());
    mnuMainHelp->setObjectName(QStringLiteral("mnuMainHelp"));
    mnuMainHelpAbout = mnuMainHelp->addAction(texts::kMenuHelpAbout.swedish.toString());
    mnuMainHelpAbout->setShortcut(QKeySequence(Qt::Key_F1));
    // The shortcuts work wherever the focus is in the window, also while the menu is closed.
    for (QAction* action : {mnuMainFileQuit, mnuMainHelpAbout}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only through a widget that holds its action, so the window gets these
        // two as well as the menus.
        addAction(action);
    }
}

// Fields and buttons share a right edge: 24 + 273 and 200 + 97 are both 297. A change to one width
// or position must be followed by the others, and by the lines in FormPaint.
void TfrmMain::CreateFileColumn() {
    lblFileName = CaptionLabel(client_, "lblFileName", 24, 24, texts::kFileNameLabel.swedish.toString());
    txtFileName = Field(client_, "txtFileName", 24, 40, 0, false);
    btnBrowse = GlyphButton(client_, "btnBrowse", 200, 72, texts::kBrowseButton.swedish.toString(),
                            QStringLiteral(":/zorv-md5/folder.xpm"));
    lblMD5Value = CaptionLabel(client_, "lblMD5Value", 24, 120, texts::kValueLabel.swedish.toString());
    txtMD5Value = Field(client_, "txtMD5Value", 24, 136, 32, true);
    lblMD5ValueCompare =
        CaptionLabel(client_, "lblMD5ValueCompare", 24, 176, texts::kValueCompareLabel.swedish.toString());
    txtMD5ValueCompare = Field(client_, "txtMD5ValueCompare", 24, 192, 32, false);
    txtMD5ValueCompare->SetTrimsPastedText(true);
    lblStatus = StatusLabel(client_, "lblStatus", 24, 232);
    btnCalculate = GlyphButton(client_, "btnCalculate", 200, 232, texts::kCalculateButton.swedish.toString(),
                               QStringLiteral(":/zorv-md5/bulb.xpm"));
}

// The same heights as the file column, 304 pixels further right (24 + 304 = 328). The text box
// ends at 40 + 65 = 105, level with the bottom of the Browse button at 72 + 33.
void TfrmMain::CreateTextColumn() {
    lblText = CaptionLabel(client_, "lblText", 328, 24, texts::kTextLabel.swedish.toString());
    txtText = Place(new platform::TMemo(client_), "txtText", 328, 40, 273, 65);
    txtText->setFont(FieldFont());
    txtText->setAcceptDrops(false);
    // A bar that is there from the start keeps the width for the text the same when it grows past
    // the box.
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblTextMD5Value = CaptionLabel(client_, "lblTextMD5Value", 328, 120, texts::kValueLabel.swedish.toString());
    txtTextMD5Value = Field(client_, "txtTextMD5Value", 328, 136, 32, true);
    lblTextMD5ValueCompare =
        CaptionLabel(client_, "lblTextMD5ValueCompare", 328, 176, texts::kValueCompareLabel.swedish.toString());
    txtTextMD5ValueCompare = Field(client_, "txtTextMD5ValueCompare", 328, 192, 32, false);
    txtTextMD5ValueCompare->SetTrimsPastedText(true);
    lblTextStatus = StatusLabel(client_, "lblTextStatus", 328, 232);
}

void TfrmMain::ConnectHandlers() {
    actStopDigest = new QAction(this);
    actStopDigest->setShortcut(QKeySequence(Qt::Key_Escape));
    actStopDigest->setShortcutContext(Qt::WindowShortcut);
    // Escape is taken only while there is something to stop: from the press of Calculate and
    // during a digest.
    actStopDigest->setEnabled(false);
    addAction(actStopDigest);
    digestJob_ = new FileDigestJob(this);
    connect(actStopDigest, &QAction::triggered, this, &TfrmMain::actStopDigestExecute);
    connect(digestJob_, &FileDigestJob::progress, this, [this](std::uint64_t digest, int percent) {
        // A report may still arrive from an earlier digest, or after the work has stopped; the
        // number and the mode together keep it from moving the progress of the present one.
        if (digest == digest_ && mode_ == Mode::Digesting) WMDigestProgress(percent, 0);
    });
    connect(digestJob_, &FileDigestJob::finished, this, &TfrmMain::FileDigestFinished);
    // Alt+C presses Calculate and clicks it 100 ms later: Escape meanwhile must not be lost.
    connect(btnCalculate, &QPushButton::pressed, this, [this] {
        // Each press starts afresh, so an Escape from an earlier press cannot cancel this click.
        stopBeforeClick_ = false;
        actStopDigest->setEnabled(true);
    });
    // A press dragged off the button is released without a click, and Escape is then turned off
    // again unless a digest is running.
    connect(btnCalculate, &QPushButton::released, this,
            [this] { actStopDigest->setEnabled(mode_ == Mode::Digesting || btnCalculate->isDown()); });
    platform::WhenDestroyedByOthers(this, [this] { FormDestroyedByOthers(); });
    connect(mnuMainFileQuit, &QAction::triggered, this, &TfrmMain::mnuMainFileQuitClick);
    connect(mnuMainHelpAbout, &QAction::triggered, this, &TfrmMain::mnuMainHelpAboutClick);
    connect(mnuMainFileAddUpdateIntegration, &QAction::triggered, this, &TfrmMain::mnuMainFileAddUpdateIntegrationClick);
    connect(mnuMainFileRemoveIntegration, &QAction::triggered, this, &TfrmMain::mnuMainFileRemoveIntegrationClick);
    connect(btnCalculate, &QPushButton::clicked, this, &TfrmMain::btnCalculateClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmMain::btnBrowseClick);
    connect(txtMD5ValueCompare, &platform::TEdit::changed, this, &TfrmMain::txtMD5ValueCompareChange);
    connect(txtMD5ValueCompare, &platform::TEdit::keyDown, this, &TfrmMain::txtMD5ValueCompareKeyDown);
    connect(txtMD5Value, &platform::TEdit::keyDown, this, &TfrmMain::txtMD5ValueKeyDown);
    connect(txtText, &platform::TMemo::changed, this, &TfrmMain::txtTextChange);
    connect(txtText, &platform::TMemo::keyDown, this, &TfrmMain::txtTextKeyDown);
    connect(txtTextMD5ValueCompare, &platform::TEdit::changed, this, &TfrmMain::txtTextMD5ValueCompareChange);
}

void TfrmMain::DescribeFields() {
    const struct {
        QLabel* label;
        QWidget* field;
        const TextPair& description;
    } fields[] = {
        {lblFileName, txtFileName, texts::kFileNameDescription},
        {lblMD5Value, txtMD5Value, texts::kFileValueDescription},
        {lblMD5ValueCompare, txtMD5ValueCompare, texts::kFileValueCompareDescription},
        {lblText, txtText, texts::kTextDescription},
        {lblTextMD5Value, txtTextMD5Value, texts::kTextValueDescription},
        {lblTextMD5ValueCompare, txtTextMD5ValueCompare, texts::kTextValueCompareDescription},
    };
    for (const auto& [label, field, description] : fields) {
        // The buddy is the field that gets the focus when the label's mnemonic is pressed.
        label->setBuddy(field);
        field->setAccessibleDescription(ChooseText(IsSwedish(), description));
    }
    // The keys the window never shows: F5 in the file's two digest fields, Escape while it reads.
    txtMD5Value->setToolTip(ChooseText(IsSwedish(), texts::kFileValueToolTip));
    txtMD5ValueCompare->setToolTip(ChooseText(IsSwedish(), texts::kFileValueCompareToolTip));
    btnCalculate->setToolTip(ChooseText(IsSwedish(), texts::kCalculateToolTip));
}

void TfrmMain::FollowPalette() {
    // The text colour is the application's palette for this kind of widget, not the field's own,
    // which this method overwrites: a second run would otherwise start from the colours set by the
    // first.
    const FieldColors colors = DigestFieldColors(QGuiApplication::palette().color(QPalette::Button),
                                                 QApplication::palette(txtMD5Value).color(QPalette::Text));
    for (platform::TEdit* field : {txtMD5Value, txtTextMD5Value}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colors.background);
        palette.setColor(QPalette::Text, colors.text);
        palette.setColor(QPalette::PlaceholderText, colors.placeholder);
        // Only the field's palette changes, which sends the window no PaletteChange, so
        // changeEvent does not call this method again.
        field->setPalette(palette);
    }
    // The statuses shown are recoloured from the new scheme: each comparison again, which gives
    // the status shown, since every change of its fields runs it.
    RunComparisonRule(txtMD5Value, txtMD5ValueCompare, lblStatus);
    RunComparisonRule(txtTextMD5Value, txtTextMD5ValueCompare, lblTextStatus);
}

void TfrmMain::changeEvent(QEvent* event) {
    // The scheme changed (a dark one chosen while the program runs): the fields follow it.
    if (event->type() == QEvent::PaletteChange) FollowPalette();
    QMainWindow::changeEvent(event);
}

void TfrmMain::SetTabOrder() {
    const QList<QWidget*> order = {txtFileName, btnBrowse, btnCalculate, txtMD5Value, txtMD5ValueCompare,
                                   txtText, txtTextMD5Value, txtTextMD5ValueCompare};
    // Links each control to the next, seven links for the eight controls, down the file column
    // first and then the text column.
    for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    // StrongFocus lets a control take the focus both by Tab and by a click.
    for (QWidget* control : order) control->setFocusPolicy(Qt::StrongFocus);
}

void TfrmMain::FormCreate() {
    // Qt's dialogs speak the window's language too; without the catalogue they stay English.
    std::vector<platform::QtTextTranslation> qtTexts;
    for (const texts::QtText& text : texts::kQtTexts) qtTexts.push_back({text.context, text.text.english, text.text.swedish});
    // The result is dropped on purpose: the program goes on with or without the catalogue.
    static_cast<void>(platform::UseQtTranslations(IsSwedish(), qtTexts));
    // The constructor has already set the Swedish captions, so only English needs a change.
    if (!IsSwedish()) SetEnglishCaptions();
    DescribeFields();
    // After the language is settled, so that work asked for on the command line starts in a window
    // with its final captions.
    CommandLineStart();
}

void TfrmMain::SetEnglishCaptions() {
    // Set before the next line reads it back; the About box takes its title from the same place.
    platform::SetApplicationTitle(texts::kApplicationTitle.english.toString());
    setWindowTitle(platform::ApplicationTitle());
    mnuMainFile->setTitle(texts::kMenuFile.english.toString());
    mnuMainFileQuit->setText(texts::kMenuFileQuit.english.toString());
    mnuMainHelp->setTitle(texts::kMenuHelp.english.toString());
    mnuMainHelpAbout->setText(texts::kMenuHelpAbout.english.toString());
    mnuMainFileAddUpdateIntegration->setText(texts::kMenuFileAddUpdateIntegration.english.toString());
    mnuMainFileRemoveIntegration->setText(texts::kMenuFileRemoveIntegration.english.toString());
    const struct {
        QWidget* control;
        const TextPair& caption;
    } captions[] = {
        {lblFileName, texts::kFileNameLabel},
        {btnBrowse, texts::kBrowseButton},
        {lblMD5Value, texts::kValueLabel},
        {lblMD5ValueCompare, texts::kValueCompareLabel},
        {btnCalculate, texts::kCalculateButton},
        {lblText, texts::kTextLabel},
        {lblTextMD5Value, texts::kValueLabel},
        {lblTextMD5ValueCompare, texts::kValueCompareLabel},
    };
    for (const auto& [control, caption] : captions) {
        // The table may hold only labels and push buttons: whatever is not a label is cast to a
        // button without a check.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(caption.english.toString());
            // The label was sized for the Swedish caption, and a longer English one would be cut.
            label->adjustSize();
        } else {
            static_cast<QPushButton*>(control)->setText(caption.english.toString());
        }
    }
    odOpenDialogFilter = texts::kOpenDialogFilter.english.toString();
    odOpenDialogTitle = texts::kOpenDialogTitle.english.toString();
}

void TfrmMain::FormPaint() {
    // Qt lets a widget be painted only during its own paint event, so this may be called from the
    // event filter alone.
    QPainter painter(client_);
    // The form's colour is the button face, which themes such as KDE Breeze set apart from
    // the window colour; the etched lines are shaded from it.
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    // The fill covers the whole client area and must come before the lines, which it would
    // otherwise wipe out.
    painter.fillRect(client_->rect(), buttonFace);
    platform::Canvas canvas(painter);
    const struct {
        int x1, y1, x2, y2;
        bool horizontal;
    } lines[] = {
        {312, 24, 312, 264, false}, {24, 112, 296, 112, true},  {24, 168, 296, 168, true},  {24, 224, 296, 224, true},
        {328, 112, 600, 112, true}, {328, 168, 600, 168, true}, {328, 224, 600, 224, true},
    };
    // The upright line at x = 312 is the middle of the 625 pixels and parts the columns; the lines
    // at 112, 168 and 224 part the groups in both.
    for (const auto& line : lines) {
        DrawEtchedLine(canvas, buttonFace, line.x1, line.y1, line.x2, line.y2, line.horizontal, kShadeAmount);
    }
}

// Goes through closeEvent, so a digest under way is stopped as when the window's own button is
// used.
void TfrmMain::mnuMainFileQuitClick() { close(); }

void TfrmMain::mnuMainHelpAboutClick() {
    const QString caption =
        ChooseText(IsSwedish(), texts::kAboutTitlePrefix) + QLatin1Char(' ') + platform::ApplicationTitle();
    const QString text = ChooseText(IsSwedish(), texts::kAboutText);
    AboutBox(this, text, caption);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Paints first and then passes the event on, so the client area still handles it; the controls
    // are its children and are drawn on top.
    if (watched == client_ && event->type() == QEvent::Paint) FormPaint();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A digest under way is let go at once, whatever its read is doing: nothing is written.
    closed_ = true;
    digestJob_->Stop();
    SetMode(Mode::AtRest);
    QMainWindow::closeEvent(event);
}

void TfrmMain::FormDestroyedByOthers() {
    // No window is left to show anything: the work stops and the program ends, as after a close.
    closed_ = true;
    digestJob_->Stop();
    SetMode(Mode::AtRest);
    // The window went without being closed, so the event loop is ended here rather than left to a
    // close.
    QCoreApplication::quit();
}

TfrmMain::~TfrmMain() {
    // The job is a child of the window and would otherwise live until the base class deletes its
    // children, after this class's own members are gone. Deleting it here also takes it off that
    // list, so it is not deleted twice.
    delete digestJob_;  // stops a digest under way, which says nothing more, before the controls go
    SetMode(Mode::AtRest);  // the pointer, which belongs to the application
}
