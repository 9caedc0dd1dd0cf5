// The least a durable save of a record where it lies could cost: one 4 KB
// page of the table written back in place (with the bytes it holds) and
// synced. The disk's latency varies, so the figure is the median of a
// number of them; the disk's and the file system's own growth with the file
// shows in it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

// The median seconds of `count` pages of the file at `path` written and
// synced, the pages picked from the `first`-th on; negative when the file
// cannot be read and written. With statFirst each write comes after a stat
// of the file, which reads its times: some file systems then give the next
// write a time of its own, and the sync writes the inode too (which a save
// must not pay: its checks ask for no times). Such a write makes the next
// one pay as well, so the two kinds are measured in runs of their own.
inline double pageSyncFloor(const std::string& path, int count, bool statFirst, int first = 0) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return -1;
    // The file holds the same bytes afterwards, and gets its times back too:
    // its index group would otherwise take these writes for another
    // program's, and the tags would be made again at the next open.
    struct stat before;
    const bool timed = ::fstat(fd, &before) == 0;
    const off_t pages = std::max<off_t>(1, ::lseek(fd, 0, SEEK_END) / 4096 - 1);
    std::vector<char> page(4096);
    std::vector<double> times;
    for (int i = first; i < first + count; ++i) {
        const off_t at = (off_t(i) * 7919 % pages) * 4096;
        if (::pread(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size())) break;
        struct stat st;
        if (statFirst && ::fstat(fd, &st) != 0) break;
        const auto t0 = std::chrono::steady_clock::now();
        if (::pwrite(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size())) break;
        ::fdatasync(fd);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (timed) {
        const struct timespec kept[2] = {before.st_atim, before.st_mtim};
        ::futimens(fd, kept);
    }
    ::close(fd);
    if (times.empty()) return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace bench
