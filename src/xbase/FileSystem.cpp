/*
 * Implements the engine's File and FileSystem interfaces on POSIX calls. PosixFileSystem opens
 * files, refusing links for every mode that writes and anything that is not a regular file, and
 * hands back a PosixFile that does positioned reads and writes, sizes, syncs and the byte-range
 * locks that keep readers, a writer and sole users apart. Saves go through writeWholeFile and
 * replaceWithNew: bytes go to path plus ".new", which takes the old file's permissions, is synced,
 * renamed over the old name, and the folder is synced. defaultFileSystem hands out one shared
 * PosixFileSystem unless setDefaultFileSystem installed another; locateFileNoCase finds names that
 * differ only in letter case.
 */
#include "xbase/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include "xbase/Errors.h"

namespace xbase {

namespace {

// Messages end in ": " plus strerror's text, the form causedBy looks for.
std::string describe(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

// What a look at a file tells without its times.
struct Figures {
    mode_t mode = 0;
    nlink_t links = 0;
    off_t size = 0;
};

// A file's figures, of an open file (fd, path empty) or by path (fd
// AT_FDCWD). Reading a file's change times tells the file system that
// someone watches them, and some then give the next write times of their
// own, fine enough to tell it apart, which makes the file's next sync write
// its inode as well as its data: about a third more time for a save. So the
// checks a save makes (its table's size, link count and kind) ask for none.
bool figuresOf(int fd, const char* path, Figures* out) {
#if defined(__linux__) && defined(STATX_SIZE)
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_SIZE;
    // With an empty path, AT_EMPTY_PATH makes statx describe fd itself.
    const int flags = *path == '\0' ? AT_EMPTY_PATH : 0;
    if (::statx(fd, path, flags, mask, &sx) == 0) {
        // Used only when every field asked for came back; otherwise stat fills them in.
        if ((sx.stx_mask & mask) == mask) {
            out->mode = static_cast<mode_t>(sx.stx_mode);
            out->links = static_cast<nlink_t>(sx.stx_nlink);
            out->size = static_cast<off_t>(sx.stx_size);
            return true;
        }
    } else if (errno != ENOSYS) {
        return false;
    }
#endif
    struct stat st;
    if ((*path == '\0' ? ::fstat(fd, &st) : ::stat(path, &st)) != 0) return false;
    out->mode = st.st_mode;
    out->links = st.st_nlink;
    out->size = st.st_size;
    return true;
}

// Owns fd_ and closes it when destroyed.
class PosixFile : public File {
  public:
    PosixFile(int fd, std::string path, const Figures& opened)
        : fd_(fd), path_(std::move(path)), opened_(opened) {}
    ~PosixFile() override { ::close(fd_); }

    // pread is repeated until n bytes arrive or the file ends, retrying on EINTR. A short file is
    // not an error: reading 20 bytes at offset 90 of a 100-byte file gives *got 10. On a failure
    // *got still tells how much was read.
    Status read(uint64_t offset, void* buffer, size_t n, size_t* got) override {
        size_t done = 0;
        auto* p = static_cast<char*>(buffer);
        while (done < n) {
            ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                *got = done;
                return Status::error(XB_ERR_READ, describe("read", path_, errno));
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
        *got = done;
        return Status::ok();
    }

    Status write(uint64_t offset, const void* data, size_t n) override {
        // Marked first, so any later size() asks the file system even if this write fails
        // part-way.
        sizeFresh_ = false;
        size_t done = 0;
        const auto* p = static_cast<const char*>(data);
        while (done < n) {
            ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Status::error(XB_ERR_WRITE, describe("write", path_, errno));
            }
            done += static_cast<size_t>(r);
        }
        return Status::ok();
    }

    // Only the first call after opening, with no write or truncate before it, uses opened_; every
    // later call looks at the file again.
    Status size(uint64_t* size) override {
        Figures f = opened_;
        if (!sizeFresh_ && !figuresOf(fd_, "", &f))
            return Status::error(XB_ERR_READ, describe("stat", path_, errno));
        sizeFresh_ = false;
        *size = static_cast<uint64_t>(f.size);
        return Status::ok();
    }

    Status truncate(uint64_t size) override {
        // A truncate changes the size, so the snapshot from opening no longer holds.
        sizeFresh_ = false;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return Status::error(XB_ERR_WRITE, describe("truncate", path_, errno));
        return Status::ok();
    }

    // fdatasync flushes the data and what is needed to read it back, such as the size, but not the
    // times.
    Status sync() override {
        if (::fdatasync(fd_) != 0)
            return Status::error(XB_ERR_WRITE, describe("sync", path_, errno));
        return Status::ok();
    }

    // A hint that starts write-back of a range without waiting for it; its result is not checked,
    // and it does nothing where SYNC_FILE_RANGE_WRITE is not defined.
    void startWriteBack(uint64_t offset, uint64_t n) override {
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                          SYNC_FILE_RANGE_WRITE);
#else
        (void)offset;
        (void)n;
#endif
    }

    // A shared lock takes the reader byte shared; an exclusive one takes the reader byte and then
    // the writer byte alone, keeping out both readers and writers. The writer byte is tried only
    // once the reader byte is held.
    Status lock(bool exclusive) override {
        Status s = lockByte(kReaderByte, exclusive);
        if (s.isOk()) s = exclusive ? lockByte(kWriterByte, true) : s;
        return s;
    }

    // The reader byte shared plus the writer byte alone: readers may stay, a second writer is
    // refused.
    Status lockWriter() override {
        Status s = lockByte(kReaderByte, false);
        return s.isOk() ? lockByte(kWriterByte, true) : s;
    }

    // A whole-file flock, tried without waiting; EWOULDBLOCK means another holder and becomes
    // XB_ERR_LOCKED.
    Status lockWhole() override {
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0) return Status::ok();
        if (errno == EWOULDBLOCK)
            return Status::error(XB_ERR_LOCKED, path_ + " is in use by another program");
        return Status::error(XB_ERR_WRITE, describe("lock", path_, errno));
    }

