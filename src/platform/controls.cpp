/*
 * Gives Qt's one-line and many-line edits the signals, key codes and line ends the rest of the
 * program works with. Both edits compare Qt's textChanged with lastText_, so that changed goes out
 * only when the text differs from the last one reported. TEdit::SetText raises settingText_ while
 * it sets a text, and the validator reads that flag to tell the program's text from the user's
 * typing.
 */
#include "controls.h"

#include <QApplication>
#include <QPainter>
#include <QValidator>

namespace platform {

// Cuts what the user adds beyond the field's maximum length; text the program sets passes whole.
class TypingLimit : public QValidator {
public:
    explicit TypingLimit(TEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int& position) const override {
        // A limit of 0 means no limit. The answer is Acceptable on every path, so Qt takes the
        // edit with the input as shortened here.
        const int limit = edit_->maxLength_;
        if (edit_->settingText_ || limit == 0 || input.size() <= limit) return Acceptable;
        // lastText_ still holds the text before this edit, as textChanged comes after validation.
        // With a limit of 32, pasting 5 characters at the end of 30 gives added 5 and excess 3:
        // the caret goes back from 35 to 32 and the characters from there on are dropped.
        const auto added = input.size() - edit_->lastText_.size();
        if (added <= 0) return Acceptable;  // shrinking a text the program made too long
        // The added characters end at the caret: drop the last of them.
        const auto excess = std::min<qsizetype>(input.size() - limit, added);
        const auto from = std::max<qsizetype>(0, position - excess);
        input.remove(from, excess);
        position = static_cast<int>(from);
        return Acceptable;
    }

private:
    TEdit* edit_;
};

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // Qt's codes for letters and digits equal the virtual-key codes, so they pass unchanged; F5
    // becomes VK_F1 + 4, and a key outside these ranges gives 0.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    return 0;
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
    TShiftState state = 0;
    if (event.modifiers() & Qt::ShiftModifier) state |= ssShift;
    if (event.modifiers() & Qt::AltModifier) state |= ssAlt;
    if (event.modifiers() & Qt::ControlModifier) state |= ssCtrl;
    return state;
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TypingLimit(this));
    connect(this, &QLineEdit::textChanged, this, &TEdit::OnTextChanged);
    // Half the flash time is one phase, so 1000 ms gives 500. The floor of 250 keeps a flash time
    // of 0 from making the timer fire without pause.
    caretBlink_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 250));
    connect(&caretBlink_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        update();
    });
}

void TEdit::SetText(const QString& text) {
    settingText_ = true;
    setText(text);
    settingText_ = false;
}

void TEdit::OnTextChanged(const QString& text) {
    if (text == lastText_) return;
    lastText_ = text;
    emit changed();
}

void TEdit::SetFontColor(TColor color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, ToQColor(color));
    setPalette(colors);
}

void TEdit::SetColor(TColor color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, ToQColor(color));
    setPalette(colors);
}

void TEdit::SetSelStart(int position) { setCursorPosition(position); }

// The selection starts at the caret, so SetSelStart goes first. Selecting leaves the caret at the
// end of the selection, where a second call would start.
void TEdit::SetSelLength(int length) {
    const int start = cursorPosition();
    if (length > 0) {
        setSelection(start, length);
    } else {
        deselect();
        setCursorPosition(start);
    }
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    // Emitted before Qt handles the key, so directly connected listeners see the text as it was.
    emit keyDown(VirtualKeyOf(*event), ShiftStateOf(*event));
    QLineEdit::keyPressEvent(event);
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
    if (isReadOnly()) {
        // Begin with the caret lit, so that it shows at once and not after the first interval.
        caretShown_ = true;
        caretBlink_.start();
    }
}

void TEdit::focusOutEvent(QFocusEvent* event) {
    caretBlink_.stop();
    caretShown_ = false;
    QLineEdit::focusOutEvent(event);
}

void TEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // Qt paints no caret in a read-only field; ours paints it at the cursor position.
    if (isReadOnly() && hasFocus() && caretShown_) {
        const QRect caret = cursorRect();
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        const int x = caret.center().x();
        painter.drawLine(x, caret.top(), x, caret.bottom());
    }
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::OnContentsChanged);
}

QString TMemo::Text() const {
    QString text = toPlainText();
    // The pairs go first: were the lone CR replaced before them, "a\r\nb" would become two line
    // breaks. With LF alone left, the last step makes each one CRLF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

void TMemo::SetText(const QString& text) {
    // Setting the same text again would reset the caret and the undo history. Text() has CRLF, so
    // a text with bare LF counts as different here, though OnContentsChanged then finds no change
    // to report.
    if (text == Text()) return;
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(plain);
}

void TMemo::OnContentsChanged() {
    const QString text = Text();
    // Qt sends textChanged for formatting too, which leaves the text equal.
    if (text == lastText_) return;
    lastText_ = text;
    emit changed();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    emit keyDown(VirtualKeyOf(*event), ShiftStateOf(*event));
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace platform
