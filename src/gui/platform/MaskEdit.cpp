/*
 * A line edit for a fixed-position mask. setEditMask() parses the mask into positions, and cells_
 * holds one character per position, with a space for an empty editable cell. shown() replaces
 * those spaces with the blank character, and render() writes the result into QLineEdit while
 * updating_ is set. Typed keys, input-method text and pastes go through enter() and erase(), which
 * change cells_ and then call userEdited() to render and signal. Text that QLineEdit changes by
 * itself reaches adoptForeignChange(), which lays it into the positions again with lay().
 */
#include "gui/platform/MaskEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isSign(QChar c) {
    return c == u'+' || c == u'-';
}

}  // namespace

MaskEdit::MaskEdit(QWidget* parent) : MaskEdit(QString(), parent) {}

MaskEdit::MaskEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) {
    // A drop would insert in the middle of the positions.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::adoptForeignChange);
    setEditMask(mask);
}

void MaskEdit::setEditMask(const QString& mask) {
    const QString old = text();
    mask_ = mask;
    positions_.clear();
    // A leading '!' right-aligns each typed piece against the literal after it; it is not a
    // position.
    rightAlign_ = mask.startsWith(u'!');
    saveLiterals_ = true;
    blank_ = u'_';

    // Position characters are read up to the first ';': '\' escapes the next character as a
    // literal, '9' is a digit, '#' a digit or sign, '0' a required digit, and anything else is a
    // literal.
    qsizetype i = rightAlign_ ? 1 : 0;
    for (; i < mask.size() && mask[i] != u';'; ++i) {
        const QChar c = mask[i];
        if (c == u'\\' && i + 1 < mask.size()) {
            positions_.append({Kind::Literal, mask[++i]});
        } else if (c == u'9') {
            positions_.append({Kind::Digit, QChar()});
        } else if (c == u'#') {
            positions_.append({Kind::DigitOrSign, QChar()});
        } else if (c == u'0') {
            positions_.append({Kind::RequiredDigit, QChar()});
        } else {
            positions_.append({Kind::Literal, c});
        }
    }
    // For "!999.99;0;*", the part after the ';' splits into "0" and "*", so literals are left out
    // of text() and '*' is the blank.
    if (i < mask.size()) {
        const QStringList rest = mask.mid(i + 1).split(u';');
        saveLiterals_ = !rest[0].startsWith(u'0');
        if (rest.size() > 1 && !rest[1].isEmpty()) blank_ = rest[1][0];
    }

    // The cells start empty with the literals in place. The old text is kept only if lay() can fit
    // it into the new mask.
    cells_ = QString(size(), u' ');
    for (qsizetype p = 0; p < size(); ++p)
        if (isLiteral(p)) cells_[p] = positions_[p].literal;
    QString cells;
    if (lay(old, cells)) cells_ = cells;

    // Shortening the line truncates it: not a change of ours to adopt.
    updating_ = true;
    // setMaxLength() may cut the line, and the textChanged it emits then is ignored because
    // updating_ is set.
    setMaxLength(static_cast<int>(size()));
    updating_ = false;
    render(cursorPosition());
}

QString MaskEdit::text() const {
    // For "99/99" with one digit missing, text() gives "12/ 5" with literals saved and "12 5"
    // without.
    if (saveLiterals_) return cells_;
    QString out;
    for (qsizetype i = 0; i < size(); ++i)
        if (!isLiteral(i)) out += cells_[i];
    return out;
}

bool MaskEdit::trySetText(const QString& value) {
    QString cells;
    if (!lay(value, cells)) return false;
    cells_ = cells;
    render(cursorPosition());
    return true;
}

// Only '0' positions are checked, and a space there counts as missing.
bool MaskEdit::isComplete() const {
    for (qsizetype i = 0; i < size(); ++i)
        if (positions_[i].kind == Kind::RequiredDigit && !isDigit(cells_[i])) return false;
    return true;
}