    const std::string& path() const override {
        return path_;
    }

    // The one look that takes the file's time: it tells whether anyone wrote it.
    bool identity(std::string* id) override {
        struct stat st;
        // Device, inode, size and modification time in nanoseconds: a rename over the name gives a
        // new inode, a write a new time or size.
        if (::fstat(fd_, &st) != 0) return false;
        *id = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
              std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
              std::to_string(st.st_mtim.tv_nsec);
        return true;
    }

    Status setMode(unsigned mode) override {
        // Only permission, setuid, setgid and sticky bits are passed on.
        if (::fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0)
            return Status::error(XB_ERR_WRITE, describe("set the permissions of", path_, errno));
        return Status::ok();
    }

    // Goes through figuresOf, so this look reads no times.
    Status linkCount(uint64_t* links) override {
        Figures f;
        if (!figuresOf(fd_, "", &f))
            return Status::error(XB_ERR_READ, describe("stat", path_, errno));
        *links = static_cast<uint64_t>(f.links);
        return Status::ok();
    }

  private:
    // Readers share one byte, far past any file's end; a writer holds a
    // second one alone; sole use holds both alone. The locks belong to this
    // open of the file (not to the process), so that two engine contexts of
    // one program keep each other out as two programs do.
    static constexpr off_t kReaderByte = off_t(1) << 62;
    static constexpr off_t kWriterByte = kReaderByte + 1;

    // F_OFD_SETLK never waits; EAGAIN or EACCES means another open holds a conflicting lock.
    Status lockByte(off_t at, bool exclusive) {
        struct flock fl {};
        fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return Status::ok();
        if (errno == EAGAIN || errno == EACCES)
            return Status::error(XB_ERR_LOCKED, path_ + " is in use by another program");
        // File systems without locks: go on unlocked rather than refuse the data.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return Status::ok();
        // Any other failure refuses as locked, with the system's reason.
        return Status::error(XB_ERR_LOCKED, describe("lock", path_, errno));
    }

