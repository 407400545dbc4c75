// SPDX-License-Identifier: MIT
#include "main/main_window.h"

#include <QFontDatabase>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "common/etched_lines.h"
#include "common/language.h"
#include "common/version.h"
#include "digest/digest_drivers.h"
#include "platform/qt/application.h"
#include "platform/qt/canvas.h"
#include "platform/qt/messages.h"

// Lays out the main window in code: the constructor puts two columns of controls at fixed pixel
// positions in one client widget, the file's on the left and the text's on the right, connects
// them to their handlers and ends in FormCreate. The controls start with Swedish captions, which
// FormCreate replaces when the language is another. The client's background and etched lines are
// painted from the event filter, while posted progress messages come in through event(). The
// Create methods have to run before ConnectHandlers and SetTabOrder, which use the pointers they
// set.
TfrmMain* frmMain = nullptr;

namespace {

// Both columns are 273 pixels wide: the left covers x 24 to 296, the right 328 to 600, which
// leaves 24 pixels free at the right edge too (601 to 624). A change of width has to be carried
// through to the positions below.
constexpr int kClientWidth = 625;
constexpr int kClientHeight = 289;
constexpr int kShadeAmount = 40;
constexpr platform::TColor kDigestFieldColor = 15790320;  // $F0F0F0

// Sizes are in pixels, not points, so that text keeps its proportion to the fixed geometry
// whatever the screen's font resolution. The fallback is not looked up: if it is missing as well,
// Qt picks the nearest match.
QFont FontOf(const QString& wanted, const QString& fallback, int pixelSize) {
    QFont font(QFontDatabase::families().contains(wanted) ? wanted : fallback);
    font.setPixelSize(pixelSize);
    return font;
}

QFont WindowFont() { return FontOf(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), 11); }