QChar MaskEdit::normalised(QChar c) const {
    // The blank character maps back to a space, unless the blank is a digit or sign, which stays
    // as typed.
    return c == blank_ && !isDigit(c) && !isSign(c) ? QChar(u' ') : c;
}

bool MaskEdit::takes(qsizetype i, QChar c) const {
    // Every editable kind takes a space; a literal position takes nothing.
    switch (positions_[i].kind) {
        case Kind::Digit:
            return c == u' ' || isDigit(c);
        case Kind::DigitOrSign:
            return c == u' ' || isDigit(c) || isSign(c);
        case Kind::RequiredDigit:
            return c == u' ' || isDigit(c);
        case Kind::Literal:
            break;
    }
    return false;
}

bool MaskEdit::typeable(qsizetype i, QChar c) const {
    // Typing a space into a required digit is refused, although lay() may still place one there.
    return takes(i, c) && !(c == u' ' && positions_[i].kind == Kind::RequiredDigit);
}

// Returns size() when no editable position lies at or after from.
qsizetype MaskEdit::nextEditable(qsizetype from) const {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < size(); ++i)
        if (!isLiteral(i)) return i;
    return size();
}

// Returns -1 when no editable position lies at or before from.
qsizetype MaskEdit::previousEditable(qsizetype from) const {
    for (qsizetype i = std::min(from, size() - 1); i >= 0; --i)
        if (!isLiteral(i)) return i;
    return -1;
}

bool MaskEdit::lay(const QString& value, QString& cells) const {
    QString t = value;
    for (QChar& c : t) c = normalised(c);
    const qsizetype n = size();
    cells = QString(n, u' ');
    qsizetype editable = 0;
    // First form: the same length as the mask, with every literal in its place, e.g. "12/05" for
    // "99/99".
    bool ownForm = t.size() == n;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLiteral(i)) {
            ++editable;
            continue;
        }
        cells[i] = positions_[i].literal;
        if (ownForm && t[i] != positions_[i].literal) ownForm = false;
    }
    if (ownForm) {
        for (qsizetype i = 0; i < n; ++i)
            if (!isLiteral(i)) cells[i] = takes(i, t[i]) ? t[i] : QChar(u' ');
        return true;
    }

    // What text() gives when the literals are not saved.
    if (!saveLiterals_ && editable < n && t.size() == editable) {
        bool hasLiteral = false;
        for (qsizetype i = 0; i < n && !hasLiteral; ++i)
            hasLiteral = isLiteral(i) && t.contains(positions_[i].literal);
        if (!hasLiteral) {
            qsizetype k = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (isLiteral(i)) continue;
                cells[i] = takes(i, t[k]) ? t[k] : QChar(u' ');
                ++k;
            }
            return true;
        }
    }

    // Piece by piece between the literals.
    qsizetype from = 0;   // first unread character of t
    qsizetype start = 0;  // first position of the current run of non-literals
    bool afterDigits = false;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !isLiteral(i)) continue;
        const qsizetype width = i - start;
        qsizetype end = t.size(), next = t.size();
        if (i < n) {
            const qsizetype at = t.indexOf(positions_[i].literal, from);
            if (at >= 0) {
                end = at;
                next = at + 1;
            } else if (width == 0) {
                // Nothing can stand before this literal ("$" of "$999"): the
                // text need not give it.
                end = next = from;
            }
        }
        QString piece = t.mid(from, end - from);
        from = next;
        if (piece.size() > width) piece = piece.trimmed();
        // A piece that is still too long after trimming makes the whole text refused, and cells
        // must then be ignored.
        if (piece.size() > width) return false;
        // The decimals after the last literal stay at the left: "1.5" is 1.50.
        const bool right = rightAlign_ && (i < n || !afterDigits);
        qsizetype at = right ? i - piece.size() : start;
        for (const QChar c : piece) {
            // A character the position does not take becomes a space.
            cells[at] = takes(at, c) ? c : QChar(u' ');
            ++at;
        }
        start = i + 1;
        afterDigits = afterDigits || width > 0;
    }
    return true;
}

