// Where the desktop program works, chosen from its command line before the
// main window is made.
//
// Started by hand, the program works in the current folder or in the folder
// given as its argument, and never makes a table there. Started with
// --books (as the desktop menu starts it), it works in the user's books
// folder, and makes that folder with new tables the first time, after
// asking once whether to fill them with the sample business.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/seams/Prompts.h"

class DataStore;
class TFormMain;

// What the command line asks for.
struct LaunchRequest {
    enum Kind {
        CurrentFolder,   // no argument
        FolderArgument,  // one folder: work there
        Books,           // --books [DIR]: the user's books folder
        Version,         // --version
        Help,            // --help or -h
        Invalid,         // anything else: problem says what
    };
    Kind kind = CurrentFolder;
    QString folder;  // FolderArgument: the folder; Books: the DIR of --books, or empty
    QString problem;
};

// Reads the arguments (without the program's name). --version and --help
// win wherever they stand, so that they work whatever else was given.
LaunchRequest ParseLaunchArguments(const QStringList& args);

// The text --help prints.
QString LaunchUsage();

// The question asked before the books folder is made.
extern const char kSampleBusinessQuestion[];

// The books folder, as an absolute path: the folder named with --books, or
// the one in TALLYWICK_BOOKS, or $XDG_DATA_HOME/Tallywick/books, with
// ~/.local/share when XDG_DATA_HOME is unset or not absolute (as the XDG
// base directory rules say). Relative names are taken from the current folder.
QString BooksFolderPath(const QString& named, const QProcessEnvironment& env);

// Makes the books folder when nothing is there yet: asks the sample
// question (Yes: the sample business; No: empty tables), writes the tables
// in a new folder beside it and renames that into place, so that the books
// folder is either whole or absent. A folder that is already there is used
// as it is, whatever it holds; nothing in it is added, changed or removed.
// False with a message in *error when the folder cannot be made, or the
// path names something that is not a folder.
bool PrepareBooksFolder(const QString& dir, QString* error);

// Makes the folder the request names the current folder, after preparing
// the books folder for --books. False with a message in *error, naming the
// folder, when the books folder cannot be made or entered, or a folder
// argument cannot be entered (the program then stays where it is: it must
// not work on the books of another folder than the one named).
bool EnterStartFolder(const LaunchRequest& request, const QProcessEnvironment& env, QString* error);

// Tells why the start ends: on standard error, for whoever started the
// program from a terminal, then in a message of kind (OK).
void TellStartEnds(PromptKind kind, const QString& text);

// The start once the command line is read, in an order that shows no
// window before the books are known to be there and free: enters the folder
// (EnterStartFolder), takes the books' lock and checks their tables
// (TFormMain::ClaimBooks), and only then makes the main window with its task
// windows and shows it; its start-up (the splash, the tables opened) runs
// from the event loop. The window works on books, which learn their folder
// here and must outlive it. Null when the program must end (exit status 1),
// after the one message that says why.
std::unique_ptr<TFormMain> LaunchMainWindow(DataStore& books, const LaunchRequest& request,
                                            const QProcessEnvironment& env);
