// Backup of the five data tables into a folder the user chooses, and their
// restore from there. Only the tables travel: the settings table stays as it
// is, and the index files are made again after a restore (RebuildIndexes).
//
// Neither ever leaves a set half done. A backup writes the five new .bak
// files under temporary names and puts them in place of the old ones only
// when all five are complete and synced; a restore first checks that all
// five backup files are there, copies them beside the tables under
// temporary names, opens each with the engine to check its fields, and only
// then puts the five in place of the live tables. Whatever fails before that
// leaves the tables (or the earlier backup) as they were, byte for byte; so
// does a failed rename among the five, whose earlier renames are undone.
//
// No table may be open while either runs. Every file is read and written
// through the engine's file system (xbase::defaultFileSystem()).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Result.h"

class DataStore;

// What a copy may have to ask the user. The desktop program asks with the
// program's messages (PromptedCopyQuestions); the command-line tool, with
// no one to change a disk, writes them out and gives up.
class CopyQuestions {
  public:
    virtual ~CopyQuestions() = default;
    // A backup found its disk full while writing backupFile ("ACC.bak"):
    // true to try again (another disk may be in now), false to give up.
    virtual bool diskFull(const QString& backupFile) = 0;
    // A backup found its disk write protected: true to try again.
    virtual bool writeProtected() = 0;
    // A restore from removable media found no backupFile: true to look
    // again (the disk that holds it is in now), false to give up.
    virtual bool insertDisk(const QString& backupFile) = 0;
    // ... and it is still not there: source is the full path looked for.
    virtual void notFound(const QString& source) = 0;
};

// What a backup says when the disk fills while it writes backupFile
// ("ACC.bak"): "Disk Full. Insert another disk." and, on a line of its own,
// the file, so that the two do not run together.
QString DiskFullMessage(const QString& backupFile);

// The questions as information messages through the prompts seam:
// DiskFullMessage(file), "Disk is Write Protected",
// "Insert disk containing " + file (each OK and Cancel, OK = true) and
// "Unable to find " + path + line break + "Function Aborted" (OK).
class PromptedCopyQuestions : public CopyQuestions {
  public:
    bool diskFull(const QString& backupFile) override;
    bool writeProtected() override;
    bool insertDisk(const QString& backupFile) override;
    void notFound(const QString& source) override;
};

// How many times a file's copy is tried before it counts as failed.
constexpr int kCopyTries = 3;

// Backup (toBackup): copies alias + ".dbf" of ACC, ACCI, FOLDER, GSTEXP1 and
// GSTINC1 from dataDir to alias + ".bak" in dir. Restore: copies them back
// from dir over the tables of dataDir. dir may end with a path separator or
// not, and is trimmed of blanks; paths are used whole, however long. File
// names are found without regard to case.
//
// Shows "Copying Data Files" with progress 10 in the status line, then 30,
// 40, 50, 90 and 100 as each table is copied. The set is tried at most
// kCopyTries times, each try from the first table (after a full disk the
// user may have put in another one), so a copy that keeps failing fails
// after three tries. In a backup a full or write-protected disk is put to
// the questions before the next try (there is none after the last). A
// missing table fails at once; a
// restore from removable media (OnRemovableMedia) that lacks a backup file
// asks for the disk that holds it before giving up.
//
// A restore makes a restore point of the tables of dataDir (core/safety/RestorePoints.h)
// once the backup's tables are copied and checked, just before the first of
// them takes a table's place; a point that cannot be written fails the
// restore with its message, nothing changed.
//
// Fails, saying why, when the set could not be copied; the tables of dataDir
// (restore) or the .bak files of dir (backup) are then as they were, unless
// the disk refused even to put them back: then the failure, and *keptAside
// (when given) line by line, name the file each replaced one is kept in
// ("<file> is kept as <file>"). The copy of a table is durable (the file and
// its folder synced) before the result is ok.
Result CopyDataFiles(DataStore& books, bool toBackup, const QString& dir, const QString& dataDir,
                     CopyQuestions& questions, QStringList* keptAside = nullptr);
// A backup that succeeds is noted in the folder's settings, with the day
// (Now()) and the tables' stamp; a settings file that cannot be written
// costs the backup nothing.

// What the files of the record, account and folder tables of dataDir say
// of their last change (size and time of each), as a short text: another
// text means a change. Empty when none of them is there.
QString BooksStamp(const QString& dataDir);

// One table to put in place: its alias ("ACC", .. "ZORN1"), the file that
// holds what it is to hold, and the progress shown once it is copied.
struct TableSource {
    QString alias;
    QString path;
    int progress = 0;
};

// Puts the tables of sources in place of those of dataDir, all or none, in
// the restore's order: each is copied beside the tables, opened to check
// that it is the table it stands for, and only when all are there are the
// live tables copied aside and the new ones renamed over them. Fails, saying
// why, leaving the tables as they were (or, when the disk refused even to
// put them back, naming in the failure and in *keptAside where each is
// kept). No table may be open; the index files are not touched (the caller
// makes them again).
Result PutTablesInPlace(const std::vector<TableSource>& sources, const QString& dataDir,
                        QStringList* keptAside = nullptr);

// What a restore (and an undo) writes beside the tables, durably, before it
// renames the first new table into place, and removes once the last is in.
extern const char* const kPutBackNote;  // "tallywick.putback"

// Finishes a put-back that a power cut or a crash stopped between two
// renames, so that the tables are all the old ones or all the new ones: when
// dataDir holds the note, every new table that is there whole is renamed into
// place (or, should one be missing, the tables kept aside go back), and the
// files of the put-back are cleared away. Nothing to do without the note. To
// be called before anything opens the tables; the index files must then be
// checked (RebuildIndexes(true)). *finished tells whether there was a note.
// Fails, saying why, when the files cannot be renamed; the note then stays
// for the next try.
Result FinishPutBack(const QString& dataDir, bool* finished = nullptr);

// True when dir lies on removable media: a folder on a drive A: or B:, on a
// volume mounted where the desktop mounts removable media (/media,
// /run/media), or on a device the system marks removable.
bool OnRemovableMedia(const QString& dir);
// Tests only: decides OnRemovableMedia instead; an empty function restores
// the system's answer.
void SetRemovableMediaRule(std::function<bool(const QString&)> rule);