bool MaskEdit::typeChar(QChar c, qsizetype& cursor, bool wrapToLiteral) {
    const QChar typed = normalised(c);
    // The character is placed at the next editable position at or after the cursor, and the cursor
    // moves on past it.
    const qsizetype at = nextEditable(cursor);
    if (at < size() && typeable(at, typed)) {
        cells_[at] = typed;
        cursor = nextEditable(at + 1);
        return true;
    }
    // The cursor may have skipped the literal already, after the last digit
    // before it: "123456." is one amount.
    qsizetype literal = -1;
    // Otherwise it may be a literal key: the search for that literal starts after the last
    // editable position before the cursor. With "999.99", the text "12" and '.' pressed, it finds
    // '.' at 3, and the cursor goes to 4.
    for (qsizetype i = previousEditable(cursor - 1) + 1; i < size() && literal < 0; ++i)
        if (isLiteral(i) && positions_[i].literal == c) literal = i;
    // For typing, not pasting, the search also looks at literals before the cursor.
    for (qsizetype i = 0; wrapToLiteral && i < std::min(cursor, size()) && literal < 0; ++i)
        if (isLiteral(i) && positions_[i].literal == c) literal = i;
    if (literal < 0) return false;
    cursor = nextEditable(literal + 1);
    return true;
}

void MaskEdit::blankRange(qsizetype from, qsizetype to) {
    // Literal positions are never blanked.
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, size()); ++i)
        if (!isLiteral(i)) cells_[i] = u' ';
}

void MaskEdit::enter(const QString& value, bool pasting) {
    // Kept so that a refused edit can put the cells back.
    const QString saved = cells_;
    qsizetype cursor = cursorPosition();
    if (hasSelectedText()) {
        cursor = selectionStart();
        // A literal key only moves the cursor: the separator pressed in a
        // field selected on entry must not wipe the amount.
        const qsizetype at = nextEditable(cursor);
        if (pasting || value.isEmpty() || (at < size() && typeable(at, normalised(value[0]))))
            blankRange(cursor, selectionEnd());
    }
    bool placed = false, refused = false;
    for (const QChar c : value) {
        if (typeChar(c, cursor, !pasting)) {
            placed = true;
        } else if (!pasting || !c.isSpace()) {
            refused = true;
            // A paste that drops a digit would enter another amount.
            if (pasting) break;
        }
    }
    if (refused) QApplication::beep();
    // Nothing placed means no change. A paste with a refusal restores the whole field.
    if (!placed || (pasting && refused)) {
        cells_ = saved;
        return;
    }
    userEdited(cursor);
}

void MaskEdit::erase(bool forward) {
    if (hasSelectedText()) {
        const qsizetype from = selectionStart();
        blankRange(from, selectionEnd());
        userEdited(from);
        return;
    }
    // Delete blanks the first editable position at or after the cursor, and Backspace the last one
    // before it; the cursor ends on that position.
    const qsizetype at =
        forward ? nextEditable(cursorPosition()) : previousEditable(cursorPosition() - 1);
    if (at < 0 || at >= size()) return;
    cells_[at] = u' ';
    userEdited(at);
}

void MaskEdit::cut() {
    if (isReadOnly() || !hasSelectedText()) return;
    copy();
    erase(true);
}

void MaskEdit::copy() const {
    if (!hasSelectedText()) return;
    // The copy is taken from cells_, so empty positions copy as spaces, not as the blank
    // character.
    QApplication::clipboard()->setText(cells_.mid(selectionStart(), selectionLength()));
}

void MaskEdit::paste() {
    if (!isReadOnly()) pasteText(QApplication::clipboard()->text());
}

void MaskEdit::pasteText(const QString& text) {
    // A paste handler returning true has taken the paste itself.
    if (pasteHandler_ && pasteHandler_(*this, text)) return;
    enter(text, true);
}

