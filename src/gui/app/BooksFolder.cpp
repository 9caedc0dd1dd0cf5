/*
 * Reads the command line, then finds or makes the folder of the books, moves into it and opens the
 * main window. ParseLaunchArguments turns the arguments into a LaunchRequest. EnterStartFolder
 * acts on it: it changes to a folder that was named, or it resolves the books folder through
 * BooksFolderPath and creates it when missing with PrepareBooksFolder. LaunchMainWindow then fixes
 * the current folder as the books' folder before any window opens. A folder is made by building
 * new tables in a hidden temporary folder beside it and renaming that into place without replacing
 * anything, so a second start racing this one never gets a half-made folder.
 */
#include "gui/app/BooksFolder.h"
#include "core/store/DataStore.h"

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/seams/Prompts.h"
#include "core/store/NewTables.h"
#include "gui/app/MainU.h"
#include "gui/app/TaskWindowSet.h"

const char kSampleBusinessQuestion[] = "Start with a sample business to try Tallywick?";

namespace {

bool isHelp(const QString& arg) {
    return arg == "--help" || arg == "-h";
}

LaunchRequest invalid(const QString& problem) {
    LaunchRequest r;
    r.kind = LaunchRequest::Invalid;
    r.problem = problem;
    return r;
}

// The path is resolved against the current folder at the time of the call, which changes once
// EnterStartFolder moves into a folder.
QString absolute(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Renames from to to unless something is at to already; EEXIST then.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag is not supported here, so only those fall through to the
    // fallback. Any other error is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: the window between the test and the
    // rename is as small as it can be made there.
    std::error_code ec;
    if (std::filesystem::symlink_status(to.constData(), ec).type() !=
        std::filesystem::file_type::not_found)
        return EEXIST;
    // On failure the rename's own errno is returned, and 0 on success, matching the first branch.
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

}  // namespace

LaunchRequest ParseLaunchArguments(const QStringList& args) {
    // --version and --help are checked before anything else, so they win even beside an unknown
    // option.
    for (const QString& arg : args) {
        if (arg == "--version") return LaunchRequest{LaunchRequest::Version, {}, {}};
        if (isHelp(arg)) return LaunchRequest{LaunchRequest::Help, {}, {}};
    }
    bool books = false;
    QString booksFolder;
    QStringList folders;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--books") {
            books = true;
            // The next argument is taken as the folder only when it does not start with '-'. For
            // example, "--books work" gives Books with "work", while "--books" alone gives an
            // empty folder that BooksFolderPath fills in later.
            if (i + 1 < args.size() && !args[i + 1].startsWith('-')) booksFolder = args[++i];
        } else if (arg.startsWith("--books=")) {
            books = true;
            // Eight characters is the length of "--books=".
            booksFolder = arg.mid(8);
            if (booksFolder.isEmpty()) return invalid("--books= needs a folder.");
        } else if (arg.startsWith('-')) {
            return invalid("Unknown option: " + arg);
        } else {
            folders << arg;
        }
    }
    if (books && !folders.isEmpty()) return invalid("Give either a folder or --books, not both.");
    if (folders.size() > 1) return invalid("Give one folder.");
    if (books) return LaunchRequest{LaunchRequest::Books, booksFolder, {}};
    if (folders.size() == 1) return LaunchRequest{LaunchRequest::FolderArgument, folders[0], {}};
    // With no arguments, the request is left at its defaults.
    return LaunchRequest{};
}

QString LaunchUsage() {
    return "Usage: tallywick [DIR]\n"
           "       tallywick --books [DIR]\n"
           "\n"
           "Tallywick, a cash book for GST or VAT, works on the tables of one folder:\n"
           "  (no argument)  the current folder\n"
           "  DIR            the folder DIR\n"
           "  --books [DIR]  your books folder: DIR, or the folder that TALLYWICK_BOOKS\n"
           "                 names, or $XDG_DATA_HOME/Tallywick/books\n"
           "                 (~/.local/share/Tallywick/books). When it is not there yet\n"
           "                 it is made with new tables, empty or with a sample business;\n"
           "                 a folder that is there is used as it is.\n"
           "  --version      print the version and end\n"
           "  --help         print this text and end\n";
}

QString BooksFolderPath(const QString& named, const QProcessEnvironment& env) {
    // The order of choice is: the named folder, then TALLYWICK_BOOKS, then XDG_DATA_HOME, then
    // HOME. A relative XDG_DATA_HOME such as "data" is ignored, and an empty HOME falls back to
    // QDir::homePath().
    if (!named.isEmpty()) return absolute(named);
    const QString fromEnvironment = env.value("TALLYWICK_BOOKS");
    if (!fromEnvironment.isEmpty()) return absolute(fromEnvironment);
    QString data = env.value("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        QString home = env.value("HOME");
        if (home.isEmpty()) home = QDir::homePath();
        data = home + "/.local/share";
    }
    return absolute(data + "/Tallywick/books");
}

