// tallywick-cli report: builds a report from the tables of a folder with the
// builder the desktop program uses, and writes it as text, tab-delimited
// text or PDF instead of showing it.
#pragma once

#include <QStringList>
#include <QTextStream>

#include "core/Result.h"

class ReportWriter;
struct SettingsRecord;

// args: DIR NAME --from YYYY-MM-DD --through YYYY-MM-DD [--folders all|N,N,...]
// [--account N] --format txt|tab|pdf [--out FILE]. Returns the exit code:
// 0 written, 1 no report (the reason on err) or a failure, 2 a usage error.
int RunReportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// Whether the command (report or tax-return) needs Qt's painting (a PDF):
// the program must then run a QGuiApplication.
bool ReportCommandNeedsPainting(const QStringList& args);

// The report's printed pages as a PDF file, on A4 in the report font of
// the settings, as the report command writes it. Fails, with the reason,
// when the file cannot be written or the program runs without painting.
Result SaveReportPdfFile(const ReportWriter& report, const SettingsRecord& settings,
                         const QString& fileName);

// The usage lines of the command.
extern const char kReportUsage[];

// args: DIR --from YYYY-MM-DD --through YYYY-MM-DD --format csv|xlsx
// [--folders all|N,N,...] [--out FILE]: the journal for the accountant
// (Journal.h). The exit codes as RunReportCommand's.
int RunExportJournalCommand(const QStringList& args, QTextStream& out, QTextStream& err);
extern const char kExportJournalUsage[];
