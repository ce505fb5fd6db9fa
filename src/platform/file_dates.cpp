#include "platform/file_dates.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvane {

FileDates fileDates(const std::filesystem::path& file) {
    FileDates dates;
    struct statx sx {};
    if (statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0) return dates;
    auto seconds = [](const struct statx_timestamp& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; };
    if ((sx.stx_mask & STATX_BTIME) != 0) dates.created = seconds(sx.stx_btime);
    if ((sx.stx_mask & STATX_MTIME) != 0) dates.modified = seconds(sx.stx_mtime);
    return dates;
}

}  // namespace sorvane
