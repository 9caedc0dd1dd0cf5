/*
 * Builds the four record windows once each and registers them by name, and supplies the helpers
 * the income and expense editors share. Those helpers cover masked amount fields laid out in
 * "%9.2f" and coloured red while negative, the tax recalculation, filling and reading choice
 * lists, a filter that swallows typing in those lists, a focus test, save-failure reporting and a
 * scoped busy cursor. Window creation goes through the task-window registry, and a window's entry
 * there is cleared when that window is destroyed.
 */
#include "gui/records/RecordWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "core/conversions/DbUtil.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Prompts.h"
#include "core/store/Settings.h"
#include "core/store/TableAccess.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/NumberField.h"
#include "gui/platform/TaskWindows.h"
#include "gui/records/ExpenseU.h"
#include "gui/records/IncomeU.h"
#include "gui/records/PickExpU.h"
#include "gui/records/PickIncU.h"

namespace {

template <typename Window>
void makeOnce(DataStore& books, QWidget* parent, const char* name) {
    // A second call finds the name already registered and builds nothing, so CreateRecordWindows
    // can run again without making duplicate windows.
    if (TaskWindow(name) != nullptr) return;
    auto* w = new Window(books, parent);
    // The window is parented to parent, so Qt deletes it along with parent; that deletion fires
    // the destroyed hook below, which empties the registry entry.
    RegisterTaskWindow(name, w);
    // A registry entry must never outlive its window (tests make a main
    // window, and with it these, many times over).
    QObject::connect(w, &QObject::destroyed, [name] { RegisterTaskWindow(name, nullptr); });
}

// Filters the typing out of the choice lists.
class TypingFilter : public QObject {
  public:
    explicit TypingFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Any key whose text starts with a printable character is swallowed. Arrow and other
            // navigation keys carry empty or non-printing text, so they still reach the box: the
            // list can be stepped through but not searched by typing.
            if (!text.isEmpty() && text[0].isPrint()) return true;
        }
        // Every other event goes on to the base filter, which lets it through.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void CreateRecordWindows(DataStore& books, QWidget* parent) {
    makeOnce<TPickInc>(books, parent, "TPickInc");
    makeOnce<TIncome>(books, parent, "TIncome");
    makeOnce<TPickExp>(books, parent, "TPickExp");
    makeOnce<TExpense>(books, parent, "TExpense");
}

// ---- Editors ------------------------------------------------------------------------

QString AmountMask() {
    // With a comma as the locale's separator the mask reads "!######,99;1;_".
    return QString("!######") + AppLocale().decimalSeparator + "99;1;_";
}

void ColourFromText(MaskEdit* edit) {
    QPalette p = edit->palette();
    // A minus anywhere in the text counts, so "   -12.50" turns red. The palette is copied,
    // changed and set back on the widget.
    p.setColor(QPalette::Text, edit->text().contains('-') ? Qt::red : Qt::black);
    edit->setPalette(p);
}

void SetUpAmountField(MaskEdit* edit) {
    // The callback recolours the field each time NumberField calls it.
    SetUpNumberField(edit, "%9.2f", [](MaskEdit& e) { ColourFromText(&e); });
}

bool ReformatAmountField(MaskEdit* edit) {
    QString laid;
    // On failure the field keeps its text and its colour; the laid-out text arrives only through
    // laid.
    if (!ReformatAmountEdit(edit->text(), "%9.2f", &laid)) return false;
    edit->setText(laid);
    ColourFromText(edit);
    return true;
}

void RecalcGstFields(DataStore& books, bool included, MaskEdit* amount, MaskEdit* tax) {
    // At a rate of zero or below the tax field is left untouched, even when included is ticked.
    if (books.settings().GSTRate <= 0) return;
    double g = 0;
    if (included) {
        double a = 0;
        // If the amount does not parse, the error shows the text with its blanks removed, e.g. "
        // 12.x" appears as '12.x', and the tax field keeps its old value.
        if (!TextToFloat(amount->text(), &a)) {
            QString t = amount->text();
            t.remove(' ');
            ShowPrompt(PromptKind::Error,
                       QString("'%1' is not a valid floating point value.").arg(t), BtnOk);
            return;
        }
        // When included is unticked, g stays 0, so the tax field reads 0.00.
        g = TaxContained(a, books.settings().GSTRate);
    }
    tax->setText(FormatNumber("%9.2f", g));
    ColourFromText(tax);
}

bool FillChoiceBox(QComboBox* box, DATA4* d, FIELD4* number, FIELD4* text, int wanted) {
    const ChoiceList list = LoadChoices(d, number, text, wanted);
    box->clear();
    box->addItems(list.items);
    // An empty list selects index -1, so ChosenNumber later returns false. Otherwise list.match
    // decides which item is selected.
    box->setCurrentIndex(list.items.isEmpty() ? -1 : list.match);
    // The result comes from list.empty, whether the table had records, and not from how many items
    // the box received.
    return !list.empty;
}

bool ChosenNumber(const QComboBox* box, int* number) {
    // The current text is parsed only while an item is selected; with index -1, number is left
    // unwritten.
    return box->currentIndex() >= 0 && ChoiceNumber(box->currentText(), number);
}

void DiscardTyping(QComboBox* box) {
    // The filter is parented to the box and deleted with it.
    box->installEventFilter(new TypingFilter(box));
}

bool LeftInsideWindow(const QWidget* window) {
    // A hidden window counts as left inside, so a field that loses focus as its window closes is
    // handled as an ordinary leave.
    return !window->isVisible() || QApplication::activeWindow() == window;
}

bool ScreenAmount(const MaskEdit* edit, double* value) {
    // Nothing is shown when the text does not parse; the caller decides what to say.
    return TextToFloat(edit->text(), value);
}

void ReportSaveFailure(const Result& failure) {
    // The table did not open again after the save: the program cannot go on.
    if (!failure.unopenedFile().isEmpty()) return EndOnDataFailure(failure);
    // Any other failure is only a warning, and the program carries on.
    ShowPrompt(PromptKind::Warning,
               "The record could not be saved; nothing was changed:\n" + failure.message(), BtnOk);
}

BusyCursor::BusyCursor() {
    // Qt stacks override cursors, so nested BusyCursors each restore exactly one level. Copying is
    // deleted so that no single cursor is restored twice.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}
