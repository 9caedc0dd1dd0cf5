// A date field: the day, month and year are typed as numbers, with or
// without separators, in the locale's order (ReadTypedDate), or chosen from
// a calendar that drops down from the button at its right end (or Alt+Down,
// F4). It is one stop for Tab. Up and Down move the date a day, Page Up and
// Page Down a month.
//
// What is typed counts when the field is left or Return is pressed: a date
// is shown again in the display format, and dateChanged() tells of a new one;
// a text that is no date is refused with a message, the field keeps the
// focus with the text selected, and date() stays the last date taken.
// Taking the focus other than by the mouse selects the whole text, so that
// typing replaces it.
//
// Its calls are those of a date edit: date(), setDate(), setDisplayFormat(),
// setCalendarPopup(), dateChanged() and editingFinished().
#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

class QCalendarWidget;
class QFrame;

class DatePicker : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)

  public:
    explicit DatePicker(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows the date; an invalid one is ignored.
    void setDate(const QDate& date);
    // The format the date is shown in; empty (as at first) for the
    // locale's short date format as it is when the date is shown.
    QString displayFormat() const { return format_; }
    void setDisplayFormat(const QString& format);
    // The calendar button; on by default.
    void setCalendarPopup(bool on);
    bool calendarPopup() const;

    // Takes what is typed, as leaving the field does: true when the text is
    // a date (then the date); false when the user has been told it is not.
    bool commit();
    // The text shows date() (nothing typed is waiting to be taken).
    bool isCommitted() const;

    // Drops down the calendar.
    void showCalendar();

  signals:
    void dateChanged(const QDate& date);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void showDate();
    void take(const QDate& date);
    void calendarChosen(const QDate& date);

    QDate date_;
    QString format_;
    QString shownFormat() const;
    QAction* dropDown_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    bool refusing_ = false;
};