void MaskEdit::keyPressEvent(QKeyEvent* event) {
    // A key handler can swallow a key before any mask handling.
    if (keyHandler_ && keyHandler_(*this, *event) == KeyAction::Swallow) {
        event->accept();
        return;
    }
    applyKey(event);
}

void MaskEdit::applyKey(QKeyEvent* event) {
    // Shift and Keypad are dropped, so capitals and keypad digits still type. Only Ctrl or Meta
    // alone counts as a shortcut, so an Alt combination such as AltGr still types.
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString typed = event->text();
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (isReadOnly()) {
        passKeyOn(event);
        return;
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        erase(event->key() == Qt::Key_Delete);
    } else if (!typed.isEmpty() && typed[0].isPrint() && modifiers != Qt::ControlModifier &&
               modifiers != Qt::MetaModifier) {
        enter(typed, false);
    } else {
        passKeyOn(event);
        return;
    }
    event->accept();
}

// Navigation, selection, Return and the like are the line edit's; an edit it
// would make on its own is undone, as it would break the positions.
void MaskEdit::passKeyOn(QKeyEvent* event) {
    const qsizetype cursor = cursorPosition();
    passingKey_ = true;
    keyChangedText_ = false;
    QLineEdit::keyPressEvent(event);
    passingKey_ = false;
    // If the key changed the text, adoptForeignChange() has only noted it. render() then restores
    // the text from cells_, with the cursor where it was before the key.
    if (keyChangedText_) render(cursor);
}

void MaskEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is entered; preedit text is dropped.
    if (!isReadOnly() && !event->commitString().isEmpty()) enter(event->commitString(), false);
    event->accept();
}

void MaskEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A click puts the cursor where it was clicked.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void MaskEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Losing the focus to a popup, such as the context menu, does not count as leaving.
    if (event->reason() != Qt::PopupFocusReason) emit editingLeft();
}

void MaskEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        // A middle click pastes the primary selection at the click point, on platforms that have
        // one.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// The line edit's own menu would cut and paste characters, not positions.
void MaskEdit::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    menu->addAction(tr("Cu&t"), this, &MaskEdit::cut)->setEnabled(editable && selected);
    menu->addAction(tr("&Copy"), this, &MaskEdit::copy)->setEnabled(selected);
    menu->addAction(tr("&Paste"), this, &MaskEdit::paste)
        ->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
    // Delete blanks the selection, the same as the Delete key.
    menu->addAction(tr("Delete"), this, [this] { erase(true); })->setEnabled(editable && selected);
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &QLineEdit::selectAll)->setEnabled(size() > 0);
    menu->popup(event->globalPos());
}

QString MaskEdit::shown() const {
    QString s = cells_;
    for (qsizetype i = 0; i < size(); ++i)
        if (!isLiteral(i) && s[i] == u' ') s[i] = blank_;
    return s;
}

void MaskEdit::render(qsizetype cursor) {
    updating_ = true;
    QLineEdit::setText(shown());
    setCursorPosition(static_cast<int>(std::clamp<qsizetype>(cursor, 0, size())));
    updating_ = false;
}

void MaskEdit::userEdited(qsizetype cursor) {
    // This compares before rendering, so setModified() and textEdited come only when the visible
    // text changes.
    const bool changed = shown() != QLineEdit::text();
    render(cursor);
    if (!changed) return;
    setModified(true);
    emit textEdited(QLineEdit::text());
}

// Someone changed the line past this class (QLineEdit::setText through a
// base pointer, clear(), a key passed on): lay what is there as a text.
void MaskEdit::adoptForeignChange() {
    // Skips this class's own renders. During a passed key, it only notes the change so that
    // passKeyOn() can undo it.
    if (updating_) return;
    if (passingKey_) {
        keyChangedText_ = true;
        return;
    }
    QString cells;
    // Text that does not fit leaves cells_ as it was, and render() puts the old text back.
    if (lay(QLineEdit::text(), cells)) cells_ = cells;
    render(cursorPosition());
}