    int fd_;
    std::string path_;
    // The figures taken at opening serve the first reading of the size,
    // unless this open wrote since: opening a file and reading its size are
    // one moment.
    Figures opened_;
    // True only until the first write, truncate or size call of this open.
    bool sizeFresh_ = true;
};

// The bytes of in (size long) into the empty file out: a clone of its
// blocks where the file system shares blocks between files, else the
// system's own copy, else reads and writes. A cheap way that the file system
// does not offer is passed over for the next; one that fails part-way fails.
Status copyContents(int in, int out, uint64_t size, const std::string& from,
                    const std::string& to) {
#if defined(__linux__) && defined(FICLONE)
    // A clone shares blocks and needs the same file system and an empty target; when it fails the
    // copy falls through to the next way.
    if (::ioctl(out, FICLONE, in) == 0) return Status::ok();
#endif
    uint64_t done = 0;
#ifdef __linux__
    bool systemCopies = true;
    while (systemCopies && done < size) {
        loff_t inAt = static_cast<loff_t>(done), outAt = static_cast<loff_t>(done);
        // At most 1 GiB is asked for per call.
        const auto want = static_cast<size_t>(std::min<uint64_t>(size - done, 1u << 30));
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
        if (n > 0) {
            done += static_cast<uint64_t>(n);
        } else if (n == 0) {
            return Status::error(XB_ERR_READ, from + " became shorter while it was copied");
        } else if (errno == EINTR) {
            continue;
        } else if (done == 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL ||
                                 errno == EOPNOTSUPP || errno == EBADF)) {
            systemCopies = false;
        } else {
            return Status::error(XB_ERR_WRITE, describe("copy " + from + " to", to, errno));
        }
    }
#endif
    // 1 MiB at a time; the inner loop completes short writes at the right offsets.
    std::vector<char> buffer(1 << 20);
    while (done < size) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        const ssize_t r = ::pread(in, buffer.data(), want, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Status::error(XB_ERR_READ, describe("read", from, errno));
        if (r == 0) return Status::error(XB_ERR_READ, from + " became shorter while it was copied");
        size_t written = 0;
        while (written < static_cast<size_t>(r)) {
            const ssize_t w =
                ::pwrite(out, buffer.data() + written, static_cast<size_t>(r) - written,
                         static_cast<off_t>(done + written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return Status::error(XB_ERR_WRITE, describe("write", to, errno));
            written += static_cast<size_t>(w);
        }
        done += static_cast<uint64_t>(r);
    }
    return Status::ok();
}

// lstat describes a link itself rather than its target; an empty path, or one that cannot be
// looked at for any reason, counts as Missing.
EntryKind kindOf(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return EntryKind::Missing;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return EntryKind::Other;
}

std::string notOurs(const std::string& path, EntryKind kind) {
    switch (kind) {
        case EntryKind::Link:
            return path + " is a link; no file is written through a link";
        case EntryKind::Folder:
            return path + " is a folder, not a file";
        default:
            return path + " is not a regular file";
    }
}

// Clears the name for a new file: a regular file of this user's there (one
// an earlier write left) goes; anything else stays and is refused: in a
// folder shared with others, a file of theirs under such a name is not ours
// to remove. A name that is taken between this look and the exclusive open
// fails that open.
Status clearForNew(const std::string& path) {
    const EntryKind kind = kindOf(path);
    if (kind == EntryKind::Missing) return Status::ok();
    if (kind != EntryKind::File) return Status::error(XB_ERR_WRITE, notOurs(path, kind));
    struct stat st;
    // Only a file owned by the effective user may be removed.
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid())
        return Status::error(XB_ERR_WRITE, path + " belongs to another user; it is left as it is");
    // ENOENT is accepted: the file may have gone between the look and the removal.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return Status::error(XB_ERR_WRITE, describe("remove", path, errno));
    return Status::ok();
}

// An open that failed, in words: a link met where no link is followed is named as such.
Status openFailure(const std::string& path, int code, int err) {
    // ELOOP comes from O_NOFOLLOW meeting a link, EEXIST from O_EXCL; if the name turns out to be
    // a plain file or gone, errno's own text is used.
    if (err == ELOOP || err == EEXIST) {
        const EntryKind kind = kindOf(path);
        if (kind == EntryKind::Link || kind == EntryKind::Folder || kind == EntryKind::Other)
            return Status::error(code, notOurs(path, kind));
    }
    return Status::error(code, describe("open", path, err));
}

// Retries an open interrupted by a signal.
int openRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class PosixFileSystem : public FileSystem {
  public:
    // Read follows links; every mode that can write refuses a link as the last part of the path.
    // Create first removes a leftover regular file of this user's, then opens with O_EXCL so a
    // name taken meanwhile fails.
    Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::Read:
                flags |= O_RDONLY;
                break;
            case OpenMode::ReadWrite:
                flags |= O_RDWR | O_NOFOLLOW;
                break;
            case OpenMode::Create:
                flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
                break;
            case OpenMode::OpenOrCreate:
                flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
                break;
        }
        const bool makes = mode == OpenMode::Create || mode == OpenMode::OpenOrCreate;
        if (mode == OpenMode::Create) {
            Status cleared = clearForNew(path);
            if (!cleared.isOk()) return cleared;
        }
        const int fd = openRetrying(path.c_str(), flags, 0666);
        // A failed create or read-write open that may create reports XB_ERR_WRITE; a plain open
        // reports XB_ERR_OPEN, the missing-file code.
        if (fd < 0) return openFailure(path, makes ? XB_ERR_WRITE : XB_ERR_OPEN, errno);
        Figures f;
        if (!figuresOf(fd, "", &f)) {
            const int err = errno;
            ::close(fd);
            return Status::error(XB_ERR_OPEN, describe("stat", path, err));
        }
        // A folder can be opened read-only, so kind is checked after opening, on the opened file
        // itself.
        if (!S_ISREG(f.mode)) {
            ::close(fd);
            return Status::error(XB_ERR_OPEN, path + " is not a regular file");
        }
        *file = std::make_unique<PosixFile>(fd, path, f);
        return Status::ok();
    }

    // POSIX rename replaces an existing target in one step within one file system.
    Status rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Status::error(XB_ERR_WRITE, describe("rename " + from + " to", to, errno));
        return Status::ok();
    }

    // A name already gone counts as removed.
    Status remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Status::error(XB_ERR_WRITE, describe("remove", path, errno));
        return Status::ok();
    }

    // stat follows links, so a link to a regular file exists here while plainFile, using lstat,
    // says false for it.
    bool exists(const std::string& path) override {
        Figures f;
        return !path.empty() && figuresOf(AT_FDCWD, path.c_str(), &f) && S_ISREG(f.mode);
    }

    bool plainFile(const std::string& path) override { return kindOf(path) == EntryKind::File; }

    // True only for a regular file, not a link, owned by the effective user.
    bool ownFile(const std::string& path) override {
        struct stat st;
        return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == ::geteuid();
    }

    EntryKind kind(const std::string& path) override { return kindOf(path); }

    // New folders get 0700. An existing folder counts as made; an existing link, even to a folder,
    // or other entry is refused.
    Status makeFolder(const std::string& path) override {
        if (::mkdir(path.c_str(), 0700) == 0) return Status::ok();
        const int err = errno;
        const EntryKind kind = kindOf(path);
        if (err == EEXIST && kind == EntryKind::Folder) return Status::ok();
        if (err == EEXIST) return Status::error(XB_ERR_WRITE, notOurs(path, kind));
        return Status::error(XB_ERR_WRITE, describe("make the folder", path, err));
    }

    // rmdir removes only an empty folder; a name that is missing counts as removed.
    Status removeFolder(const std::string& path) override {
        const EntryKind kind = kindOf(path);
        if (kind == EntryKind::Missing) return Status::ok();
        if (kind != EntryKind::Folder)
            return Status::error(XB_ERR_WRITE,
                                 path + " is not a folder of this program's; it stays");
        if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
            return Status::error(XB_ERR_WRITE, describe("remove the folder", path, errno));
        return Status::ok();
    }

    // The names come in readdir's order and include "." and ".."; an empty dir means the current
    // folder.
    Status list(const std::string& dir, std::vector<std::string>* names) override {
        names->clear();
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (d == nullptr) return Status::error(XB_ERR_OPEN, describe("list", dir, errno));
        while (struct dirent* e = ::readdir(d)) names->emplace_back(e->d_name);
        ::closedir(d);
        return Status::ok();
    }

    // The source is opened without following links and must be a regular file; the target is
    // created fresh, gets the source's exact permissions, is filled, synced and closed, and any
    // failure after creating it removes it.
    Status copyFile(const std::string& from, const std::string& to) override {
        const int in = openRetrying(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
        if (in < 0) return openFailure(from, XB_ERR_OPEN, errno);
        struct stat st;
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int err = errno;
            ::close(in);
            if (err == 0) return Status::error(XB_ERR_OPEN, from + " is not a regular file");
            return Status::error(XB_ERR_OPEN, describe("open", from, err));
        }
        Status s = clearForNew(to);
        if (!s.isOk()) {
            ::close(in);
            return s;
        }
        const int out = openRetrying(to.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     st.st_mode & 0777);
        if (out < 0) {
            const int err = errno;
            ::close(in);
            return openFailure(to, XB_ERR_WRITE, err);
        }
        // Exactly the source's permissions, whatever the process's mask.
        if (::fchmod(out, st.st_mode & 07777) != 0)
            s = Status::error(XB_ERR_WRITE, describe("set the permissions of", to, errno));
        // Contents are copied only if the permissions were set.
        if (s.isOk()) s = copyContents(in, out, static_cast<uint64_t>(st.st_size), from, to);
        if (s.isOk() && ::fdatasync(out) != 0)
            s = Status::error(XB_ERR_WRITE, describe("sync", to, errno));
        ::close(out);
        ::close(in);
        if (!s.isOk()) ::unlink(to.c_str());
        return s;
    }

    // The source must be a regular file or missing; a missing one makes link(2) fail with its own
    // reason.
    Status link(const std::string& from, const std::string& to) override {
        const EntryKind kind = kindOf(from);
        if (kind != EntryKind::File && kind != EntryKind::Missing)
            return Status::error(XB_ERR_WRITE, notOurs(from, kind));
        if (::link(from.c_str(), to.c_str()) != 0)
            return Status::error(XB_ERR_WRITE, describe("link " + from + " to", to, errno));
        return Status::ok();
    }

    // stat follows links. modifiedNs joins seconds and nanoseconds: 1 s and 500000000 ns give
    // 1500000000.
    Status figures(const std::string& path, FileFigures* out) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return Status::error(XB_ERR_OPEN, describe("stat", path, errno));
        if (!S_ISREG(st.st_mode))
            return Status::error(XB_ERR_OPEN, path + " is not a regular file");
        out->size = static_cast<uint64_t>(st.st_size);
        out->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                          static_cast<int64_t>(st.st_mtim.tv_nsec);
        out->device = static_cast<uint64_t>(st.st_dev);
        out->inode = static_cast<uint64_t>(st.st_ino);
        out->links = static_cast<uint64_t>(st.st_nlink);
        out->mode = static_cast<unsigned>(st.st_mode & 07777);
        return Status::ok();
    }

    // An fsync of the folder makes renames and new names in it durable; an empty dir means the
    // current folder.
    Status syncDir(const std::string& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Status::error(XB_ERR_WRITE, describe("sync", dir, errno));
        int r = ::fsync(fd);
        // errno is kept before close can change it.
        int err = errno;
        ::close(fd);
        // Some file systems cannot sync a folder; their renames are as durable as they get.
        if (r != 0 && err != EINVAL && err != EROFS)
            return Status::error(XB_ERR_WRITE, describe("sync", dir, err));
        return Status::ok();
    }
};

