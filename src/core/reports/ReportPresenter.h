// What a report builder hands its work to, so that the same builder serves
// the desktop program and the command-line tool:
//  - the presenter shows the finished document (the viewer window) or
//    writes it to a file (the command-line tool, tests);
//  - the chooser asks which folders and which account a report covers (the
//    folder selection window and the account picker) or answers from the
//    command line.
// And the list of reports by name, which the command-line tool runs.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "core/ledger/LedgerOps.h"
#include "core/reports/ReportBuilders.h"
#include "core/store/DataStore.h"

class ReportWriter;
struct ReportRequest;

class ReportPresenter {
  public:
    virtual ~ReportPresenter() = default;
    // The finished report, its document holding at least one row; returns
    // when the user is done with it. The report lives until then only.
    virtual void present(const ReportWriter& report) = 0;
};

class ReportChooser {
  public:
    virtual ~ReportChooser() = default;
    // With FOLDER open and two or more folders in it: the folders chosen,
    // in list order (empty: the report is not run).
    virtual QList<int> chooseFolders() = 0;
    // With the account table of that kind open (ACC or ACCI): the record
    // number of the chosen account, or -1 when none was chosen.
    virtual long chooseAccount(AccountKind kind) = 0;
};

// Shows the finished report through the presenter in force; without one
// nothing is shown.
void ShowReport(const ReportWriter& report);
// Asks the chooser in force; without one no folder and no account is chosen.
QList<int> ChooseFolders();
long ChooseAccount(AccountKind kind);

// Installs a presenter or chooser (not owned); null removes it. The program
// installs its windows once (ReportWindows.h), the command-line tool its own
// for one command.
void SetReportPresenter(ReportPresenter* presenter);
void SetReportChooser(ReportChooser* chooser);
ReportPresenter* CurrentReportPresenter();
ReportChooser* CurrentReportChooser();

// ---- The reports by name -------------------------------------------------------

struct ReportEntry {
    QString name;           // as the command line names it: "income-summary"
    QList<TableId> tables;  // opened, each on its first tag, before build runs
    QString accountType;    // "E" or "I" for the reports of one account; empty otherwise
    // Writes the report of the books given into the writer given and says
    // how it ended.
    std::function<ReportOutcome(DataStore&, ReportWriter&, const ReportRequest&)> build;
};

// Adds a report, or replaces the one of the same name.
void RegisterReport(const ReportEntry& entry);
void UnregisterReport(const QString& name);
// Null for a name no report has.
const ReportEntry* FindReport(const QString& name);
QStringList ReportNames();
