// The Program Setup page: the report font, the printer, the fiscal year, the
// tax's name and rate, and the lock of filed periods, each saved as soon as
// it is changed.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "core/conversions/DbUtil.h"
#include "core/period/PeriodOps.h"
#include "core/safety/FolderSettings.h"
#include "core/seams/AppLocale.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "core/store/Settings.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/MaskEdit.h"
#include "gui/platform/NumberField.h"
#include "gui/platform/Platform.h"
#include "gui/platform/QtDates.h"

namespace {

// Month lengths for the fiscal-year start: February always has 28 days.
int FiscalMonthLength(int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month >= 1 && month <= 12) ? days[month - 1] : 0;
}

}  // namespace

void TFormMain::showFontText() {
    const QFont font = ReportFont(books_);
    reportFontText_->setText(font.family() + "@" + QString::number(font.pointSize()));
}

// The printer that reports print on now: the one chosen while the system
// has it, else the system's default.
void TFormMain::fillPrinterText() {
    const PrinterChoice& choice = books_.folderSettings().printer;
    const QList<SystemPrinter> printers = Platform().systemPrinters();
    printerText_->setText(PrinterName(PrinterFor(printers, choice.name)) +
                          (choice.landscape ? "-Landscape" : "-Portrait"));
}

void TFormMain::colourRate() {
    QPalette p = taxRateEdit_->palette();
    p.setColor(QPalette::Text, taxRateEdit_->text().contains('-') ? Qt::red : Qt::black);
    taxRateEdit_->setPalette(p);
}

void TFormMain::FillSetupPage() {
    showFontText();
    fillPrinterText();
    fiscalMonthEdit_->setText(QString::number(books_.settings().FyMonth));
    fiscalDayEdit_->setText(QString::number(books_.settings().FyDay));
    taxNameEdit_->setText(books_.settings().GSTString.trimmed());
    taxRateEdit_->setEditMask(QString("!##") + AppLocale().decimalSeparator + "9999;1;_");
    taxRateEdit_->setText(FormatNumber("%7.4f", books_.settings().GSTRate));
    colourRate();
    taxRateLabel_->setText(books_.settings().GSTString.trimmed() + " Rate");
    showLock();
}

void TFormMain::showLock() {
    const FolderSettings& lock = books_.folderSettings();
    double date = lock.lockDate;
    if (date <= 0) {
        // Nothing locked yet: offer the end of the last complete fiscal year,
        // the period most likely filed.
        double from = 0;
        LastCompleteFiscalYear(books_, Today(), &from, &date);
    }
    const QSignalBlocker b1(lockCheckBox_), b2(lockDatePicker_);
    lockDatePicker_->setDisplayFormat(AppLocale().shortDateFormat);
    lockDatePicker_->setDate(DayToQDate(date));
    lockCheckBox_->setChecked(lock.lockEnabled);
    lockDateShown_ = date;
}

// Only the lock's two lines change; the rest of the file stays as it is. A
// file that cannot be written leaves the lock as stored, and the page shows that.
void TFormMain::saveLock(bool enabled, double date) {
    const QString dir = books_.dir();
    FolderSettings next = LoadFolderSettings(dir);
    next.lockEnabled = enabled;
    next.lockDate = date;
    Result saved = SaveFolderSettings(dir, next);
    if (saved) {
        books_.folderSettings() = next;
        lockDateShown_ = date;
        emit booksChanged();
        return;
    }
    ShowPrompt(PromptKind::Warning, "The lock date could not be saved:\n" + saved.message(), BtnOk);
    books_.folderSettings() = LoadFolderSettings(dir);
    showLock();
}

void TFormMain::reloadSettings() {
    if (OpenZORN1(books_)) {
        LoadSettings(books_);
        closeTables();
    }
    FillSetupPage();
}

void TFormMain::saveSettings() {
    Result saved = SaveSettingsToTable(books_);
    if (saved) {
        emit booksChanged();
        return;
    }
    if (!saved.unopenedFile().isEmpty()) return EndOnDataFailure(saved);
    ShowPrompt(PromptKind::Warning, "The settings could not be saved:\n" + saved.message(), BtnOk);
}

void TFormMain::BtnFontClick() {
    bool accepted = false;
    const QFont chosen = Platform().chooseFont(this, ReportFont(books_), &accepted);
    books_.settings().FontName = chosen.family();
    books_.settings().FontSize = chosen.pointSize();
    showFontText();
    saveSettings();
}

// The choice is kept with the books, in their settings file: the settings
// table has no field for it. It is in force for this run even when the
// file cannot be written.
void TFormMain::BtnPSetupClick() {
    PrinterChoice choice = books_.folderSettings().printer;
    if (Platform().printerSetup(this, Platform().systemPrinters(), &choice) &&
        !(choice == books_.folderSettings().printer)) {
        books_.folderSettings().printer = choice;
        const QString dir = books_.dir();
        FolderSettings next = LoadFolderSettings(dir);
        next.printer = choice;
        Result saved = SaveFolderSettings(dir, next);
        if (!saved)
            ShowPrompt(PromptKind::Warning,
                       "The printer set-up could not be saved:\n" + saved.message(), BtnOk);
    }
    fillPrinterText();
}

void TFormMain::MaskEdit3Exit() {
    int n = 0;
    if (!WholeNumber(fiscalMonthEdit_->text(), &n)) return;
    if (n < 1 || n > 12) {
        ShowPrompt(PromptKind::Information, "Month must be between 1 and 12", BtnOk);
        QTimer::singleShot(0, fiscalMonthEdit_, [this] { fiscalMonthEdit_->setFocus(); });
        return;
    }
    books_.settings().FyMonth = n;
    if (FiscalMonthLength(n) < books_.settings().FyDay) {
        books_.settings().FyDay = FiscalMonthLength(n);
        fiscalDayEdit_->setText(QString::number(books_.settings().FyDay));
    }
    saveSettings();
}

void TFormMain::MaskEdit4Exit() {
    int n = 0;
    if (!WholeNumber(fiscalDayEdit_->text(), &n)) return;
    if (n >= 1 && n <= FiscalMonthLength(books_.settings().FyMonth)) {
        books_.settings().FyDay = n;
        saveSettings();
        return;
    }
    ShowPrompt(PromptKind::Information, "Invalid Day for Specified Month", BtnOk);
    QTimer::singleShot(0, fiscalDayEdit_, [this] { fiscalDayEdit_->setFocus(); });
}

void TFormMain::Edit3Exit() {
    QString text = taxNameEdit_->text().trimmed();
    if (text == books_.settings().GSTString.trimmed()) return;
    books_.settings().GSTString = text;
    taxRateLabel_->setText(text + " Rate");
    saveSettings();
}

void TFormMain::CheckBox1Click() {
    saveLock(lockCheckBox_->isChecked(), QDateToDay(lockDatePicker_->date()));
}

void TFormMain::DateTimePicker3Exit() {
    const double date = QDateToDay(lockDatePicker_->date());
    if (date == lockDateShown_) return;
    saveLock(lockCheckBox_->isChecked(), date);
}

void TFormMain::MaskEdit5Exit() {
    QString laid;
    if (!ReformatAmountEdit(taxRateEdit_->text(), "%7.4f", &laid)) return;
    taxRateEdit_->setText(laid);
    colourRate();
    double x = 0;
    if (!TextToFloat(taxRateEdit_->text(), &x)) return;
    if (x != books_.settings().GSTRate) {
        books_.settings().GSTRate = x;
        saveSettings();
    }
}
