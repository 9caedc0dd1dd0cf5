// TDriveDir: the drive and directory chooser of Backup and Restore. The
// caller sets its caption and the caption of BtnOK before showing it, and
// may name the folder it opens on and a folder it refuses; the answer is
// BackupDir. BtnNewFolder makes a folder in the chosen one and chooses it.
//
// The platform has no drive letters: the drive list holds the home folder,
// the root of the file system and the mounted volumes that hold files
// (removable media marked so; they are what drives A and B were), each
// known by its top folder. Browsing never changes the process's current
// directory, and however the window closes the current directory is the one
// it had when the window was shown.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// A drive of the drive list.
struct DriveEntry {
    QString root;   // its top folder, which stands for its letter in messages
    QString label;  // as listed
};

// The drives the chooser lists.
QList<DriveEntry> ListDrives();
// Tests only: the drive list comes from list; an empty function restores
// the system's.
void SetDriveList(std::function<QList<DriveEntry>()> list);

class TDriveDir : public QDialog {
    Q_OBJECT
  public:
    explicit TDriveDir(QWidget* parent = nullptr);

    QComboBox* DriveComboBox1;
    // The folders from the drive's top down to the open one, then the open
    // one's subfolders. The current item is the chosen directory; double
    // click or Enter opens it.
    QListWidget* DirectoryListBox1;
    // The chosen directory's files, for information only (disabled).
    QListWidget* FileListBox1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BtnNewFolder;

    QString SavedDir;    // the current directory when the window was shown
    QString SavedDrive;  // the top folder of the drive shown when it was activated

    // Set by the caller before showing: the folder the window opens on (empty:
    // the current directory), and a folder that BtnOK refuses with
    // RefusedText, the window staying open (empty: none).
    QString StartDir;
    QString RefusedDir;
    QString RefusedText;
    // The folder chosen; empty when the user cancelled. Emptied each time
    // the window is shown.
    QString BackupDir;

    // The directory chosen in DirectoryListBox1.
    QString Directory() const;
    // Opens dir in the directory list, with its drive chosen in the drive list.
    void SetDirectory(const QString& dir);

    Q_INVOKABLE void FormShow();
    void FormActivate();
    void DriveComboBox1Change(int index);
    void DirectoryListBox1Change();
    void DirectoryListBox1DblClick(QListWidgetItem* item);
    void BtnOKClick();
    void BtnCancelClick();
    void BtnNewFolderClick();

  public slots:
    void done(int result) override;
    // Escape and the close box: as Cancel.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fillDrives();
    int driveIndexOf(const QString& dir) const;
    void openDirectory(const QString& dir);
};