bool PrepareBooksFolder(const QString& dir, QString* error) {
    namespace fs = std::filesystem;
    const QByteArray target = QFile::encodeName(dir);
    std::error_code ec;
    // A link is something there too, even one that leads nowhere.
    if (fs::symlink_status(target.constData(), ec).type() != fs::file_type::not_found) {
        // is_directory follows a link, so a link to a folder is used as it is. Anything else that
        // is there, a dead link included, is refused.
        if (fs::is_directory(target.constData(), ec)) return true;
        *error = QString("The books folder %1 cannot be used: it is not a folder.").arg(dir);
        return false;
    }
    const QFileInfo info(dir);
    const QString parent = info.absolutePath();
    // The parent must exist, because the temporary folder is made inside it.
    if (!QDir().mkpath(parent)) {
        *error = QString("The folder %1 could not be made.").arg(parent);
        return false;
    }
    // The question is asked before anything is made; any answer but Yes makes empty tables.
    const bool sample =
        ShowPrompt(PromptKind::Confirmation, kSampleBusinessQuestion, BtnYes | BtnNo) == BtnYes;
    // Only the user can read the new folder.
    QTemporaryDir work(parent + "/." + info.fileName() + "-new-XXXXXX");
    if (!work.isValid()) {
        *error = QString("The books folder %1 could not be made: %2").arg(dir, work.errorString());
        return false;
    }
    // On failure here the QTemporaryDir still removes itself as it goes out of scope.
    if (Result made = CreateTables(work.path(), sample, false); !made) {
        *error = QString("The books folder %1 could not be made: %2").arg(dir, made.message());
        return false;
    }
    const int failed = renameNoReplace(QFile::encodeName(work.path()), target);
    // If the target appeared in the meantime and is a folder, that folder is used, and the
    // QTemporaryDir removes our copy at scope end. If something that is not a folder appeared,
    // this falls through to the error.
    if (failed == EEXIST && fs::is_directory(target.constData(), ec)) {
        // Another start made it meanwhile: theirs is used, ours goes.
        return true;
    }
    if (failed != 0) {
        *error = QString("The books folder %1 could not be made: %2")
                     .arg(dir, QString::fromLocal8Bit(std::strerror(failed)));
        return false;
    }
    // The folder now lives at the target, so removal is turned off before the QTemporaryDir is
    // destroyed.
    work.setAutoRemove(false);
    return true;
}

bool EnterStartFolder(const LaunchRequest& request, const QProcessEnvironment& env,
                      QString* error) {
    switch (request.kind) {
        case LaunchRequest::FolderArgument: {
            // A relative folder is taken from the folder the program started in.
            if (QDir::setCurrent(request.folder)) return true;
            // The message says whether the folder is missing or is there but cannot be entered.
            const QString folder = absolute(request.folder);
            *error = QFileInfo::exists(folder)
                         ? QString("The folder %1 cannot be opened.").arg(folder)
                         : QString("The folder %1 does not exist.").arg(folder);
            return false;
        }
        case LaunchRequest::Books: {
            const QString books = BooksFolderPath(request.folder, env);
            if (!PrepareBooksFolder(books, error)) return false;
            if (!QDir::setCurrent(books)) {
                *error = QString("The books folder %1 cannot be opened.").arg(books);
                return false;
            }
            return true;
        }
        default:
            return true;
    }
}

void TellStartEnds(PromptKind kind, const QString& text) {
    // The message goes to standard error, flushed at once, and is also shown as a prompt, so it is
    // seen whether or not a window can appear.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    ShowPrompt(kind, text, BtnOk);
}

std::unique_ptr<TFormMain> LaunchMainWindow(DataStore& books, const LaunchRequest& request,
                                            const QProcessEnvironment& env) {
    QString error;
    if (!EnterStartFolder(request, env, &error)) {
        TellStartEnds(PromptKind::Error, error);
        return nullptr;
    }
    // The folder the program was started in, or was given: from here on the
    // books know it, and nothing reads the current folder to find them.
    books.setDir(QDir::currentPath());
    auto main = std::make_unique<TFormMain>(books);
    // When ClaimBooks fails, no window is returned and the task windows are never made.
    if (!main->ClaimBooks()) return nullptr;
    // The task windows are made once, after the main window, and kept to the end.
    CreateTaskWindows(books, main.get());
    main->show();
    return main;
}
