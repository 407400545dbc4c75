// SPDX-License-Identifier: MIT
// Edit fields and the memo with the behaviour the window relies on:
// - setting a text runs the change handler at once, and only when the text really changes;
// - a maximum length binds what the user types or pastes (a paste is cut to fit), never
//   text the program sets;
// - a read-only field keeps its tab stop and shows the caret, and its text can be selected and copied;
// - focus by Tab selects the whole text;
// - key-downs are reported (Qt::Key and the modifiers) before the control handles them.
#pragma once

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

#include <QColor>

namespace platform {

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString& text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }  // 0: no limit
    // Pasted text loses the white space at both ends (as copied from a web page) before the
    // maximum length applies; typing is unchanged.
    void SetTrimsPastedText(bool trims) { trimsPastedText_ = trims; }
    void SetFontColor(const QColor& color);
    void SetColor(const QColor& color);
    // The caret after `position` characters with nothing selected.
    void SetSelStart(int position);
    // Selects `length` characters from the caret on; 0 keeps the caret and scrolls it into view.
    void SetSelLength(int length);

signals:
    void changed();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TypingLimit;
    void OnTextChanged(const QString& text);
    void PasteTrimmed(QClipboard::Mode mode);

    int maxLength_ = 0;
    bool trimsPastedText_ = false;
    bool settingText_ = false;
    QString lastText_;
    QTimer caretBlink_;
    bool caretShown_ = false;
};

// The memo: its text separates lines with CR LF, as the program reads and writes it, and holds
// every other character as it was typed or pasted (no-break spaces, line separators). Enter and
// Shift+Enter both make a line break. The document cannot hold U+2029, U+FDD0 or U+FDD1 as
// characters (it makes paragraph and frame breaks of them), so a pasted one is kept as U+FFFD:
// the text still lies beyond the single-byte range instead of gaining a line break.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The text with CR LF between lines. Built anew at each call: a long memo is not held twice.
    QString Text() const;
    void SetText(const QString& text);
    bool IsEmpty() const;
    // The length of Text(), without building it.
    qsizetype TextLength() const;
    // Text() piece by piece, without building it: each line, and "\r\n" between lines, as views
    // into one copy of the document's raw text. Stops at the first piece `take` refuses, and
    // then returns false.
    bool ReadText(const std::function<bool(QStringView piece)>& take) const;

signals:
    void changed();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool contentsChanged_ = false;  // characters went or came since the last change was told
};

}  // namespace platform
