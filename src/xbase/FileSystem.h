// The engine's one door to the file system. Every open, read, write, sync,
// rename, remove and lock goes through these interfaces, so that tests can
// put a file system in place that fails on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

// The outcome of a file operation: ok, or an engine error code with a message
// naming the file and the cause. An ok status carries nothing, so that the
// calls of a walk pass it back for next to nothing.
class Status {
  public:
    Status() = default;
    Status(const Status& o) : code_(o.code_), message_(copyOf(o.message_)) {}
    Status(Status&&) noexcept = default;
    Status& operator=(const Status& o) {
        if (this != &o) {
            code_ = o.code_;
            message_ = copyOf(o.message_);
        }
        return *this;
    }
    Status& operator=(Status&&) noexcept = default;
    static Status ok() { return Status(); }
    static Status error(int code, std::string message) { return Status(code, std::move(message)); }

    bool isOk() const { return code_ == 0; }
    int code() const { return code_; }
    const std::string& message() const {
        static const std::string none;
        return message_ ? *message_ : none;
    }

  private:
    Status(int code, std::string message)
        : code_(code), message_(std::make_unique<std::string>(std::move(message))) {}
    static std::unique_ptr<std::string> copyOf(const std::unique_ptr<std::string>& m) {
        return m ? std::make_unique<std::string>(*m) : nullptr;
    }
    int code_ = 0;
    std::unique_ptr<std::string> message_;
};

class File {
  public:
    virtual ~File() = default;
    // Reads up to n bytes at offset; *got is the number read (less at end of file).
    virtual Status read(uint64_t offset, void* buffer, size_t n, size_t* got) = 0;
    // Writes all n bytes at offset, growing the file when needed.
    virtual Status write(uint64_t offset, const void* data, size_t n) = 0;
    virtual Status size(uint64_t* size) = 0;
    virtual Status truncate(uint64_t size) = 0;
    virtual Status sync() = 0;
    // A hint that the n bytes written at offset will be synced before long:
    // the system may start writing them to the disk now, so that the sync
    // that follows waits for less. Never required; by default nothing.
    virtual void startWriteBack(uint64_t offset, uint64_t n) {
        (void)offset;
        (void)n;
    }
    // Advisory locks held until the file is closed; each fails at once with
    // XB_ERR_LOCKED when another open of the file holds a conflicting one.
    // lock(false): a reader; any number of readers and one writer may share
    // the file. lock(true): sole use; no other open may hold any lock.
    virtual Status lock(bool exclusive) = 0;
    // A writer: shares the file with readers, but not with another writer or
    // with sole use. File systems that cannot tell writers apart take a reader's lock.
    virtual Status lockWriter() { return lock(false); }
    // The whole file for this open alone, until it is closed; the system
    // drops it when the process ends, however it ends: the lock of a
    // folder. XB_ERR_LOCKED when another open holds it; a file system that
    // keeps no locks fails with its cause (XB_ERR_WRITE), never goes on
    // unlocked. By default sole use.
    virtual Status lockWhole() { return lock(true); }
    virtual const std::string& path() const = 0;
    // Something that changes whenever the file is written (device, inode,
    // size and modification time); false when the file system cannot tell.
    virtual bool identity(std::string* id) {
        (void)id;
        return false;
    }
    // How many names the file has (hard links); 1 where the file system
    // cannot tell.
    virtual Status linkCount(uint64_t* links) {
        *links = 1;
        return Status::ok();
    }
    // Gives the file these permission bits (as chmod does); nothing where
    // the file system keeps none.
    virtual Status setMode(unsigned mode) {
        (void)mode;
        return Status::ok();
    }
};

// What the file system says of a file without opening it.
struct FileFigures {
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // modification time, nanoseconds since 1970
    uint64_t device = 0, inode = 0;
    uint64_t links = 1;
    unsigned mode = 0;  // permission bits; 0 where the file system keeps none
};

// What stands at a name, the name itself looked at (a link is not followed).
enum class EntryKind { Missing, File, Folder, Link, Other };