// ASCII letters only: "Data.DBF" equals "data.dbf", while other bytes must match exactly.
bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

namespace {
// Set by setDefaultFileSystem; null means the built-in POSIX file system.
FileSystem* g_replacement = nullptr;
}

FileSystem* defaultFileSystem() {
    // Built on first call; a replacement is used while one is installed and is not owned here.
    static PosixFileSystem fs;
    return g_replacement ? g_replacement : &fs;
}

// Passing null goes back to the built-in file system.
void setDefaultFileSystem(FileSystem* fs) {
    g_replacement = fs;
}

// The generic copy through the File interface, for file systems without their own. Permissions are
// copied only when figures() can tell them; a short read means the source shrank; the target is
// synced before closing and removed on any failure.
Status FileSystem::copyFile(const std::string& from, const std::string& to) {
    std::unique_ptr<File> in;
    Status s = open(from, OpenMode::Read, &in);
    if (!s.isOk()) return s;
    uint64_t size = 0;
    s = in->size(&size);
    if (!s.isOk()) return s;
    std::unique_ptr<File> out;
    s = open(to, OpenMode::Create, &out);
    if (!s.isOk()) return s;
    FileFigures source;
    if (figures(from, &source).isOk() && source.mode != 0) s = out->setMode(source.mode);
    std::vector<char> buffer(1 << 16);
    uint64_t done = 0;
    while (s.isOk() && done < size) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        size_t got = 0;
        s = in->read(done, buffer.data(), want, &got);
        if (s.isOk() && got != want)
            s = Status::error(XB_ERR_READ, from + " became shorter while it was copied");
        if (s.isOk()) s = out->write(done, buffer.data(), got);
        done += got;
    }
    if (s.isOk()) s = out->sync();
    out.reset();
    if (!s.isOk()) remove(to);
    return s;
}

