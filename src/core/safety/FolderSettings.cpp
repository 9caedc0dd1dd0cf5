/*
 * Reads and writes the folder's settings file, a text of name=value lines kept beside the tables.
 * LoadFolderSettings starts from FolderSettings' defaults and lets each line it understands set
 * one field, keeping any lock line it cannot read so that UnreadLockLinesMessage can name it and
 * the lock counts as off. SaveFolderSettings reads the same file again, keeps every line whose
 * name is not one of its own, and then writes its own names afresh, so lines it does not know
 * survive a save. Both reach the file through the engine's file system, and neither keeps it open
 * between calls.
 */
#include "core/safety/FolderSettings.h"

#include <QStringList>
#include <algorithm>
#include <memory>

#include "core/conversions/DbUtil.h"
#include "xbase/Errors.h"
#include "xbase/FileSystem.h"

// The file lives in the data folder itself; settingsPath joins the two.
const char* const kFolderSettingsFile = "tallywick.ini";

namespace {

const char* const kLockEnabled = "LockEnabled";
const char* const kLockDate = "LockDate";
const char* const kRestorePointsKept = "RestorePointsKept";
const char* const kBackupFolder = "BackupFolder";
const char* const kLastBackup = "LastBackup";
const char* const kLastBackupStamp = "LastBackupStamp";
const char* const kBackupReminderDays = "BackupReminderDays";
const char* const kPage = "Page";
const char* const kPrinter = "Printer";
const char* const kPrinterOrientation = "PrinterOrientation";
const char* const kPrinterPaper = "PrinterPaper";

std::string settingsPath(const QString& dataDir) {
    return xbase::joinPath(dataDir.toStdString(), kFolderSettingsFile);
}

// The file's lines, or none when it is missing or unreadable.
QStringList readLines(const QString& dataDir) {
    std::unique_ptr<xbase::File> f;
    uint64_t size = 0;
    if (!xbase::defaultFileSystem()
             ->open(settingsPath(dataDir), xbase::OpenMode::Read, &f)
             .isOk() ||
        !f->size(&size).isOk())
        return {};
    // At most 64 KiB are read: a longer file is cut there, and its last line may come out partial.
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(size, 64 * 1024)), '\0');
    size_t got = 0;
    if (!f->read(0, bytes.data(), bytes.size(), &got).isOk()) return {};
    bytes.resize(got);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .split(QLatin1Char('\n'));
}

bool splitLine(const QString& line, QString* name, QString* value) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq is -1 without '=' and 0 when the line starts with it; neither gives a name, so such a
    // line is no setting, and a save keeps it as it stands.
    if (eq <= 0) return false;
    *name = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// A lock date as written ("2026-06-30"), or none (empty: 0). The books'
// dates begin on 1900-01-01; an earlier day would read as no lock at all.
bool readLockDate(const QString& value, double* day) {
    *day = 0;
    if (value.isEmpty()) return true;
    const QStringList parts = value.split(QLatin1Char('-'));
    if (parts.size() != 3) return false;
    bool ok[3] = {false, false, false};
    const int y = parts[0].toInt(&ok[0]), m = parts[1].toInt(&ok[1]), d = parts[2].toInt(&ok[2]);
    // Each of the three parts must be a whole number and the year at least 1900; TryEncodeDate
    // then turns away a day no calendar has, such as month 13, and the caller counts the line as
    // unread.
    return ok[0] && ok[1] && ok[2] && y >= 1900 && TryEncodeDate(y, m, d, day);
}

// The eleven names a save writes afresh; a line with any other name is copied through unchanged.
bool isOurs(const QString& name) {
    return name == QLatin1String(kLockEnabled) || name == QLatin1String(kLockDate) ||
           name == QLatin1String(kRestorePointsKept) || name == QLatin1String(kBackupFolder) ||
           name == QLatin1String(kLastBackup) || name == QLatin1String(kLastBackupStamp) ||
           name == QLatin1String(kBackupReminderDays) || name == QLatin1String(kPage) ||
           name == QLatin1String(kPrinter) || name == QLatin1String(kPrinterOrientation) ||
           name == QLatin1String(kPrinterPaper);
}

}  // namespace

FolderSettings LoadFolderSettings(const QString& dataDir) {
    FolderSettings s;
    for (const QString& raw : readLines(dataDir)) {
        QString name, value;
        if (!splitLine(raw, &name, &value)) continue;
        if (name == QLatin1String(kLockEnabled)) {
            s.lockEnabled = value == QLatin1String("1");
            // Only "1" and "0" are understood: "yes" leaves the lock off and is kept as an unread
            // line.
            if (!s.lockEnabled && value != QLatin1String("0")) s.unreadLockLines << raw.trimmed();
        } else if (name == QLatin1String(kLockDate)) {
            // yyyy-MM-dd; empty while no date was ever set.
            double d = 0;
            if (readLockDate(value, &d))
                s.lockDate = d;
            else
                s.unreadLockLines << raw.trimmed();
        } else if (name == QLatin1String(kRestorePointsKept)) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // A count that is not a number or lies outside 1..1000 leaves the default, or an
            // earlier line's value, in place; the same holds for the reminder days below, within
            // 1..3660.
            if (ok && n >= 1 && n <= 1000) s.restorePointsKept = n;
        } else if (name == QLatin1String(kBackupFolder)) {
            s.backupFolder = value;
        } else if (name == QLatin1String(kLastBackup)) {
            bool ok = false;
            const double day = value.toDouble(&ok);
            // A day number of 0 or less, or no number at all, records no backup.
            if (ok && day > 0) s.lastBackup = day;
        } else if (name == QLatin1String(kLastBackupStamp)) {
            s.lastBackupStamp = value;
        } else if (name == QLatin1String(kPage)) {
            s.page = value;
        } else if (name == QLatin1String(kBackupReminderDays)) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (ok && n >= 1 && n <= 3660) s.backupReminderDays = n;
        } else if (name == QLatin1String(kPrinter)) {
            s.printer.name = value;
        } else if (name == QLatin1String(kPrinterOrientation)) {
            s.printer.landscape = value == QLatin1String("Landscape");
        } else if (name == QLatin1String(kPrinterPaper)) {
            s.printer.paper = value;
        }
    }
    // The lock holds only with a date and no unread lock line: LockEnabled=1 with LockDate empty
    // gives lockDate 0, so lockEnabled ends false. When a name repeats, the later line sets the
    // field, but every unread lock line stays counted.
    if (s.lockDate <= 0 || !s.unreadLockLines.isEmpty()) s.lockEnabled = false;
    return s;
}

