#include "gui/platform/NumberField.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <cmath>

#include "core/conversions/DbUtil.h"
#include "core/conversions/TypedInput.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Prompts.h"
#include "gui/platform/DataFailures.h"

namespace {

// Where the mask puts its decimal separator, and how many positions lie on
// each side of it.
struct Layout {
    qsizetype point = -1;
    qsizetype whole = 0;
    qsizetype decimals = 0;
};

Layout layoutOf(const MaskEdit& edit) {
    Layout l;
    for (qsizetype i = 0; i < edit.positionCount(); ++i) {
        if (edit.isLiteralAt(i)) {
            if (l.point < 0) l.point = i;
        } else if (l.point < 0) {
            ++l.whole;
        } else {
            ++l.decimals;
        }
    }
    return l;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

class NumberTyping : public QObject {
  public:
    NumberTyping(MaskEdit* edit, const char* fmt, std::function<void(MaskEdit&)> eachKey)
        : QObject(edit), fmt_(fmt), eachKey_(std::move(eachKey)) {
        edit->installEventFilter(this);
        edit->setKeyHandler([this](MaskEdit& e, const QKeyEvent& key) { return onKey(e, key); });
        edit->setPasteHandler(
            [this](MaskEdit& e, const QString& text) { return onPaste(e, text); });
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { lastSeen_ = edit->text(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A cursor put somewhere by the mouse, or a fresh visit, starts anew.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) reset();
        // The mask, and with it the separator, may have changed since.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::ToolTip) {
            auto* edit = static_cast<MaskEdit*>(watched);
            edit->setToolTip(LargestNumberTip(edit, fmt_));
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void reset() {
        wholeFull_ = false;
        foreignPoint_ = false;
        pointTyped_ = false;
    }

    MaskEdit::KeyAction onKey(MaskEdit& edit, const QKeyEvent& key) {
        const MaskEdit::KeyAction action = typed(edit, key);
        if (eachKey_) eachKey_(edit);
        return action;
    }

    MaskEdit::KeyAction typed(MaskEdit& edit, const QKeyEvent& key) {
        // The window set the text since the last key: typing starts anew.
        if (edit.text() != lastSeen_) reset();
        const QString text = key.text();
        const bool command = key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (text.isEmpty() || !text[0].isPrint() || command) {
            reset();
            return MaskEdit::KeyAction::Apply;
        }
        const QChar c = text[0];
        const QChar point = AppLocale().decimalSeparator;
        const Layout l = layoutOf(edit);
        if (l.point < 0) return MaskEdit::KeyAction::Apply;
        const qsizetype cursor =
            edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();

        if (isDigit(c)) {
            if (foreignPoint_ && !edit.hasSelectedText() && cursor >= edit.positionCount())
                return groupAfterAll(edit, l, c);
            // No room left: the whole positions were filled by typing, or
            // the decimals are.
            if (!edit.hasSelectedText() &&
                ((wholeFull_ && cursor == l.point + 1) || cursor >= edit.positionCount())) {
                refuseTooLarge(edit);
                return MaskEdit::KeyAction::Swallow;
            }
            wholeFull_ = false;
            // The digit lands on the first free position from the cursor on.
            qsizetype at = cursor;
            while (at < edit.positionCount() && edit.isLiteralAt(at)) ++at;
            if (at == l.point - 1) wholeFull_ = true;
            return MaskEdit::KeyAction::Apply;
        }
        if (c == point) {
            if (pointTyped_) return refuseSeparator(edit, c);
            pointTyped_ = true;
            wholeFull_ = false;
            return relaid(edit) ? MaskEdit::KeyAction::Apply : MaskEdit::KeyAction::Swallow;
        }
        if (c == u'.' || c == u',') {
            // Taken as the decimal point for now: what the whole part held is
            // kept in case a third digit shows it was a group separator.
            if (pointTyped_) return refuseSeparator(edit, c);
            QString whole = edit.text().left(l.point);
            whole.remove(u' ');
            if (!relaid(edit)) return MaskEdit::KeyAction::Swallow;
            edit.setCursorPosition(static_cast<int>(l.point + 1));
            wholeBefore_ = whole;
            foreignPoint_ = true;
            pointTyped_ = true;
            wholeFull_ = false;
            return MaskEdit::KeyAction::Swallow;
        }
        reset();
        return MaskEdit::KeyAction::Apply;
    }

    // The text laid out in the field's format, as a decimal point does it;
    // false (the user was told) when it is no number.
    bool relaid(MaskEdit& edit) {
        QString laid;
        if (!ReformatAmountEdit(edit.text(), fmt_, &laid)) return false;
        edit.setText(laid);
        lastSeen_ = edit.text();
        return true;
    }

    // A third digit after the separator taken as the point: the separator
    // grouped the thousands, and the digits typed after it are whole ones.
    MaskEdit::KeyAction groupAfterAll(MaskEdit& edit, const Layout& l, QChar digit) {
        QString decimals = edit.text().mid(l.point + 1);
        decimals.remove(u' ');
        const QString whole = wholeBefore_ + decimals + digit;
        foreignPoint_ = false;
        pointTyped_ = false;
        if (whole.size() > l.whole) {
            refuseTooLarge(edit);
            return MaskEdit::KeyAction::Swallow;
        }
        // Laid as typing lays it, from the left, the cursor after the last digit.
        QString cells = whole + QString(l.whole - whole.size(), u' ') +
                        AppLocale().decimalSeparator + QString(l.decimals, u' ');
        edit.setText(cells);
        edit.setCursorPosition(static_cast<int>(whole.size()));
        edit.setModified(true);
        lastSeen_ = edit.text();
        wholeFull_ = whole.size() == l.whole;
        return MaskEdit::KeyAction::Swallow;
    }

    MaskEdit::KeyAction refuseSeparator(MaskEdit& edit, QChar c) {
        QApplication::beep();
        ShowPrompt(
            PromptKind::Information,
            QString("'%1' cannot stand here: the number already has its decimal separator.").arg(c),
            BtnOk);
        edit.setFocus();
        return MaskEdit::KeyAction::Swallow;
    }

    void refuseTooLarge(MaskEdit& edit) {
        QApplication::beep();
        const QString tip = LargestNumberTip(&edit, fmt_);
        edit.setProperty("refusal", tip);
        QToolTip::showText(edit.mapToGlobal(QPoint(0, edit.height())), tip, &edit);
    }

    bool onPaste(MaskEdit& edit, const QString& text) {
        const Layout l = layoutOf(edit);
        double value = 0;
        reset();
        if (!ReadTypedNumber(text, AppLocale().decimalSeparator, AppLocale().thousandSeparator,
                             static_cast<int>(l.decimals), &value)) {
            QApplication::beep();
            ShowPrompt(PromptKind::Error,
                       QString("'%1' is not a valid floating point value.").arg(text.trimmed()),
                       BtnOk);
            return true;
        }
        if (!edit.trySetText(FormatNumber(fmt_, value))) {
            refuseTooLarge(edit);
            return true;
        }
        edit.setModified(true);
        emit edit.textEdited(static_cast<QLineEdit&>(edit).text());
        if (eachKey_) eachKey_(edit);
        return true;
    }

    const char* fmt_;
    std::function<void(MaskEdit&)> eachKey_;
    bool wholeFull_ = false;     // typing filled the last whole position
    bool foreignPoint_ = false;  // the other separator was taken as the point
    bool pointTyped_ = false;    // a decimal point was typed since the field was entered
    QString wholeBefore_;        // the whole part as it was typed before it
    QString lastSeen_;           // the text as the last key left it
};

}  // namespace

void SetUpNumberField(MaskEdit* edit, const char* fmt, std::function<void(MaskEdit&)> eachKey) {
    new NumberTyping(edit, fmt, std::move(eachKey));
    edit->setToolTip(LargestNumberTip(edit, fmt));
}

QString LargestNumberTip(const MaskEdit* edit, const char* fmt) {
    const Layout l = layoutOf(*edit);
    const double largest = std::pow(10.0, static_cast<double>(l.whole)) -
                           std::pow(10.0, -static_cast<double>(l.decimals));
    return QString("This field holds at most %1.").arg(FormatNumber(fmt, largest).trimmed());
}

// The whole number in a field's text, as the setup fields read it; a text
// that is no number is reported as the platform reports it.
bool WholeNumber(const QString& text, int* value) {
    QString t = text.trimmed();
    bool ok = false;
    int v = t.toInt(&ok);
    if (!ok) {
        ShowPrompt(PromptKind::Error, QString("'%1' is not a valid integer value.").arg(t), BtnOk);
        return false;
    }
    *value = v;
    return true;
}
