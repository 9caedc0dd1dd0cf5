// Tallywick: the desktop cash book. Started in the folder that holds the
// data tables, or given that folder as its argument; the desktop menu starts
// it with --books on the user's books folder (app/BooksFolder.h).
#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>

#include "core/seams/Prompts.h"
#include "core/store/DataStore.h"
#include "gui/app/BooksFolder.h"
#include "gui/app/MainState.h"
#include "gui/app/MainU.h"
#include "gui/platform/DataFailures.h"
#include "gui/platform/MessageBoxPrompter.h"
#include "gui/platform/Resources.h"
#include "gui/platform/TaskWindows.h"

int main(int argc, char** argv) {
    // --version and --help answer before any window, so that they need no display.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const LaunchRequest early = ParseLaunchArguments(raw);
    if (early.kind == LaunchRequest::Version) {
        std::printf("tallywick %s\n", qPrintable(ProgramVersion()));
        return 0;
    }
    if (early.kind == LaunchRequest::Help) {
        std::fputs(qPrintable(LaunchUsage()), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    InitResources();
    ConfigureApplication();
    InstallEnterPressesButtons(&app);
    // Lets the desktop match the windows with the desktop entry and its icon.
    QGuiApplication::setDesktopFileName("org.tallywick.Tallywick");
    // Qt has taken its own options (such as -style) out of the arguments by now.
    const LaunchRequest request = ParseLaunchArguments(QApplication::arguments().mid(1));
    if (request.kind == LaunchRequest::Invalid) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(request.problem), qPrintable(LaunchUsage()));
        return 2;
    }
    MessageBoxPrompter prompter;
    SetPrompter(&prompter);
    // The program's books, handed to the main window, which hands them on to
    // the windows it makes. Not destroyed when the program ends on an error
    // (std::exit): the tables stay as they are, for the next start's repair,
    // rather than being closed after the engine's own state is gone.
    DataStore books;
    const std::unique_ptr<TFormMain> main =
        LaunchMainWindow(books, request, QProcessEnvironment::systemEnvironment());
    if (!main) return 1;
    // In place before the event loop runs the main window's start-up, which
    // opens the tables first.
    InstallDataFailureHandling(books);
    return app.exec();
}
