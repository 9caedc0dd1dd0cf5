/*
 * Provides the drive list and the folder chooser that picks a backup folder. ListDrives builds the
 * list from the home folder, the file system's root and the sorted mounted volumes, unless a
 * function given to SetDriveList supplies it. Each showing starts in FormShow, which empties the
 * answer, remembers the current directory, fills the drive list and opens the start folder.
 * SetDirectory chooses the drive whose top folder holds the path, and openDirectory rebuilds the
 * directory list, whose current item is the chosen folder. BtnOK checks the choice against
 * RefusedDir before setting BackupDir, and every way of closing passes through done, which
 * restores the remembered current directory.
 */
#include "gui/app/DriveDirU.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

#include "core/safety/Backup.h"
#include "core/seams/Prompts.h"
#include "gui/platform/Platform.h"
#include "gui/platform/TaskWindows.h"

namespace {

// Holds the drive list set by SetDriveList. It is empty until a list is set, and while it is empty
// ListDrives asks the system.
std::function<QList<DriveEntry>()>& driveListOverride() {
    static std::function<QList<DriveEntry>()> list;
    return list;
}

// Volumes of the system's own bookkeeping, where no one keeps a backup.
bool systemVolume(const QStorageInfo& v) {
    // A volume of any of these file system types is left out, wherever it is mounted.
    static const QSet<QByteArray> pseudo = {
        "proc",   "sysfs",   "devtmpfs",    "devpts",   "cgroup",    "cgroup2",    "securityfs",
        "pstore", "debugfs", "tracefs",     "mqueue",   "hugetlbfs", "fusectl",    "configfs",
        "bpf",    "autofs",  "binfmt_misc", "squashfs", "nsfs",      "rpc_pipefs", "efivarfs"};
    if (pseudo.contains(v.fileSystemType())) return true;
    const QString root = v.rootPath();
    // Media mounted under /run/media stay listed. This test comes before the prefixes below, which
    // would otherwise drop them with /run.
    if (root.startsWith("/run/media/")) return false;
    // A prefix matches only whole folder names: /dev and /dev/shm match, but /devices does not.
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot"})
        if (root == prefix || root.startsWith(QString(prefix) + "/")) return true;
    return false;
}

// Paths are compared as strings, so every path goes through here first. Separators become slashes,
// and doubled slashes, "." and ".." parts and a trailing slash go: "/home/a/../b/" becomes
// "/home/b".
QString cleaned(const QString& dir) {
    return QDir::cleanPath(QDir::fromNativeSeparators(dir));
}

// True when dir is root or lies below it.
bool within(const QString& dir, const QString& root) {
    // Root needs its own case: root + "/" would be "//", which no cleaned path begins with.
    if (root == "/") return dir.startsWith('/');
    // "/media/usb" holds "/media/usb/x" but not "/media/usb2".
    return dir == root || dir.startsWith(root + "/");
}

// Each directory entry keeps its full path under this role, because its text is indented and may
// hold only the folder's own name.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

QList<DriveEntry> ListDrives() {
    // A list set by SetDriveList replaces the system's completely, home and root included.
    if (driveListOverride()) return driveListOverride()();
    QList<DriveEntry> drives;
    // Home and root always come first, before the volumes.
    const QString home = cleaned(QDir::homePath());
    drives.append(DriveEntry{home, "Home (" + home + ")"});
    drives.append(DriveEntry{"/", "/"});
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        return a.rootPath() < b.rootPath();
    });
    for (const QStorageInfo& v : volumes) {
        // The root volume is already listed as "/", and unready or system volumes cannot hold a
        // backup.
        if (!v.isValid() || !v.isReady() || v.isRoot() || systemVolume(v)) continue;
        const QString root = cleaned(v.rootPath());
        // A volume mounted at the home folder would otherwise be listed twice.
        if (root == home) continue;
        QString label = root;
        // A volume named DATA at /run/media/u/DATA on removable media is labelled
        // "/run/media/u/DATA [DATA] (removable)".
        if (!v.name().isEmpty()) label += " [" + v.name() + "]";
        if (OnRemovableMedia(root)) label += " (removable)";
        drives.append(DriveEntry{root, label});
    }
    return drives;
}

void SetDriveList(std::function<QList<DriveEntry>()> list) {
    driveListOverride() = std::move(list);
}

