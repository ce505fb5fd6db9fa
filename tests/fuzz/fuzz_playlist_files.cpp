// Playlist files: any bytes read as M3U, M3U8 and PLS; the files a list names, written as M3U8
// and read back, are the same files in the same order; the text list of them never breaks a line.
#include <algorithm>

#include "fuzz_support.h"
#include "library/interchange/playlist_file.h"
#include "platform/paths.h"

using namespace sorvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(fuzz::text(data, size));
    std::vector<fs::path> all;
    for (const char* name : {"/lists/set.m3u", "/lists/set.m3u8", "/lists/set.pls"}) {
        auto files = PlaylistFile::parse(bytes, name);
        all.insert(all.end(), files.begin(), files.end());
    }
    std::vector<TrackRecord> rows;
    for (const auto& f : all) {
        fuzz::check(f.is_absolute());
        fuzz::check(f.string().find('\0') == std::string::npos);
        TrackRecord r;
        r.url = f;
        r.title = f.filename().string();
        r.artist = bytes.substr(0, 64);
        rows.push_back(std::move(r));
    }
    // Any raw bytes as a path too (a name on disk may be anything but NUL).
    if (!bytes.empty() && bytes[0] == '/' && bytes.find('\0') == std::string::npos) {
        TrackRecord r;
        r.url = fs::path(bytes);
        rows.push_back(std::move(r));
        all.push_back(fs::path(paths::standardized(bytes)));
    }
    const std::string m3u8 = PlaylistFile::m3u8(rows);
    const auto back = PlaylistFile::parse(m3u8, "/elsewhere/out.m3u8");
    fuzz::check(back == all);
    const std::string txt = PlaylistFile::txt(rows);
    fuzz::check(size_t(std::count(txt.begin(), txt.end(), '\n')) == rows.size() + 1);
    (void)PlaylistFile::txtData(txt);
    return 0;
}
