// The overview page in the main window: its figures asked for again after
// each change, the reports and tasks its charts and lines open, and the
// page shown kept with the books for the next start.
#include <QCheckBox>
#include <QTabWidget>

#include "core/overview/OverviewFigures.h"
#include "core/reports/ReportBuilders.h"
#include "core/reports/ReportPresenter.h"
#include "core/safety/FolderSettings.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/TableAccess.h"
#include "gui/app/MainU.h"
#include "gui/overview/OverviewPage.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/Platform.h"

namespace {

// Answers a report's questions as the overview's figures were made: their
// folders, and the account chosen on the page; none is asked of the user.
class OverviewChoices : public ReportChooser {
  public:
    OverviewChoices(QList<int> folders, long accountRecord)
        : folders_(std::move(folders)),
          accountRecord_(accountRecord),
          before_(CurrentReportChooser()) {
        SetReportChooser(this);
    }
    ~OverviewChoices() override { SetReportChooser(before_); }
    QList<int> chooseFolders() override { return folders_; }
    long chooseAccount(AccountKind) override { return accountRecord_; }

  private:
    QList<int> folders_;
    long accountRecord_;
    ReportChooser* before_;
};

// As the report page tells it: "Report contains no data." in a box, a
// table that could not be read as any data file the program cannot use.
void tellOverviewOutcome(const ReportOutcome& outcome) {
    if (outcome.tellsUser())
        ShowPrompt(PromptKind::Information, outcome.message, BtnOk);
    else if (outcome.end == ReportEnd::Failed)
        EndOnDataFailure(Result::failure(outcome.message));
}

}  // namespace

QWidget* TFormMain::buildOverviewPage() {
    overview_ = new OverviewPage(this);
    connect(this, &TFormMain::booksChanged, this, &TFormMain::refreshOverview);
    connect(overview_, &OverviewPage::helpAsked, this, [] { Platform().showHelpTopic(200); });
    connect(overview_, &OverviewPage::monthChosen, this, &TFormMain::OverviewMonth);
    connect(overview_, &OverviewPage::expenseAccountChosen, this,
            &TFormMain::OverviewExpenseAccount);
    connect(overview_, &OverviewPage::attentionChosen, this, &TFormMain::OverviewAttention);
    return overview_;
}

void TFormMain::refreshOverview() {
    if (!started_ || closing_) return;
    OverviewRequest request;
    request.today = Today();
    request.folder = DefaultFolder;
    overview_->refresh(books_.dir(), request);
}

void TFormMain::showLastPage() {
    const QString last = LoadFolderSettings(books_.dir()).page;
    if (auto* page = pages_->findChild<QWidget*>(last); page != nullptr && !last.isEmpty())
        pages_->setCurrentWidget(page);
    // Only a page the user turns to is written down: a start changes no file.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        if (!started_ || closing_) return;
        FolderSettings settings = LoadFolderSettings(books_.dir());
        settings.page = pages_->currentWidget()->objectName();
        // Only a convenience: the page is shown all the same.
        static_cast<void>(SaveFolderSettings(books_.dir(), settings));
    });
}

void TFormMain::OverviewMonth(double from, double through) {
    const OverviewChoices choices(overview_->figures().folders, -1);
    ReportOutcome outcome;
    ReportWriter writer;
    if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenGSTINC1(books_))
        outcome = GeneralLedgerReport(books_, writer, {from, through, {}});
    tellOverviewOutcome(outcome);
    closeTables();
}

void TFormMain::OverviewExpenseAccount(int account, double from, double through) {
    ReportOutcome outcome;
    ReportWriter writer;
    if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenACC(books_)) {
        const OverviewChoices choices(overview_->figures().folders,
                                      AccountRecordOf(books_.expenseAccounts(), account));
        outcome = ExpenseDetailReport(books_, writer, {from, through, {}}, true);
    }
    tellOverviewOutcome(outcome);
    closeTables();
}

void TFormMain::OverviewAttention(const AttentionLine& line) {
    switch (line.kind) {
        case AttentionKind::Unfiled:
            if (line.incomeUnfiled)
                BtnIncomeClick();
            else
                BtnExpenseClick();
            return;
        case AttentionKind::LodgedChanged: {
            // A return counts the records of every folder.
            ReportOutcome outcome;
            ReportWriter writer;
            if (OpenFOLDER(books_) && OpenGSTEXP1(books_) && OpenACC(books_) &&
                OpenGSTINC1(books_) && OpenACCI(books_)) {
                QList<int> every;
                ForEachFolder(books_, [&](long) {
                    every << FieldNumber(books_.folders().FolNo);
                    return true;
                });
                const OverviewChoices choices(every, -1);
                outcome = TaxSummaryReport(books_, writer, {line.from, line.through, {}});
            }
            tellOverviewOutcome(outcome);
            closeTables();
            return;
        }
        case AttentionKind::BackupDue:
            BtnBackupClick();
            return;
        case AttentionKind::LockBehind:
            pages_->setCurrentWidget(pages_->findChild<QWidget*>("TabSetup"));
            lockCheckBox_->setFocus(Qt::OtherFocusReason);
            return;
    }
}
