// A one-line edit with a fixed layout of character positions: the amount,
// rate, cheque and account fields of the windows.
//
// The mask has up to three sections separated by ';':
//   pattern ; save-literals flag ; blank character
// e.g. "!######.99;1;_". The pattern gives one position per character:
//   '9'  an optional digit;
//   '#'  an optional digit or sign ('+' or '-');
//   '0'  a required digit (typing a blank into it is refused; isComplete()
//        tells whether every such position is filled);
//   '\'  makes the character after it a literal;
//   anything else is a literal: shown at its place, kept there, never typed
//        over (the decimal separator, '.' or ',' as the mask says).
// A leading '!' takes no position: it makes a value shorter than its positions
// sit at their right end (leading blanks), as amounts read; without it values
// sit at the left. The flag '0' leaves the literals out of text(); anything
// else, or no flag, keeps them. The blank character defaults to '_'.
//
// Two forms of the contents:
//   text()        the program's form: a blank (' ') in every unfilled
//                 position, the literals in place: "   123.45", "      .  ".
//   displayText() what the user sees, QLineEdit's own string: the blank
//                 character in unfilled positions: "___123.45".
// text(), setText(), cut(), copy(), paste() and the "text" property of
// MaskEdit hide QLineEdit's; text() through a QLineEdit pointer gives the
// displayed form, and a text set that way is still laid as setText() lays it.
// textChanged() and textEdited() carry the displayed form. Edits by the user
// set isModified(); setText() clears it, as QLineEdit's does.
//
// Laying a text (setText, trySetText, the "text" property):
//   - A text with one character per position and the literals in place is
//     taken position by position (setText(text()) changes nothing); with the
//     flag '0' so is a text with one character per non-literal position.
//   - Otherwise the text is cut at the pattern's literals (the first
//     occurrence of each, in order) and each piece goes into the positions
//     between those literals: with '!' at their right end, except the piece
//     after the last literal when positions come before it (the decimals),
//     which goes to the left end, so "1.5" reads "     1.5 ". A text
//     without the separator is all integer part; a literal with no position
//     before it ("$" in "!$999") need not be in the text.
//   - The blank character counts as a blank when it is no digit or sign.
//     Digits are ASCII digits only.
//   - A character that its position does not take becomes a blank.
//   - A piece longer than its positions loses its outer blanks; if it is
//     still too long the whole text is refused and the field keeps what it
//     had: dropping digits would show a different amount, and a cash book
//     must rather show the old one. trySetText() reports the refusal.
//   - setText keeps the cursor position and clears the selection.
//
// Editing (the field is always in overwrite mode):
//   - A typed character that its position takes replaces it and the cursor
//     moves to the next non-literal position; on a literal the cursor first
//     moves to the next non-literal one. A blank (space) clears an optional
//     position. Typing a literal character moves the cursor just past that
//     literal: the next one after the last non-literal position before the
//     cursor (so one the cursor has just skipped counts), else the first in
//     the field. Anything else is refused with a beep.
//   - With a selection, a key that fills a position first blanks the
//     selected positions; a literal key only moves the cursor.
//   - Backspace blanks the non-literal position before the cursor and moves
//     there; Delete blanks the one at or after the cursor and moves onto it;
//     either blanks the selection when there is one. Cut copies and blanks.
//   - Pasting types the clipboard text from the cursor (after blanking a
//     selection), except that a literal is only looked for forwards; if a
//     character other than white space cannot be placed, nothing is pasted.
//   - Copying puts the selected characters on the clipboard, with blanks as
//     spaces (never the blank character).
//   - Cursor keys, Home, End and selecting work as in any line edit.
//     Backspace and Delete act on one position whatever the modifiers; other
//     editing shortcuts (undo, deleting to the end of the line, ...) do
//     nothing. Text from an input method is typed like keys.
//   - The maximum length is the number of positions. An empty mask has no
//     positions: nothing can be typed.
//
// Hooks:
//   - The key handler sees every key press the widget receives (Tab and
//     Backtab move the focus before that) before it is applied. It may change
//     the field, setText() included; the key is then applied to the new
//     contents at the cursor. Returning KeyAction::Swallow drops the key.
//     Pasted text, input-method text and text set by the program do not pass
//     through it.
//   - The paste handler, when set, is given the text of every paste (the
//     keyboard's, the menu's, the middle button's) first; returning true
//     means it dealt with it, and the text is not typed in.
//   - editingLeft() is emitted when the field loses the focus, except to a
//     popup (its own context menu, a completer): the windows reformat there.
// Taking the focus other than by the mouse selects the whole contents, so
// that what is typed replaces what the window put there.
// The text colour is the palette's Text role, as for any line edit.
#pragma once

#include <QChar>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <functional>

class QContextMenuEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

class MaskEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString editMask READ editMask WRITE setEditMask)
    Q_PROPERTY(QString text READ text WRITE setText USER true)

  public:
    enum class KeyAction { Apply, Swallow };
    using KeyHandler = std::function<KeyAction(MaskEdit& edit, const QKeyEvent& key)>;
    using PasteHandler = std::function<bool(MaskEdit& edit, const QString& text)>;

    explicit MaskEdit(QWidget* parent = nullptr);
    explicit MaskEdit(const QString& mask, QWidget* parent = nullptr);

    // A new mask re-lays the current text into it (all blanks if refused).
    void setEditMask(const QString& mask);
    QString editMask() const { return mask_; }

    QString text() const;
    void setText(const QString& value) { trySetText(value); }
    // false when the text is refused (see above); the field is then unchanged.
    bool trySetText(const QString& value);

    // Every required ('0') position holds a digit.
    bool isComplete() const;

    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }
    void setPasteHandler(PasteHandler handler) { pasteHandler_ = std::move(handler); }
    // The positions of the pattern, literals included.
    qsizetype positionCount() const { return size(); }
    bool isLiteralAt(qsizetype i) const { return i >= 0 && i < size() && isLiteral(i); }

    void cut();
    void copy() const;
    void paste();

  signals:
    void editingLeft();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    enum class Kind : unsigned char { Digit, DigitOrSign, RequiredDigit, Literal };
    struct Position {
        Kind kind;
        QChar literal;
    };

    qsizetype size() const { return positions_.size(); }
    bool isLiteral(qsizetype i) const { return positions_[i].kind == Kind::Literal; }
    QChar normalised(QChar c) const;
    bool takes(qsizetype i, QChar c) const;     // when laying a text
    bool typeable(qsizetype i, QChar c) const;  // when typing
    qsizetype nextEditable(qsizetype from) const;
    qsizetype previousEditable(qsizetype from) const;
    bool lay(const QString& value, QString& cells) const;
    bool typeChar(QChar c, qsizetype& cursor, bool wrapToLiteral);
    void blankRange(qsizetype from, qsizetype to);
    void enter(const QString& value, bool pasting);
    void erase(bool forward);
    void applyKey(QKeyEvent* event);
    void passKeyOn(QKeyEvent* event);
    void pasteText(const QString& text);
    QString shown() const;
    void render(qsizetype cursor);
    void userEdited(qsizetype cursor);
    void adoptForeignChange();

    QString mask_;
    QList<Position> positions_;
    QString cells_;  // text() with the literals, whatever the flag says
    bool rightAlign_ = false;
    bool saveLiterals_ = true;
    QChar blank_ = u'_';
    KeyHandler keyHandler_;
    PasteHandler pasteHandler_;
    bool updating_ = false;
    bool passingKey_ = false;
    bool keyChangedText_ = false;
};
