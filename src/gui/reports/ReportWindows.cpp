#include "gui/reports/ReportWindows.h"

#include <QDialog>

#include "core/reports/ReportPresenter.h"
#include "core/reports/ReportWriter.h"
#include "gui/ledger/PickAccU.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"
#include "gui/reports/MultFolU.h"
#include "gui/reports/ReportU.h"

namespace {

// The one viewer and folder selection of the program: a registry of windows.
TReportF* g_viewer = nullptr;
TMultFol* g_multFol = nullptr;

// The finished report in the viewer, until the user closes it.
class ViewerPresenter : public ReportPresenter {
  public:
    void present(const ReportWriter& report) override {
        if (!g_viewer) return;
        g_viewer->setReport(&report);
        Platform().showModal(g_viewer);
        g_viewer->setReport(nullptr);
    }
};

class WindowChooser : public ReportChooser {
  public:
    QList<int> chooseFolders() override {
        if (!g_multFol) return {};
        Platform().showModal(g_multFol);
        return g_multFol->SelectedFolders();
    }
    // The account picker of the account setup, of the kind asked for,
    // handed 0: a record number, 0 from its New button, -1 when left.
    long chooseAccount(AccountKind kind) override {
        auto* picker = qobject_cast<TPickAcc*>(TaskWindow("TPickAcc"));
        if (picker == nullptr) return -1;
        return picker->showFor(kind, 0);
    }
};

ViewerPresenter g_presenter;
WindowChooser g_chooser;

// The rows of a printed page, measured on the printer of the books the
// viewer shows; it goes with the viewer, so that it never outlives them.
struct ViewerPageLines {
    DataStore* books;
    int operator()() const { return PrinterPageLines(*books); }
};

// A window that goes (with a test's main window) leaves nothing behind that
// would reach it.
void registerWindow(const char* name, QDialog* window) {
    RegisterTaskWindow(name, window);
    QObject::connect(window, &QObject::destroyed, [name, window] {
        if (TaskWindow(name) == window) RegisterTaskWindow(name, nullptr);
        if (window == g_viewer) {
            g_viewer = nullptr;
            if (CurrentReportPresenter() == &g_presenter) SetReportPresenter(nullptr);
            if (CurrentPageLinesSource().target<ViewerPageLines>() != nullptr)
                SetPageLinesSource(nullptr);
        }
        if (window == g_multFol) {
            g_multFol = nullptr;
            if (CurrentReportChooser() == &g_chooser) SetReportChooser(nullptr);
        }
    });
}

}  // namespace

void CreateReportWindows(DataStore& books, QWidget* parent) {
    g_viewer = new TReportF(books, parent);
    g_multFol = new TMultFol(books, parent);
    registerWindow("TReportF", g_viewer);
    registerWindow("TMultFol", g_multFol);
    SetReportPresenter(&g_presenter);
    SetReportChooser(&g_chooser);
    SetPageLinesSource(ViewerPageLines{&books});
}

TReportF* ReportForm() {
    return g_viewer;
}

TMultFol* MultFolForm() {
    return g_multFol;
}
