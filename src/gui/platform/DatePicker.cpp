/*
 * A line edit that holds one committed date, date_, and shows it in the locale's short format or a
 * set format. Typed text stays uncommitted until commit parses it: success takes the date, failure
 * prompts once and returns the focus. Up/Down step by a day, PageUp/PageDown by a month, and F4 or
 * Alt+Down opens a calendar popup that is built on first use. Leaving the field commits valid
 * text, and invalid text is refused later from a zero timer. refusing_ keeps a prompt that is
 * already open from being asked again.
 */
#include "gui/platform/DatePicker.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/conversions/TypedInput.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"

// The first date comes from the system clock, before any setDate call.
DatePicker::DatePicker(QWidget* parent) : QLineEdit(parent), date_(QDate::currentDate()) {
    setMaxLength(30);
    dropDown_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    dropDown_->setToolTip("Choose from a calendar (Alt+Down)");
    connect(dropDown_, &QAction::triggered, this, &DatePicker::showCalendar);
    showDate();
}

// An invalid date is ignored, and the committed date and the text stay as they were.
void DatePicker::setDate(const QDate& date) {
    if (!date.isValid()) return;
    take(date);
}

// The text is always redrawn, which discards any typing, but dateChanged is emitted only when the
// value differs.
void DatePicker::take(const QDate& date) {
    const bool changed = date != date_;
    date_ = date;
    showDate();
    if (changed) emit dateChanged(date_);
}

void DatePicker::setDisplayFormat(const QString& format) {
    format_ = format;
    showDate();
}

// An empty format falls back to the locale's short date format.
QString DatePicker::shownFormat() const {
    return format_.isEmpty() ? AppLocale().shortDateFormat : format_;
}

void DatePicker::setCalendarPopup(bool on) {
    dropDown_->setVisible(on);
}

bool DatePicker::calendarPopup() const {
    return dropDown_->isVisible();
}

void DatePicker::showDate() {
    setText(ShowDate(date_, shownFormat()));
    setModified(false);
}

// The field counts as committed when its text equals the formatted date_, so text retyped to the
// same value is committed.
bool DatePicker::isCommitted() const {
    return text() == ShowDate(date_, shownFormat());
}

// Text that is already committed returns true without being parsed again.
bool DatePicker::commit() {
    if (isCommitted()) return true;
    const TypedDate typed = ReadTypedDate(text(), shownFormat(), CurrentYear());
    if (typed.ok()) {
        take(typed.date);
        return true;
    }
    // Leaving the field again while the message is up must not ask twice.
    if (refusing_) return false;
    refusing_ = true;
    ShowPrompt(PromptKind::Error, typed.problem, BtnOk);
    refusing_ = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The result of commit is ignored, so Return still reaches the window even after a
            // refused date.
            commit();
            // The window still sees Return (a default button, a dialog's Enter).
            QLineEdit::keyPressEvent(event);
            return;
        case Qt::Key_F4:
            showCalendar();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            if (alt && event->key() == Qt::Key_Down) {
                showCalendar();
                return;
            }
            // Typed text is committed first, and an unreadable date blocks the step. Example: Down
            // on 31 January gives 1 February; PageDown on 31 January gives the last day of
            // February, because addMonths moves to the end of a shorter month.
            if (!commit()) return;
            const int step =
                event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown ? 1 : -1;
            const bool month = event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
            take(month ? date_.addMonths(step) : date_.addDays(step));
            selectAll();
            return;
        }
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void DatePicker::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Keyboard focus selects all the text. A mouse click keeps the caret where it landed, and a
    // return from the popup keeps the text as it was.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void DatePicker::focusOutEvent(QFocusEvent* event) {
    // The calendar of its own, a menu, or another program taking the focus
    // is no leaving of the field.
    const bool leaving = event->reason() != Qt::PopupFocusReason &&
                         (!window()->isVisible() || QApplication::activeWindow() == window());
    // A readable date is taken at once; an unreadable one is refused later from the timer below.
    if (leaving && !refusing_ && !isCommitted()) {
        const TypedDate typed = ReadTypedDate(text(), shownFormat(), CurrentYear());
        if (typed.ok()) {
            take(typed.date);
        } else {
            // Told after the focus has moved on, so that the message box does
            // not interfere with the move; the focus then comes back here. A
            // window closed meanwhile (Cancel) takes nothing.
            const bool shown = window()->isVisible();
            // The zero timer runs after the focus change has finished. The window's visibility is
            // captured now, so a dialog that closes in the meantime is not prompted.
            QTimer::singleShot(0, this, [this, shown] {
                if (shown && !window()->isVisible()) return;
                if (!isCommitted()) commit();
            });
        }
    }
    QLineEdit::focusOutEvent(event);
}

void DatePicker::showCalendar() {
    // The popup and calendar are built on the first opening and then reused by later openings.
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName("calendar");
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::activated, this, &DatePicker::calendarChosen);
        connect(calendar_, &QCalendarWidget::clicked, this, &DatePicker::calendarChosen);
    }
    // What is typed so far, when it is a date, is where the calendar opens.
    const TypedDate typed = ReadTypedDate(text(), shownFormat(), CurrentYear());
    calendar_->setSelectedDate(typed.ok() ? typed.date : date_);
    popup_->adjustSize();
    // The popup opens directly below the field, lined up with its left edge.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

// Both activated and clicked lead here, so one choice can arrive twice; the second take finds the
// same date and emits no second dateChanged.
void DatePicker::calendarChosen(const QDate& date) {
    popup_->hide();
    take(date);
    // PopupFocusReason keeps focusInEvent from selecting the text on the way back from the
    // calendar.
    setFocus(Qt::PopupFocusReason);
}
