// tallywick-cli: the data store's work without windows.
#pragma once

#include <QDate>
#include <QStringList>
#include <QTextStream>

// Runs one command (args without the program name). Returns the exit code:
// 0 done, 1 the work failed, 2 a usage error.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err);

// The date of the date option name ("--from") given as text (*date), or the
// usage problem when text is no date written YYYY-MM-DD.
QString ParseDateOption(const QString& name, const QString& text, QDate* date);
// The usage problem of a period from --from to --through that ends before
// it starts, or an empty text.
QString PeriodOrderProblem(const QDate& from, const QDate& through);
// The usage problem of a lock date (--until) the books cannot keep, or an
// empty text: the tables' dates begin on 1900-01-01.
QString LockDateProblem(const QDate& until);
// Tells on err of the lock's lines in the settings file of the books in dir
// that cannot be read (the lock then counts as off); nothing when there are
// none. Every command on a books folder says this first; its exit code does
// not change.
void TellUnreadSettings(const QString& dir, QTextStream& err);
// Tells on err that the index files of the tables (aliases) are out of date
// and how to make them again: a reading command reads with the tags and
// cannot mend them, and fails instead of giving an answer without the
// records they miss.
void TellIndexFilesOutOfDate(const QString& dir, const QStringList& aliases, QTextStream& err);