TDriveDir::TDriveDir(QWidget* parent) : QDialog(parent) {
    setObjectName("TDriveDir");
    // No window buttons: the window closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setEnabled(false);
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton("Cancel", this);
    BtnCancel->setObjectName("BtnCancel");
    BtnNewFolder = new QPushButton("New Folder...", this);
    BtnNewFolder->setObjectName("BtnNewFolder");
    // With a focused push button taking Enter in a dialog, Enter pressed on New Folder would open
    // the name prompt. Without auto-default it goes to BtnOK instead.
    BtnNewFolder->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(DirectoryListBox1, 0, 0);
    grid->addWidget(FileListBox1, 0, 1);
    grid->addWidget(DriveComboBox1, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnNewFolder);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    SetTabOrder({DirectoryListBox1, FileListBox1, DriveComboBox1, BtnNewFolder, BtnOK, BtnCancel});
    resize(520, 340);

    // activated comes only from the user's choice, not from setCurrentIndex, so the code's own
    // drive changes never reopen a drive's top folder.
    connect(DriveComboBox1, qOverload<int>(&QComboBox::activated), this,
            &TDriveDir::DriveComboBox1Change);
    // Every move of the current item refreshes the file list; the lambda drops the item arguments,
    // which DirectoryListBox1Change does not take.
    connect(DirectoryListBox1, &QListWidget::currentItemChanged, this,
            [this] { DirectoryListBox1Change(); });
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            &TDriveDir::DirectoryListBox1DblClick);
    DirectoryListBox1->installEventFilter(this);
    connect(BtnOK, &QPushButton::clicked, this, &TDriveDir::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TDriveDir::BtnCancelClick);
    connect(BtnNewFolder, &QPushButton::clicked, this, &TDriveDir::BtnNewFolderClick);
}