enum class OpenMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file
    // A new file, read and write. Made exclusively and never through a
    // link: a regular file already at the name is removed first (a file
    // left by an earlier write), while a link, a folder or anything else
    // there is refused with a message naming it, and stays as it is.
    Create,
    // An existing file, or a new one when none is there; never emptied, and
    // never through a link. Read and write.
    OpenOrCreate,
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // XB_ERR_OPEN when the file does not exist or cannot be opened. Files
    // are written only through their own name: ReadWrite, Create and
    // OpenOrCreate refuse a link at the name (Read follows it: reading one
    // harms nothing).
    virtual Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
    // Replaces `to` by `from` in one step.
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    virtual Status remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // True when path itself is a regular file: a link is not followed (and
    // is no regular file), so whatever it points to is never looked at. By
    // default as exists(), for file systems that have no links.
    virtual bool plainFile(const std::string& path) { return exists(path); }
    // True when path itself is a regular file of this user's: one the
    // program may remove as a leftover of its own. A link is not followed,
    // and another user's file (in a folder shared with others) is not ours.
    // By default as plainFile(), for file systems that know no owners.
    virtual bool ownFile(const std::string& path) { return plainFile(path); }
    // What stands at path, without following a link there. By default a
    // file or nothing, for file systems that have neither folders nor links.
    virtual EntryKind kind(const std::string& path) {
        return exists(path) ? EntryKind::File : EntryKind::Missing;
    }
    // Makes the folder path, private to its owner; ok when a folder (not a
    // link to one) is already there. Its parent is not synced.
    virtual Status makeFolder(const std::string& path);
    // Removes the empty folder path; ok when nothing is there. A link is
    // never followed: one at path is refused.
    virtual Status removeFolder(const std::string& path);
    // Names (not paths) of the entries of a folder.
    virtual Status list(const std::string& dir, std::vector<std::string>* names) = 0;
    // Makes a rename in the folder durable.
    virtual Status syncDir(const std::string& dir) = 0;
    // Copies the whole file from into a new file to (replacing any) and
    // syncs it: when it returns ok the copy survives a power cut, though its
    // name does so only once its folder is synced. On failure nothing is
    // left at to (as far as the file system lets it be removed). This one
    // copies through open, read and write, so that a file system made for
    // tests fails it as it fails any write; the real one asks the system to
    // share the file's blocks (a clone) where it can, else to copy them
    // itself, and reads and writes only where it can do neither. The copy
    // has the permissions of from; a link at from is refused, and to is
    // made as Create makes a file.
    virtual Status copyFile(const std::string& from, const std::string& to);
    // Gives the file from a second name, to (which must not exist): both
    // names then stand for the same bytes, and a change through one is a
    // change through the other. Durable once the folder of to is synced.
    // Fails where the file system has no such names (then nothing is made),
    // and when from is not a regular file (a link is not followed); by
    // default it has none.
    virtual Status link(const std::string& from, const std::string& to);
    // The file's figures; XB_ERR_OPEN when it does not exist, and by default
    // (a file system that cannot tell).
    virtual Status figures(const std::string& path, FileFigures* out);

  private:
    // The spellings locateFileNoCase found through this file system: what a
    // name in a folder stands for is this file system's to say, and every
    // context and check that looks through it profits.
    struct Spelling {
        std::string dir, name, path;
    };
    std::vector<Spelling> spellings_;
    friend bool locateFileNoCase(FileSystem* fs, const std::string& dir, const std::string& name,
                                 std::string* path);
};

// The file system of new engine contexts and of the program's own checks
// for files: the real one (POSIX, shared, stateless) unless a test has put
// another in its place.
FileSystem* defaultFileSystem();
// Tests only: puts fs in the real one's place for everything made from now
// on; null puts the real one back.
void setDefaultFileSystem(FileSystem* fs);

// The last steps of replacing a file by a new one written beside it (tmp):
// sync and close the new file, rename it over the old one, sync the folder.
// The new file takes the permissions of the old one, so that rewriting a
// file never opens it to more readers.
// soFar is the status of the writing until now. On a failure before the
// rename the new file is removed and the old one stays as it was; a failed
// folder sync after it is reported too (the new file is in place but may not
// survive a power cut). The first failure comes back.
Status replaceWithNew(FileSystem* fs, std::unique_ptr<File>* written, const std::string& tmp,
                      const std::string& path, Status soFar);
// A whole new file holding bytes, replacing any old one in one step.
Status writeWholeFile(FileSystem* fs, const std::string& path, const std::string& bytes);
// The same for a file of the program's own beside the tables: only nothing
// or a regular file at path is replaced; a link there (which may lead to a
// file of someone else's) or anything else is refused, naming it, and stays.
Status writeOwnFile(FileSystem* fs, const std::string& path, const std::string& bytes);

// Whether the real file system's message for s ends with the system's text
// of error (strerror, in this process's language, so the texts compare):
// the cause of a failure, for callers that answer some causes themselves.
bool causedBy(const Status& s, int error);

// Path helpers.
std::string joinPath(const std::string& dir, const std::string& name);
std::string dirName(const std::string& path);  // "" for a bare name
std::string baseName(const std::string& path);
// Finds name in dir without regard to case. Returns the path of the entry
// that exists (exact spelling preferred), or joinPath(dir, name) when none does.
std::string findFileNoCase(FileSystem* fs, const std::string& dir, const std::string& name);
// The same, saying whether the file exists (*path is then its path).
bool locateFileNoCase(FileSystem* fs, const std::string& dir, const std::string& name,
                      std::string* path);

}  // namespace xbase
