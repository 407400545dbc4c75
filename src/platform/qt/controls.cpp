// SPDX-License-Identifier: MIT
#include "platform/qt/controls.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace platform {

// Cuts what the user adds beyond the field's maximum length; text the program sets passes whole.
class TypingLimit : public QValidator {
public:
    explicit TypingLimit(TEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int& position) const override {
        const int limit = edit_->maxLength_;
        if (edit_->settingText_ || limit == 0 || input.size() <= limit) return Acceptable;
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

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // Qt's own limit (32767) would cut text the program sets; ours binds the user only.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setValidator(new TypingLimit(this));
    connect(this, &QLineEdit::textChanged, this, &TEdit::OnTextChanged);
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

void TEdit::SetFontColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

void TEdit::SetColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    setPalette(colors);
}

void TEdit::SetSelStart(int position) { setCursorPosition(position); }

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
    emit keyDown(event->key(), event->modifiers());
    if (trimsPastedText_ && !isReadOnly() && event->matches(QKeySequence::Paste)) {
        PasteTrimmed(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::PasteTrimmed(QClipboard::Mode mode) {
    const QString text = QApplication::clipboard()->text(mode).trimmed();
    if (!text.isEmpty()) insert(text);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (trimsPastedText_) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste")) continue;
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { PasteTrimmed(QClipboard::Clipboard); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The X11 selection pasted with the middle button.
    if (trimsPastedText_ && !isReadOnly() && event->button() == Qt::MiddleButton &&
        QApplication::clipboard()->supportsSelection()) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        PasteTrimmed(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
    if (isReadOnly()) {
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

namespace {

// What the document would turn into a break if it were inserted as a character.
bool IsDocumentBreak(QChar c) {
    return c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1;
}

// Line ends as the document takes them (CR LF, CR or LF each make one break); the characters it
// cannot hold become U+FFFD. Text without such characters is passed on as it is, not copied.
QString ForTheDocument(QString text) {
    if (std::none_of(text.cbegin(), text.cend(), IsDocumentBreak)) return text;
    for (QChar& c : text) {
        if (IsDocumentBreak(c)) c = QChar::ReplacementCharacter;
    }
    return text;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    // A change is told once the document has taken it whole, and only when characters went or
    // came: a format change alone is none.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) { contentsChanged_ = contentsChanged_ || removed > 0 || added > 0; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!contentsChanged_) return;
        contentsChanged_ = false;
        emit changed();
    });
}

// The document's raw text, not toPlainText(), which turns no-break spaces into spaces and line
// separators into line ends; its only paragraph separators are the document's own breaks. The
// raw copy is the one whole copy: reading it in pieces through a cursor costs four times the
// time, as the document finds each fragment's position anew.
bool TMemo::ReadText(const std::function<bool(QStringView piece)>& take) const {
    static const QString lineEnd = QStringLiteral("\r\n");
    const QString raw = document()->toRawText();
    QStringView rest(raw);
    for (qsizetype at; (at = rest.indexOf(QChar::ParagraphSeparator)) >= 0; rest = rest.sliced(at + 1)) {
        if (!take(rest.first(at)) || !take(lineEnd)) return false;
    }
    return rest.isEmpty() || take(rest);
}

qsizetype TMemo::TextLength() const {
    // characterCount() counts one separator per block, the last one's too; each of the others
    // is a CR LF.
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

bool TMemo::IsEmpty() const { return document()->isEmpty(); }

QString TMemo::Text() const {
    QString text;
    text.reserve(TextLength());
    ReadText([&text](QStringView piece) {
        text += piece;
        return true;
    });
    return text;
}

void TMemo::SetText(const QString& text) {
    if (text.size() == TextLength() && text == Text()) return;
    setPlainText(ForTheDocument(text));
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    insertPlainText(ForTheDocument(source->text()));
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), event->modifiers());
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineBreak && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would insert a line separator; here it is a line break like Enter.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace platform
