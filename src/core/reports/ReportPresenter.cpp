/*
 * Keeps the presenter and chooser installed for report builders in two file-scope pointers.
 * ShowReport, ChooseFolders and ChooseAccount forward to whichever is installed; without one they
 * do nothing, return an empty list or return -1. Reports are kept by name in a vector that is
 * built on first use. Registering a name that is already present replaces that entry, so no two
 * entries share a name.
 */
#include "core/reports/ReportPresenter.h"

#include <QStringList>
#include <vector>

namespace {

// Seams set by the program once, or by the command-line tool for one command.
ReportPresenter* g_presenter = nullptr;
ReportChooser* g_chooser = nullptr;

// The vector is built on the first call, not at program start, so any file can register reports
// during its own static initialization.
std::vector<ReportEntry>& reports() {
    static std::vector<ReportEntry> list;
    return list;
}

}  // namespace

void ShowReport(const ReportWriter& report) {
    if (g_presenter != nullptr) g_presenter->present(report);
}

QList<int> ChooseFolders() {
    return g_chooser != nullptr ? g_chooser->chooseFolders() : QList<int>();
}

long ChooseAccount(AccountKind kind) {
    return g_chooser != nullptr ? g_chooser->chooseAccount(kind) : -1;
}

void SetReportPresenter(ReportPresenter* presenter) {
    g_presenter = presenter;
}
void SetReportChooser(ReportChooser* chooser) {
    g_chooser = chooser;
}
ReportPresenter* CurrentReportPresenter() {
    return g_presenter;
}
ReportChooser* CurrentReportChooser() {
    return g_chooser;
}

void RegisterReport(const ReportEntry& entry) {
    // Removing the entry first keeps names unique. A report that is registered again moves to the
    // end, which changes the order ReportNames gives.
    UnregisterReport(entry.name);
    reports().push_back(entry);
}

void UnregisterReport(const QString& name) {
    auto& list = reports();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->name == name) {
            // erase invalidates the iterator, so the loop stops here. RegisterReport never leaves
            // a second entry with the same name to find.
            list.erase(it);
            return;
        }
    }
}

// The pointer refers into the vector, so a later RegisterReport or UnregisterReport can move the
// element and leave the pointer dangling.
const ReportEntry* FindReport(const QString& name) {
    for (const ReportEntry& e : reports())
        if (e.name == name) return &e;
    return nullptr;
}

QStringList ReportNames() {
    QStringList names;
    for (const ReportEntry& e : reports()) names << e.name;
    return names;
}