void TDriveDir::showEvent(QShowEvent* event) {
    // Runs before the base class's showEvent, so the lists are filled when the window first
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

bool TDriveDir::event(QEvent* event) {
    // Each activation records the drive in view, the one DriveComboBox1Change falls back to when a
    // drive cannot be read.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// Enter in the directory list opens the folder, as a double click does; it
// does not go on to the default button and close the window.
bool TDriveDir::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DirectoryListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DirectoryListBox1DblClick(DirectoryListBox1->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A choice made at an earlier showing is never taken for today's: a window
// closed any other way than by BtnOK leaves BackupDir empty.
void TDriveDir::FormShow() {
    BackupDir.clear();
    // Taken before anything else, so that done can restore it however the window closes.
    SavedDir = QDir::currentPath();
    fillDrives();
    // An empty StartDir opens on the current directory.
    SetDirectory(StartDir.isEmpty() ? SavedDir : StartDir);
    // Called here as well, so that SavedDrive names the drive just chosen before any activation
    // arrives.
    FormActivate();
}

void TDriveDir::FormActivate() {
    SavedDrive = DriveComboBox1->currentData().toString();
}

void TDriveDir::fillDrives() {
    const QSignalBlocker block(DriveComboBox1);
    DriveComboBox1->clear();
    // Roots are cleaned again because a list from SetDriveList may hold uncleaned paths, and
    // driveIndexOf compares them as strings.
    for (const DriveEntry& d : ListDrives()) DriveComboBox1->addItem(d.label, cleaned(d.root));
}

// The longest top folder that holds dir wins. "/media/usb/docs" lies within "/" (length 1) and
// "/media/usb" (length 10), so the entry for "/media/usb" is chosen. The result is -1 when no
// entry holds dir.
int TDriveDir::driveIndexOf(const QString& dir) const {
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
        const QString root = DriveComboBox1->itemData(i).toString();
        if (within(dir, root) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

void TDriveDir::SetDirectory(const QString& dir) {
    // A relative dir is taken from the current directory.
    const QString path = cleaned(QDir(dir).absolutePath());
    int drive = driveIndexOf(path);
    if (drive < 0) {
        // A folder on no listed drive: its top folder stands for one.
        DriveComboBox1->addItem("/", QString("/"));
        drive = DriveComboBox1->count() - 1;
    }
    const QSignalBlocker block(DriveComboBox1);
    DriveComboBox1->setCurrentIndex(drive);
    openDirectory(path);
}

void TDriveDir::DriveComboBox1Change(int index) {
    {
        const QSignalBlocker block(DriveComboBox1);
        DriveComboBox1->setCurrentIndex(index);
    }
    const QString root = DriveComboBox1->itemData(index).toString();
    const QDir dir(root);
    // For an unreadable drive the previous drive is chosen again. Its open folder stays open when
    // it lies on that drive; otherwise the drive's top folder is opened.
    if (!dir.exists() || !dir.isReadable()) {
        ShowPrompt(PromptKind::Information, "Unable to read from drive " + root, BtnOk);
        const QSignalBlocker block(DriveComboBox1);
        const int saved = DriveComboBox1->findData(SavedDrive);
        if (saved >= 0) DriveComboBox1->setCurrentIndex(saved);
        const QString open = DirectoryListBox1->property("openDir").toString();
        openDirectory(within(open, SavedDrive) ? open : SavedDrive);
        return;
    }
    openDirectory(root);
}

// The folders from the drive's top down to dir, each a step further in,
// then dir's own subfolders.
void TDriveDir::openDirectory(const QString& dir) {
    const QString root = DriveComboBox1->currentData().toString();
    QStringList chain;
    // Walks up one level at a time. With root "/home/u" and dir "/home/u/a/b", chain becomes
    // "/home/u", "/home/u/a", "/home/u/a/b".
    for (QString d = dir; within(d, root); d = cleaned(d + "/..")) {
        chain.prepend(d);
        // Cleaning "/" + "/.." gives "/" again, so without this stop at the top the loop would
        // never end.
        if (d == root || d == "/") break;
    }
    // A dir outside the current drive leaves chain empty, and the drive's top folder is opened
    // instead.
    if (chain.isEmpty()) chain << root;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QSignalBlocker block(DirectoryListBox1);
    DirectoryListBox1->clear();
    QListWidgetItem* current = nullptr;
    int depth = 0;
    for (const QString& d : chain) {
        // The top entry shows its full path; each deeper entry shows only its name, indented two
        // spaces per level.
        const QString name = d == chain.front() ? d : QDir(d).dirName();
        current = new QListWidgetItem(open, QString(depth * 2, ' ') + name, DirectoryListBox1);
        current->setData(kPathRole, d);
        ++depth;
    }
    const QString opened = chain.back();
    // Subfolders are sorted by name regardless of case and indented one level below the opened
    // folder.
    const QStringList subfolders =
        QDir(opened).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subfolders) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + sub, DirectoryListBox1);
        item->setData(kPathRole, cleaned(opened + "/" + sub));
    }
    // Remembers the opened folder for Directory and for DriveComboBox1Change.
    DirectoryListBox1->setProperty("openDir", opened);
    DirectoryListBox1->setCurrentItem(current);
    // The list's signals are blocked, so the file list is refreshed by this direct call.
    DirectoryListBox1Change();
}

void TDriveDir::DirectoryListBox1Change() {
    FileListBox1->clear();
    FileListBox1->addItems(QDir(Directory()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void TDriveDir::DirectoryListBox1DblClick(QListWidgetItem* item) {
    // Enter with no current item gives null, which does nothing.
    if (item != nullptr) openDirectory(item->data(kPathRole).toString());
}

QString TDriveDir::Directory() const {
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    // With no current item, the opened folder counts as chosen.
    return item ? item->data(kPathRole).toString()
                : DirectoryListBox1->property("openDir").toString();
}

void TDriveDir::BtnOKClick() {
    const QString dir = Directory();
    if (!RefusedDir.isEmpty() &&
        QFileInfo(dir).canonicalFilePath() == QFileInfo(RefusedDir).canonicalFilePath()) {
        ShowPrompt(PromptKind::Information, RefusedText, BtnOk);
        return;
    }
    BackupDir = dir;
    accept();
}

// The new folder is made in the chosen one and opened, so that OK takes it.
// A name that is there already opens that folder.
void TDriveDir::BtnNewFolderClick() {
    const QString parent = Directory();
    QInputDialog ask(this);
    ask.setObjectName("NewFolder");
    ask.setWindowTitle("New Folder");
    ask.setInputMode(QInputDialog::TextInput);
    ask.setLabelText("Name of the new folder in " + parent + ":");
    // A cancelled prompt makes nothing.
    if (Platform().showModal(&ask) != QDialog::Accepted) return;
    const QString name = ask.textValue().trimmed();
    if (name.isEmpty()) return;
    // A slash would make a nested path, and "." or ".." name folders that are already there.
    if (name.contains('/') || name == "." || name == "..") {
        ShowPrompt(PromptKind::Information, "\"" + name + "\" cannot be the name of a folder.",
                   BtnOk);
        return;
    }
    const QString path = cleaned(parent + "/" + name);
    // mkdir runs only when no folder has the name. A file with the name makes mkdir fail and
    // brings the message.
    if (!QFileInfo(path).isDir() && !QDir(parent).mkdir(name)) {
        ShowPrompt(PromptKind::Information, "The folder " + path + " could not be made.", BtnOk);
        return;
    }
    openDirectory(path);
}

void TDriveDir::BtnCancelClick() {
    BackupDir.clear();
    QDialog::reject();
}

void TDriveDir::reject() {
    BtnCancelClick();
}

// However the window closes, the tables are found by name in the start-up
// directory again.
void TDriveDir::done(int result) {
    // SavedDir is empty only if the window was never shown, and then the current directory is left
    // alone.
    if (!SavedDir.isEmpty()) QDir::setCurrent(SavedDir);
    QDialog::done(result);
}
