#include "gui/period/PeriodWindows.h"

#include <QWidget>

#include "core/seams/AppLocale.h"
#include "gui/period/ArchiveU.h"
#include "gui/period/PmtImportU.h"
#include "gui/period/RateChangeU.h"
#include "gui/platform/DatePicker.h"
#include "gui/platform/TaskWindows.h"

namespace {

template <typename Window>
void makeOnce(DataStore& books, QWidget* parent, const char* name) {
    if (TaskWindow(name) != nullptr) return;
    auto* w = new Window(books, parent);
    RegisterTaskWindow(name, w);
    // A registry entry must never outlive its window.
    QObject::connect(w, &QObject::destroyed, [name, w] {
        if (TaskWindow(name) == w) RegisterTaskWindow(name, nullptr);
    });
}

}  // namespace

void CreatePeriodWindows(DataStore& books, QWidget* parent) {
    makeOnce<TRateChange>(books, parent, "TRateChange");
    makeOnce<TPmtImport>(books, parent, "TPmtImport");
    makeOnce<TArchive>(books, parent, "TArchive");
}

void SetUpDatePicker(DatePicker* picker) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(AppLocale().shortDateFormat);
}

// Hiding a modal window would end its event loop; a window that cannot be
// seen keeps it.
OutOfSight::OutOfSight(QWidget* window) : window_(window), opacity_(window->windowOpacity()) {
    window_->setWindowOpacity(0.0);
    if (QWidget* main = window_->parentWidget()) main->repaint();
}

OutOfSight::~OutOfSight() {
    window_->setWindowOpacity(opacity_);
}