QFont FieldFont() {
    QFont font = FontOf(QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"), 12);
    // Steers Qt's matching towards a fixed-pitch font when the family itself is not installed.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Hands back the widget in its own type, so a call can create, name, place and store it in one
// expression. The position is relative to the parent given at construction.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label sized to its caption, as wide as whatever caption it gets.
QLabel* CaptionLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    // The width of 0 only holds the place until adjustSize measures the caption. Whoever changes
    // the caption later has to call adjustSize again, as SetEnglishCaptions does, or the new text
    // may be cut off.
    auto* label = Place(new QLabel(caption, parent), name, left, top, 0, 13);
    label->adjustSize();
    return label;
}

// Starts empty and keeps its fixed size, so a status text that comes or goes moves nothing.
QLabel* StatusLabel(QWidget* parent, const char* name, int left, int top) {
    auto* label = Place(new QLabel(parent), name, left, top, 97, 20);
    label->setFont(FieldFont());
    return label;
}

// A digest field shows a result and is read-only; the other fields take input. The limit of 32
// that the MD5 fields pass is the length of an MD5 digest in hexadecimal: 16 bytes of two digits
// each.
platform::TEdit* Field(QWidget* parent, const char* name, int left, int top, int maxLength, bool digestField) {
    auto* edit = Place(new platform::TEdit(parent), name, left, top, 273, 23);
    edit->setFont(FieldFont());
    edit->SetMaxLength(maxLength);
    edit->setAcceptDrops(false);  // a dropped file goes to the window
    if (digestField) {
        edit->setReadOnly(true);
        // A fixed background needs a fixed text colour: a dark scheme's light text would vanish.
        edit->SetColor(kDigestFieldColor);
        edit->SetFontColor(platform::clBlack);
    }
    return edit;
}

QIcon Glyph(const QString& resource) {
    // The bottom-left pixel's colour, magenta, is the transparent background.
    QPixmap picture(resource);
    const QColor background = picture.toImage().pixelColor(0, picture.height() - 1);
    // Only pixels of exactly the background's colour become transparent; a nearly equal shade
    // stays visible.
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

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    // Has to come before the first use of a ":/zorv-md5/" path, both for the icon below and for
    // the button glyphs.
    Q_INIT_RESOURCE(resources);  // the pictures live in a static library
    setObjectName(QStringLiteral("frmMain"));
    // CustomizeWindowHint turns off the default decorations, so only those listed are asked for.
    // There is no maximize button, since the size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("MD5 " ZORV_VERSION));
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/zorv-md5/icon%1.xpm").arg(size));
    setWindowIcon(icon);
    setFont(WindowFont());
    setAcceptDrops(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(kClientWidth, kClientHeight);
    // Lets this window paint the client area in eventFilter without a widget class of its own for
    // it.
    client_->installEventFilter(this);
    setCentralWidget(client_);

    CreateMenus();
    CreateFileColumn();
    CreateTextColumn();
    ConnectHandlers();
    SetTabOrder();
    odOpenDialogTitle = QStringLiteral("Bläddra...");
    odOpenDialogFilter = QStringLiteral("Alla filer (*.*)|*.*");

    // Taken after the menus and the client exist, so that the hint has room for both. The centring
    // on the next line needs the final size: a window 625 wide on a screen 1920 wide gets its left
    // edge at 959 - 312 = 647.
    setFixedSize(sizeHint());
    if (const QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    txtFileName->setFocus();
    // Comes last because it may replace the captions and dialog texts set above.
    FormCreate();
}

void TfrmMain::CreateMenus() {
    mnuMainFile = menuBar()->addMenu(QStringLiteral("&Arkiv"));
    mnuMainFile->setObjectName(QStringLiteral("mnuMainFile"));
    mnuMainFileAddUpdateIntegration = mnuMainFile->addAction(QStringLiteral("&Lägg till/uppdatera integrering med Windows"));
    mnuMainFileRemoveIntegration = mnuMainFile->addAction(QStringLiteral("&Ta bort integrering med Windows"));
    mnuMainFileBreak1 = mnuMainFile->addSeparator();
    mnuMainFileQuit = mnuMainFile->addAction(QStringLiteral("&Avsluta!"));
    mnuMainFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuMainHelp = menuBar()->addMenu(QStringLiteral("&Hjälp"));
    mnuMainHelp->setObjectName(QStringLiteral("mnuMainHelp"));
    mnuMainHelpAbout = mnuMainHelp->addAction(QStringLiteral("&Om..."));
    mnuMainHelpAbout->setShortcut(QKeySequence(Qt::Key_F1));
    // The shortcuts work wherever the focus is in the window, also while the menu is closed.
    for (QAction* action : {mnuMainFileQuit, mnuMainHelpAbout}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void TfrmMain::CreateFileColumn() {
    lblFileName = CaptionLabel(client_, "lblFileName", 24, 24, QStringLiteral("Filnamn:"));
    txtFileName = Field(client_, "txtFileName", 24, 40, 0, false);
    // The button's right edge meets the field's: 200 + 97 = 24 + 273 = 297.
    btnBrowse = GlyphButton(client_, "btnBrowse", 200, 72, QStringLiteral("Bläddra..."), QStringLiteral(":/zorv-md5/folder.xpm"));
    lblMD5Value = CaptionLabel(client_, "lblMD5Value", 24, 120, QStringLiteral("MD5-värde:"));
    txtMD5Value = Field(client_, "txtMD5Value", 24, 136, 32, true);
    lblMD5ValueCompare = CaptionLabel(client_, "lblMD5ValueCompare", 24, 176, QStringLiteral("MD5-värde för kontroll:"));
    txtMD5ValueCompare = Field(client_, "txtMD5ValueCompare", 24, 192, 32, false);
    txtMD5ValueCompare->SetTrimsPastedText(true);
    lblStatus = StatusLabel(client_, "lblStatus", 24, 232);
    btnCalculate = GlyphButton(client_, "btnCalculate", 200, 232, QStringLiteral("&Beräkna!"), QStringLiteral(":/zorv-md5/bulb.xpm"));
}

// Mirrors the file column 304 pixels further right (24 + 304 = 328), with the digest fields at the
// same heights. The memo fills the space that the file name and its button take on the left.
void TfrmMain::CreateTextColumn() {
    lblText = CaptionLabel(client_, "lblText", 328, 24, QStringLiteral("Text:"));
    txtText = Place(new platform::TMemo(client_), "txtText", 328, 40, 273, 65);
    txtText->setFont(FieldFont());
    // As in Field, a file dropped here is left to the window.
    txtText->setAcceptDrops(false);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblTextMD5Value = CaptionLabel(client_, "lblTextMD5Value", 328, 120, QStringLiteral("MD5-värde:"));
    txtTextMD5Value = Field(client_, "txtTextMD5Value", 328, 136, 32, true);
    lblTextMD5ValueCompare = CaptionLabel(client_, "lblTextMD5ValueCompare", 328, 176, QStringLiteral("MD5-värde för kontroll:"));
    txtTextMD5ValueCompare = Field(client_, "txtTextMD5ValueCompare", 328, 192, 32, false);
    txtTextMD5ValueCompare->SetTrimsPastedText(true);
    lblTextStatus = StatusLabel(client_, "lblTextStatus", 328, 232);
}

void TfrmMain::ConnectHandlers() {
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

void TfrmMain::SetTabOrder() {
    const QList<QWidget*> order = {txtFileName, btnBrowse, btnCalculate, txtMD5Value, txtMD5ValueCompare,
                                   txtText, txtTextMD5Value, txtTextMD5ValueCompare};
    // Links neighbours pair by pair, so the eight controls take seven calls; the order runs down
    // the file column before it enters the text column.
    for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    // StrongFocus takes both Tab and a click, also for buttons on platforms whose style would
    // leave them out.
    for (QWidget* control : order) control->setFocusPolicy(Qt::StrongFocus);
}

void TfrmMain::FormCreate() {
    if (!IsSwedish()) SetEnglishCaptions();
    CommandLineStart();
}

void TfrmMain::SetEnglishCaptions() {
    // Set first, because the window title on the next line, and later the About box, read it back.
    platform::SetApplicationTitle(QStringLiteral("Zorv-MD5 " ZORV_VERSION));
    setWindowTitle(platform::ApplicationTitle());
    mnuMainFile->setTitle(QStringLiteral("&File"));
    mnuMainFileQuit->setText(QStringLiteral("&Quit!"));
    mnuMainHelp->setTitle(QStringLiteral("&Help"));
    mnuMainHelpAbout->setText(QStringLiteral("&About..."));
    mnuMainFileAddUpdateIntegration->setText(QStringLiteral("&Add/update integration with Windows"));
    mnuMainFileRemoveIntegration->setText(QStringLiteral("&Remove integration with Windows"));
    // Labels and buttons share one table. Each entry that is not a QLabel is cast to QPushButton
    // unchecked, so no other kind of control may be added without changing the loop.
    const struct {
        QWidget* control;
        const char* caption;
    } captions[] = {
        {lblFileName, "Filename:"},       {btnBrowse, "Browse..."},   {lblMD5Value, "MD5 Value:"},
        {lblMD5ValueCompare, "MD5 Value Compare:"}, {btnCalculate, "&Calculate!"}, {lblText, "Text:"},
        {lblTextMD5Value, "MD5 Value:"},  {lblTextMD5ValueCompare, "MD5 Value Compare:"},
    };
    for (const auto& [control, caption] : captions) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(QLatin1String(caption));
            label->adjustSize();
        } else {
            static_cast<QPushButton*>(control)->setText(QLatin1String(caption));
        }
    }
    odOpenDialogFilter = QStringLiteral("All files (*.*)|*.*");
    odOpenDialogTitle = QStringLiteral("Browse...");
}

// May run only while client_ is handling a paint event, as eventFilter sees to, since Qt does not
// let a widget be painted outside one. The child controls are painted afterwards, on top.
void TfrmMain::FormPaint() {
    QPainter painter(client_);
    // The form's colour is the button face, which themes such as KDE Breeze set apart from
    // the window colour; the etched lines are shaded from it.
    painter.fillRect(client_->rect(), platform::ToQColor(platform::ColorToRGB(platform::clBtnFace)));
    platform::Canvas canvas(painter);
    // The upright line at x 312 is the middle of the gap between the columns (297 to 327). The
    // level lines span exactly the width of the fields in their column.
    const struct {
        int x1, y1, x2, y2;
        bool horizontal;
    } lines[] = {
        {312, 24, 312, 264, false}, {24, 112, 296, 112, true},  {24, 168, 296, 168, true},  {24, 224, 296, 224, true},
        {328, 112, 600, 112, true}, {328, 168, 600, 168, true}, {328, 224, 600, 224, true},
    };
    for (const auto& line : lines) {
        DrawEtchedLine(canvas, platform::clBtnFace, line.x1, line.y1, line.x2, line.y2, line.horizontal, kShadeAmount);
    }
}

// Goes through close(), so that quitting from the menu also passes closeEvent.
void TfrmMain::mnuMainFileQuitClick() { close(); }

void TfrmMain::mnuMainHelpAboutClick() {
    const QString caption = ChooseText(IsSwedish(), QStringLiteral("Om"), QStringLiteral("About")) + QLatin1Char(' ') +
                            platform::ApplicationTitle();
    const QString text = ChooseText(IsSwedish(), QStringLiteral("Skrivet av Zorv-MD5-utvecklarna."),
                                    QStringLiteral("Written by the Zorv-MD5 developers."));
    AboutBox(this, text, caption);
}

bool TfrmMain::event(QEvent* event) {
    if (event->type() == platform::WindowMessageEvent::EventType()) {
        const auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message() == WM_DIGESTPROGRESS) WMDigestProgress(message->wParam(), message->lParam());
        // Every message of this event type ends here, also one with a number the window does not
        // know.
        return true;
    }
    return QMainWindow::event(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Paint) FormPaint();
    // The base class returns false, so the paint event still goes on to client_ after FormPaint.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A digest running in a nested message loop stops at its next block.
    platform::SetApplicationTerminated(true);
    QMainWindow::closeEvent(event);
}