// File systems without hard links refuse.
Status FileSystem::link(const std::string& from, const std::string& to) {
    return Status::error(XB_ERR_WRITE, "link " + from + " to " + to +
                                           ": the file system gives a file one name only");
}

Status FileSystem::makeFolder(const std::string& path) {
    return Status::error(XB_ERR_WRITE, "make the folder " + path + ": the file system has none");
}

Status FileSystem::removeFolder(const std::string& path) {
    return Status::error(XB_ERR_WRITE, "remove the folder " + path + ": the file system has none");
}

// The base class cannot tell, so callers that copy permissions skip that step.
Status FileSystem::figures(const std::string& path, FileFigures* out) {
    (void)out;
    return Status::error(XB_ERR_OPEN, "stat " + path + ": the file system cannot tell");
}

// True when the message ends in ": " plus strerror(error), the suffix describe() writes: "open x:
// No such file or directory" with ENOENT gives true.
bool causedBy(const Status& s, int error) {
    const std::string cause = std::string(": ") + std::strerror(error);
    const std::string& m = s.message();
    return m.size() >= cause.size() && m.compare(m.size() - cause.size(), cause.size(), cause) == 0;
}

// Finishes a save begun by the caller, whose result so far arrives as soFar. Steps run only while
// all went well: take the old file's permissions, sync, close, rename over path. On any failure
// tmp is removed and path keeps its old content; if removing tmp also fails, both messages are
// joined under the first code.
Status replaceWithNew(FileSystem* fs, std::unique_ptr<File>* written, const std::string& tmp,
                      const std::string& path, Status soFar) {
    Status s = std::move(soFar);
    FileFigures old;
    // When path does not exist yet, figures fails and the new file keeps the permissions it was
    // created with.
    if (s.isOk() && *written && fs->figures(path, &old).isOk() && old.mode != 0)
        s = (*written)->setMode(old.mode);
    if (s.isOk() && *written) s = (*written)->sync();
    // Closed before the rename so the name is switched to a finished, closed file.
    written->reset();
    if (s.isOk()) s = fs->rename(tmp, path);
    if (!s.isOk()) {
        Status removed = fs->remove(tmp);
        if (!removed.isOk()) return Status::error(s.code(), s.message() + "; " + removed.message());
        return s;
    }
    // Syncs the folder so the rename survives a crash; dirName gives "" for a bare name, the
    // current folder.
    return fs->syncDir(dirName(path));
}

