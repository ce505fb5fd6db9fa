// Backups: archives built from the input's entries (so the archive's own checksums hold and the
// restore reaches past them) restore into a scratch home without a crash, and nothing is written
// anywhere in the scratch tree but the home's data folders, its keep folder and its confirmed
// music folder. Input: entries of [name length: 1 byte][name][data length: 2 bytes, big-endian]
// [data]; "$HOME" in any entry's data stands for the scratch home.
#include <zip.h>

#include <system_error>

#include "fuzz_support.h"
#include "library/backup/library_backup.h"

using namespace sorvane;
namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name, data;
};

std::vector<Entry> entries(const uint8_t* data, size_t size, const std::string& home) {
    std::vector<Entry> out;
    size_t at = 0;
    while (at < size && out.size() < 64) {
        const size_t nameSize = data[at++];
        if (size - at < nameSize) break;
        Entry e;
        e.name.assign(reinterpret_cast<const char*>(data + at), nameSize);
        at += nameSize;
        if (size - at < 2) break;
        const size_t dataSize = size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        if (size - at < dataSize) break;
        e.data.assign(reinterpret_cast<const char*>(data + at), dataSize);
        at += dataSize;
        for (size_t p = e.data.find("$HOME"); p != std::string::npos; p = e.data.find("$HOME", p + home.size()))
            e.data.replace(p, 5, home);
        out.push_back(std::move(e));
    }
    return out;
}

bool writeArchive(const fs::path& file, const std::vector<Entry>& list) {
    std::error_code ec;
    fs::remove(file, ec);
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) return false;
    for (const auto& e : list) {
        if (!e.name.empty() && e.name.back() == '/') {
            (void)zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_GUESS);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        if (src == nullptr) continue;
        if (zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE) < 0) zip_source_free(src);
    }
    if (zip_close(z) < 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

// Whether a path is one the restore may write: the home's data folders, keep folder and music.
bool allowed(const fs::path& p, const fs::path& home) {
    const fs::path rel = p.lexically_relative(home);
    if (rel.empty() || *rel.begin() == "..") return false;
    const std::string top = rel.begin()->string();
    return rel == "." || top == "Library" || top == "Cues" || top == "Analysis" || top == "kept" || top == "music";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path home = fuzz::scratchFolder() / "home";
    const fs::path archive = fuzz::scratchFolder() / "backup.zip";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home / "music", ec);
    if (!writeArchive(archive, entries(data, size, home.string()))) return 0;
    (void)LibraryBackup::musicFolders(archive);
    LibraryBackup::DataFolders folders;
    folders.folders = {{"Library", home / "Library"}, {"Cues", home / "Cues"}, {"Analysis", home / "Analysis"}};
    (void)LibraryBackup::restore(archive, folders, home / "kept", {home / "music"});
    // Every path in the scratch tree (links not followed) is the archive or one the restore may write.
    for (auto it = fs::recursive_directory_iterator(fuzz::scratchFolder(), ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path p = it->path();
        fuzz::check(p == archive || p == home || allowed(p, home));
    }
    fuzz::check(!ec);
    fs::remove_all(home, ec);
    return 0;
}