QString UnreadLockLinesMessage(const FolderSettings& settings) {
    // Empty when every lock line was read; otherwise one sentence per unread line, then the
    // closing one, joined by line breaks.
    if (settings.unreadLockLines.isEmpty()) return QString();
    QStringList lines;
    for (const QString& line : settings.unreadLockLines)
        lines << QStringLiteral("The line \"%1\" of %2 is not understood.")
                     .arg(line, QLatin1String(kFolderSettingsFile));
    lines << QStringLiteral("The lock of filed periods counts as off until it is set again.");
    return lines.join(QLatin1Char('\n'));
}

Result SaveFolderSettings(const QString& dataDir, const FolderSettings& settings) {
    QStringList out;
    for (const QString& raw : readLines(dataDir)) {
        QString name, value;
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // Blank lines are dropped and the rest trimmed; lines without a name, or with a name not
        // ours, keep their order ahead of ours.
        if (splitLine(line, &name, &value) && isOurs(name)) continue;
        out << line;
    }
    QString date;
    // The date is decoded to year, month and day and written zero-padded to four, two and two
    // digits, the form readLockDate splits on '-'.
    if (settings.lockDate > 0) {
        int y = 0, m = 0, d = 0;
        DecodeDate(settings.lockDate, &y, &m, &d);
        date = QString::asprintf("%04d-%02d-%02d", y, m, d);
    }
    // These three are written on every save, LockDate even when empty, which reads back as no
    // date.
    out << QStringLiteral("%1=%2").arg(QLatin1String(kLockEnabled),
                                       settings.lockEnabled ? "1" : "0")
        << QStringLiteral("%1=%2").arg(QLatin1String(kLockDate), date)
        << QStringLiteral("%1=%2")
               .arg(QLatin1String(kRestorePointsKept))
               .arg(settings.restorePointsKept);
    // A folder name with a line break in it would not read back.
    if (!settings.backupFolder.isEmpty() && !settings.backupFolder.contains(QLatin1Char('\n')))
        out << QStringLiteral("%1=%2").arg(QLatin1String(kBackupFolder), settings.backupFolder);
    // The day as a day number with its time: two backups on one day are
    // told apart, and no locale's date format is involved.
    if (settings.lastBackup > 0)
        out << QStringLiteral("%1=%2").arg(QLatin1String(kLastBackup),
                                           QString::number(settings.lastBackup, 'f', 6))
            << QStringLiteral("%1=%2").arg(QLatin1String(kLastBackupStamp),
                                           settings.lastBackupStamp);
    // The default count is left out, so loading takes whatever a fresh FolderSettings holds.
    if (settings.backupReminderDays != FolderSettings().backupReminderDays)
        out << QStringLiteral("%1=%2")
                   .arg(QLatin1String(kBackupReminderDays))
                   .arg(settings.backupReminderDays);
    if (!settings.page.isEmpty() && !settings.page.contains(QLatin1Char('\n')))
        out << QStringLiteral("%1=%2").arg(QLatin1String(kPage), settings.page);
    // Only a choice made is written: books that never had one keep the
    // system's default printer, whatever it becomes.
    if (!(settings.printer == PrinterChoice{}))
        out << QStringLiteral("%1=%2").arg(QLatin1String(kPrinter), settings.printer.name)
            << QStringLiteral("%1=%2").arg(QLatin1String(kPrinterOrientation),
                                           settings.printer.landscape ? "Landscape" : "Portrait")
            << QStringLiteral("%1=%2").arg(QLatin1String(kPrinterPaper), settings.printer.paper);
    // The file ends with a line break, which readLines' split returns as a last empty line that
    // splitLine skips.
    const QByteArray bytes = (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // Written only in its own place: a link there, to a file of someone
    // else's perhaps, is refused rather than replaced or written through.
    const xbase::Status s = xbase::writeOwnFile(xbase::defaultFileSystem(), settingsPath(dataDir),
                                                std::string(bytes.constData(), bytes.size()));
    // The failure names the file and gives the engine's message.
    if (!s.isOk())
        return Result::failure(
            QStringLiteral("The settings file %1 could not be written: %2")
                .arg(QLatin1String(kFolderSettingsFile), QString::fromStdString(s.message())));
    return Result::ok();
}