Status writeWholeFile(FileSystem* fs, const std::string& path, const std::string& bytes) {
    // Create removes a leftover ".new" of this user's from an earlier failed save before opening
    // it exclusively.
    const std::string tmp = path + ".new";
    std::unique_ptr<File> f;
    Status s = fs->open(tmp, OpenMode::Create, &f);
    if (!s.isOk()) return s;
    s = f->write(0, bytes.data(), bytes.size());
    // A failed write still goes through replaceWithNew, which then only removes tmp.
    return replaceWithNew(fs, &f, tmp, path, s);
}

// Refuses a link, folder or other entry at path, since the rename would replace it with a regular
// file.
Status writeOwnFile(FileSystem* fs, const std::string& path, const std::string& bytes) {
    const EntryKind kind = fs->kind(path);
    if (kind != EntryKind::Missing && kind != EntryKind::File)
        return Status::error(XB_ERR_WRITE,
                             path + " is " +
                                 (kind == EntryKind::Link ? "a link, which is never followed"
                                                          : "not a regular file"));
    return writeWholeFile(fs, path, bytes);
}

// ("", "a") gives "a", ("/", "a") gives "/a", ("d", "a") gives "d/a".
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// "a" gives "", "/a" gives "/", "d/e/a" gives "d/e".
std::string dirName(const std::string& path) {
    size_t p = path.rfind('/');
    if (p == std::string::npos) return "";
    if (p == 0) return "/";
    return path.substr(0, p);
}

