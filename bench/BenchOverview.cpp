// The overview on the large books: how long after the main window shows its
// figures arrive (the figures, then the attention lines, which read every
// record), and how long the main window takes to show while the page works
// out its figures beside it against the same show with the page's reading
// held back. Also the figures alone on the calling thread, and the page's
// own widgets. Each the fastest of a few runs, on the offscreen platform
// unless another is set.
//
//   bench_overview [--records N] [--dir PATH] [--runs K]
//
// N expense and N income records (1,000,000 of each by default) over ten
// years, 200 expense and 100 income accounts, 20 folders.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BigBooks.h"
#include "core/conversions/DbUtil.h"
#include "core/overview/OverviewFigures.h"
#include "core/seams/Clock.h"
#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "gui/app/MainU.h"
#include "gui/overview/OverviewPage.h"
#include "gui/platform/Platform.h"
#include "gui/platform/Resources.h"
#include "gui/records/RecordWindows.h"
#include "gui/reports/ReportWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// No splash kept up, no window waited on: the run times the program's work.
class QuickPlatform : public PlatformServices {
  public:
    void wait(double) override {}
};

class CountingPrompter : public Prompter {
  public:
    int ask(PromptKind, const QString& text, int buttons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.toLocal8Bit().constData());
        return (buttons & BtnNo) ? BtnNo : BtnOk;
    }
};

struct WindowRun {
    double shown = 0;       // from the window made to its first painting done
    double figures = 0;     // from shown to the figures on the page
    double everything = 0;  // from shown to the attention lines on the page
};

// The main window made, started and shown on the books; with held, the
// page's reading waits until the window is shown.
WindowRun runWindow(DataStore& books, bool held) {
    WindowRun run;
    bool figures = false, attention = false;
    const auto t0 = Clock::now();
    Clock::time_point shownAt;
    {
        std::unique_ptr<SoleUse> hold = held ? std::make_unique<SoleUse>() : nullptr;
        auto main = std::make_unique<TFormMain>(books);
        QObject::connect(main->overviewPage(), &OverviewPage::figuresShown, [&] {
            if (!figures) run.figures = seconds(shownAt);
            figures = true;
        });
        QObject::connect(main->overviewPage(), &OverviewPage::attentionShown, [&] {
            if (!attention) run.everything = seconds(shownAt);
            attention = true;
        });
        if (!main->StartUp()) {
            std::fprintf(stderr, "bench_overview: the main window did not start\n");
            std::exit(1);
        }
        main->show();
        main->repaint();
        run.shown = seconds(t0);
        shownAt = Clock::now();
        hold.reset();
        while (!attention) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        main->close();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitResources();
    const QStringList args = app.arguments();
    const auto runs = static_cast<int>(BenchOption(args, "--runs", 3));
    const BigBooksRun big(args);
    const QString& dir = big.dir;

    // The books' last day: the last twelve months are full.
    const double today = BigBooksFirstDay() + 3650;
    SetFixedNow(today + 0.5);
    double figuresAlone = 1e9, attentionAlone = 1e9;
    for (int r = 0; r < runs; ++r) {
        OverviewFigures f;
        const auto t = Clock::now();
        double atFigures = 0;
        const Result read = ReadOverview(dir, {today, -1}, &f,
                                         [&](const OverviewFigures&) { atFigures = seconds(t); });
        if (!read) {
            std::fprintf(stderr, "bench_overview: %s\n", read.message().toLocal8Bit().constData());
            return 1;
        }
        figuresAlone = std::min(figuresAlone, atFigures);
        attentionAlone = std::min(attentionAlone, seconds(t));
        if (r == 0)
            std::printf("this fiscal year: income %.2f, expenses %.2f, tax owed %.2f\n",
                        static_cast<double>(f.year.income) / 100,
                        static_cast<double>(f.year.expenses) / 100,
                        static_cast<double>(f.year.taxOwed()) / 100);
    }
    std::printf("figures on the calling thread: %.3f s; with the attention lines: %.3f s\n",
                figuresAlone, attentionAlone);

    QuickPlatform platform;
    SetPlatform(&platform);
    CountingPrompter prompter;
    SetPrompter(&prompter);
    DataStore books;
    books.setDir(dir);
    WindowRun with{1e9, 1e9, 1e9}, without{1e9, 1e9, 1e9};
    // The first window of the process pays for fonts and styles once.
    static_cast<void>(runWindow(books, false));
    for (int r = 0; r < runs; ++r) {
        const WindowRun a = runWindow(books, false), b = runWindow(books, true);
        with = {std::min(with.shown, a.shown), std::min(with.figures, a.figures),
                std::min(with.everything, a.everything)};
        without = {std::min(without.shown, b.shown), std::min(without.figures, b.figures),
                   std::min(without.everything, b.everything)};
    }
    double page = 1e9;
    for (int r = 0; r < runs; ++r) {
        const auto t = Clock::now();
        OverviewPage built;
        page = std::min(page, seconds(t));
    }
    std::printf(
        "main window shown: %.3f s with the overview reading beside it, %.3f s with its "
        "reading held back (%.2f x)\n",
        with.shown, without.shown, with.shown / without.shown);
    std::printf(
        "figures on the page %.3f s after the window showed (target 0.5 s), the "
        "attention lines %.3f s after\n",
        with.figures, with.everything);
    std::printf("the overview page's widgets made in %.3f s\n", page);
    SetPrompter(nullptr);
    SetPlatform(nullptr);
    return 0;
}