// "d/a" gives "a"; a path ending in '/' gives "".
std::string baseName(const std::string& path) {
    size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// When nothing matches, the exact join of dir and name comes back.
std::string findFileNoCase(FileSystem* fs, const std::string& dir, const std::string& name) {
    std::string path;
    locateFileNoCase(fs, dir, name, &path);
    return path;
}

// Tries the exact name, then spellings found before, then a listing of the folder. On failure
// *path keeps the exact join.
bool locateFileNoCase(FileSystem* fs, const std::string& dir, const std::string& name,
                      std::string* path) {
    std::string exact = joinPath(dir, name);
    *path = exact;
    if (fs->exists(exact)) return true;
    // A save opens the same files again and again: the spelling found last
    // time is tried before the folder is listed. A context apart looks up
    // its files from another thread through the same file system.
    static std::mutex spellingsInUse;
    const std::lock_guard<std::mutex> hold(spellingsInUse);
    auto& found = fs->spellings_;
    for (const FileSystem::Spelling& f : found) {
        // A remembered spelling is used only while it still exists as a regular file.
        if (f.dir == dir && equalNoCase(f.name, name) && fs->exists(f.path)) {
            *path = f.path;
            return true;
        }
    }
    std::vector<std::string> names;
    if (fs->list(dir, &names).isOk()) {
        for (const std::string& n : names) {
            // The exists check passes over folders and links to nothing that merely share the
            // name.
            if (equalNoCase(n, name) && fs->exists(joinPath(dir, n))) {
                // At 64 entries the list is emptied whole, not trimmed one by one.
                if (found.size() >= 64) found.clear();
                // Keyed by folder and the name as asked; path holds the spelling on disk.
                found.push_back({dir, name, joinPath(dir, n)});
                *path = joinPath(dir, n);
                return true;
            }
        }
    }
    return false;
}

}  // namespace xbase
