#include "library/backup/library_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include <zip.h>

#include "library/interchange/collection_import.h"
#include "library/store/json_cursor.h"
#include "library/store/library_store_file.h"
#include "platform/atomic_file.h"
#include "platform/hashing.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using Failure = LibraryBackup::Failure;
using Kind = Failure::Kind;

Failure failure(Kind k, std::string m) { return Failure{k, std::move(m)}; }

Failure fileFailure(const std::string& what, const fs::path& p, const std::error_code& ec) {
    return failure(Kind::file, what + " " + p.string() + ": " + ec.message());
}

// Removes a folder on every exit; removal errors are ignored.
struct Staging {
    fs::path path;
    ~Staging() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string zipError(zip_t* z) {
    const char* m = z != nullptr ? zip_strerror(z) : nullptr;
    return m != nullptr ? m : "unknown error";
}

// Adds a folder's tree under `prefix` ("Library"); regular files and folders only (links are not
// archived, since a restore would refuse them). Returns the number of regular files.
Result<int64_t, Failure> addTree(zip_t* z, const fs::path& root, const std::string& prefix) {
    int64_t files = 0;
    if (zip_dir_add(z, prefix.c_str(), ZIP_FL_ENC_UTF_8) < 0)
        return fail(failure(Kind::archive, "cannot add " + prefix + ": " + zipError(z)));
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec);
    if (ec) return fail(fileFailure("cannot list", root, ec));
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return fail(fileFailure("cannot list", root, ec));
        const fs::path& p = it->path();
        const std::string name = prefix + "/" + fs::relative(p, root, ec).generic_string();
        if (ec) return fail(fileFailure("cannot name", p, ec));
        const auto st = it->symlink_status(ec);
        if (ec) return fail(fileFailure("cannot examine", p, ec));
        if (fs::is_directory(st)) {
            if (zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                return fail(failure(Kind::archive, "cannot add " + name + ": " + zipError(z)));
        } else if (fs::is_regular_file(st)) {
            zip_source_t* src = zip_source_file(z, p.c_str(), 0, -1);
            if (src == nullptr) return fail(failure(Kind::archive, "cannot read " + p.string() + ": " + zipError(z)));
            if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(src);
                return fail(failure(Kind::archive, "cannot add " + name + ": " + zipError(z)));
            }
            ++files;
        }
    }
    return files;
}

Json manifestJson(const LibraryBackup::Manifest& m) {
    Json j = Json::object();
    j["format"] = m.format;
    j["version"] = m.version;
    j["created"] = m.created;
    j["folders"] = m.folders;
    Json music = Json::object();
    Json exact = Json::object();
    for (const auto& [k, v] : m.music) {
        // JSON text holds only UTF-8; a path that is not keeps its bytes beside the readable form.
        if (isValidUTF8(v)) {
            music[k] = v;
        } else {
            music[k] = sanitizeUTF8(v);
            exact[k] = base64Encode(v);
        }
    }
    j["music"] = music;
    if (!exact.empty()) j["musicPathBytes"] = exact;
    return j;
}

std::optional<LibraryBackup::Manifest> manifestFrom(const std::string& text) {
    auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& j = *parsed;
    LibraryBackup::Manifest m;
    const auto format = jsonString(j, "format");
    const auto version = jsonInt(j, "version");
    const auto created = jsonString(j, "created");
    if (!format || !version || !created || !unixFromIso8601(*created)) return std::nullopt;
    const auto folders = j.find("folders");
    const auto music = j.find("music");
    if (folders == j.end() || !folders->is_array() || music == j.end() || !music->is_object()) return std::nullopt;
    for (const auto& f : *folders) {
        if (!f.is_string()) return std::nullopt;
        m.folders.push_back(f.get<std::string>());
    }
    for (auto it = music->begin(); it != music->end(); ++it) {
        if (!it->is_string()) return std::nullopt;
        m.music[it.key()] = it->get<std::string>();
    }
    // Exact bytes of paths that are not UTF-8; only such paths are taken from here.
    if (const auto exact = j.find("musicPathBytes"); exact != j.end() && exact->is_object()) {
        for (auto it = exact->begin(); it != exact->end(); ++it) {
            const auto entry = m.music.find(it.key());
            if (entry == m.music.end() || !it->is_string()) continue;
            const auto bytes = base64Decode(it->get<std::string>());
            if (!bytes || bytes->empty()) continue;
            std::string raw(bytes->begin(), bytes->end());
            if (!isValidUTF8(raw)) entry->second = std::move(raw);
        }
    }
    m.format = *format;
    m.version = *version;
    m.created = *created;
    return m;
}

// An archive entry name that stays inside the folder it is unpacked into.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "..") return false;
        if (part.empty() && end != name.size()) return false;  // "a//b"
        start = end + 1;
    }
    return true;
}

bool isLinkEntry(zip_t* z, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) < 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    const mode_t mode = mode_t(attributes >> 16);
    return S_ISLNK(mode);
}

// Unpacks every entry into `into`, after checking all of them: nothing is written when any entry
// is absolute, climbs out with "..", or is a link.
Status<Failure> unpack(const fs::path& archive, const fs::path& into) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string m = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(failure(Kind::archive, "cannot open " + archive.string() + ": " + m));
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};
    const zip_int64_t n = zip_get_num_entries(z, 0);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (raw == nullptr) return fail(failure(Kind::archive, "unreadable entry name: " + zipError(z)));
        std::string name = raw;
        if (!isSafeEntryName(name) || isLinkEntry(z, zip_uint64_t(i)))
            return fail(failure(Kind::unsafeArchive, "archive entry refused: " + name));
        names.push_back(std::move(name));
    }
    std::error_code ec;
    for (zip_int64_t i = 0; i < n; ++i) {
        const std::string& name = names[size_t(i)];
        const fs::path target = into / name;
        if (name.back() == '/') {
            fs::create_directories(target, ec);
            if (ec) return fail(fileFailure("cannot create", target, ec));
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) return fail(fileFailure("cannot create", target.parent_path(), ec));
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f == nullptr) return fail(failure(Kind::archive, "cannot read " + name + ": " + zipError(z)));
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            zip_fclose(f);
            return fail(fileFailure("cannot write", target, std::error_code(errno, std::generic_category())));
        }
        char buf[65536];
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(f, buf, sizeof buf);
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) break;
            zip_int64_t done = 0;
            while (done < got) {
                const ssize_t w = ::write(fd, buf + done, size_t(got - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    ok = false;
                    break;
                }
                done += w;
            }
            if (!ok) break;
        }
        zip_fclose(f);
        if (::close(fd) != 0) ok = false;
        if (!ok) return fail(failure(Kind::archive, "cannot unpack " + name));
    }
    return Ok{};
}

// Moves a file or folder; across file systems it copies and then deletes the source. Fails when
// something exists at the destination.
Status<Failure> moveItem(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) return fail(failure(Kind::file, "already exists: " + to.string()));
    fs::rename(from, to, ec);
    if (!ec) return Ok{};
    if (ec != std::errc::cross_device_link) return fail(fileFailure("cannot move", from, ec));
    ec.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return fail(fileFailure("cannot copy", from, ec));
    }
    fs::remove_all(from, ec);
    return Ok{};
}

std::string musicName(size_t position, const fs::path& file) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%06zu-", position);
    // The ZIP entry name must be UTF-8; the position keeps it unique and the manifest keeps the
    // exact source path.
    return prefix + sanitizeUTF8(file.filename().string());
}

// The deepest confirmed folder that holds `path`, and the path below it; none when no confirmed
// folder does. Both are standardised absolute paths, compared byte for byte.
std::optional<std::pair<std::string, std::string>> belowConfirmed(const std::string& path,
                                                                  const std::vector<std::string>& roots) {
    std::optional<std::pair<std::string, std::string>> best;
    for (const auto& root : roots) {
        const std::string prefix = root == "/" ? root : root + "/";
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        if (!best || root.size() > best->first.size()) best = std::pair{root, path.substr(prefix.size())};
    }
    return best;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies `source` to `relative` below `root`, creating the folders between. Nothing below the root
// is followed if it is a link, and nothing that exists is replaced. False on any failure, leaving
// no partial file.
bool copyBelow(const fs::path& source, const std::string& root, const std::string& relative) {
    Fd dir{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return false;
    const fs::path rel(relative);
    const std::string leaf = rel.filename().string();
    for (const auto& part : rel.parent_path()) {
        const std::string name = part.string();
        if (::mkdirat(dir.fd, name.c_str(), 0755) != 0 && errno != EEXIST) return false;
        Fd next{::openat(dir.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (next.fd < 0) return false;
        std::swap(dir.fd, next.fd);
    }
    Fd in{::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0) return false;
    Fd out{::openat(dir.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ssize_t done = 0;
        while (ok && done < got) {
            const ssize_t w = ::write(out.fd, buf + done, size_t(got - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
    }
    if (::close(out.fd) != 0) ok = false;
    out.fd = -1;
    if (!ok) ::unlinkat(dir.fd, leaf.c_str(), 0);
    return ok;
}

// Reads one archive entry into memory (the manifest), up to a sane size.
std::optional<std::string> readEntry(const fs::path& archive, const char* name, Failure& failed) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr) {
        failed = failure(Kind::archive, "cannot open " + archive.string());
        return std::nullopt;
    }
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || st.size > (64u << 20)) {
        failed = failure(Kind::notABackup, "");
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen(z, name, 0);
    if (f == nullptr) {
        failed = failure(Kind::archive, "cannot read " + std::string(name) + ": " + zipError(z));
        return std::nullopt;
    }
    std::string text(size_t(st.size), '\0');
    const zip_int64_t got = st.size > 0 ? zip_fread(f, text.data(), st.size) : 0;
    zip_fclose(f);
    if (got < 0 || zip_uint64_t(got) != st.size) {
        failed = failure(Kind::archive, "cannot read " + std::string(name));
        return std::nullopt;
    }
    return text;
}

// A music target the backup could have written: absolute and standardised, without a NUL (which
// would end the name the system sees early, after the extension was checked).
bool isMusicTarget(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos &&
           paths::standardized(path) == path;
}

}  // namespace

std::string LibraryBackup::Failure::description() const {
    switch (kind) {
        case Kind::archive: return "archive: " + message;
        case Kind::unreadableLibrary: return "library in the backup cannot be read: " + message;
        case Kind::notABackup: return "not a Sorvane backup";
        case Kind::unsafeArchive: return "unsafe backup: " + message;
        case Kind::file: return message;
    }
    return message;
}

int64_t LibraryBackup::count(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) return 0;
    int64_t n = 0;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        if (fs::is_regular_file(it->symlink_status(sec)) && !sec) ++n;
    }
    return n;
}

bool LibraryBackup::isMusicName(const std::string& name) {
    // At least six digits: positions from a million on are written with more.
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < 6 || digits >= name.size() || name[digits] != '-') return false;
    const std::string rest = name.substr(digits + 1);
    return !rest.empty() && rest != "." && rest != ".." && rest.find('/') == std::string::npos &&
           rest.find('\0') == std::string::npos;
}

Result<LibraryBackup::Summary, LibraryBackup::Failure> LibraryBackup::create(const fs::path& destination,
                                                                             const DataFolders& data,
                                                                             const std::vector<fs::path>& music,
                                                                             double now) {
    Summary summary;
    Manifest manifest;
    manifest.created = iso8601FromUnix(unixSecondsFromReference(now));
    // A restore refuses a manifest without a readable creation date: never write such a backup.
    if (manifest.created.empty())
        return fail(failure(Kind::archive, "the backup date cannot be written"));
    for (const auto& [name, location] : data.folders) manifest.folders.push_back(name);
    std::sort(manifest.folders.begin(), manifest.folders.end());

    // The new archive is written beside the destination and replaces it only when complete.
    std::error_code ec;
    const fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    fs::create_directories(folder, ec);
    if (ec) return fail(fileFailure("cannot create", folder, ec));
    const fs::path partial = folder / ("." + destination.filename().string() + "." + makeUUID() + ".partial");
    Staging cleanup{partial};

    int error = 0;
    zip_t* z = zip_open(partial.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (z == nullptr) return fail(failure(Kind::archive, "cannot create " + partial.string()));
    auto abandon = [&](Failure f) {
        zip_discard(z);
        return fail(std::move(f));
    };

    for (const auto& [name, location] : data.folders) {
        const auto st = fs::symlink_status(location, ec);
        if (st.type() == fs::file_type::not_found) continue;  // a missing data folder is skipped
        // One that cannot be looked at would be left out silently: the backup fails instead.
        if (ec) return abandon(fileFailure("cannot examine", location, ec));
        if (fs::is_directory(fs::status(location, ec))) {
            auto added = addTree(z, location, name);
            if (!added) return abandon(added.error());
            summary.dataFiles += *added;
        } else if (fs::is_regular_file(st)) {
            zip_source_t* src = zip_source_file(z, location.c_str(), 0, -1);
            if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
                if (src != nullptr) zip_source_free(src);
                return abandon(failure(Kind::archive, "cannot add " + name + ": " + zipError(z)));
            }
            summary.dataFiles += 1;
        }
    }

    if (!music.empty()) {
        if (zip_dir_add(z, "Music", ZIP_FL_ENC_UTF_8) < 0)
            return abandon(failure(Kind::archive, "cannot add Music: " + zipError(z)));
        for (size_t i = 0; i < music.size(); ++i) {
            const fs::path& file = music[i];
            if (!fs::is_regular_file(file, ec)) {
                ++summary.musicSkipped;  // missing at backup time; its number stays unused
                continue;
            }
            const std::string name = musicName(i, file);
            zip_source_t* src = zip_source_file(z, file.c_str(), 0, -1);
            if (src == nullptr) return abandon(failure(Kind::archive, "cannot read " + file.string() + ": " + zipError(z)));
            // Audio barely compresses: store it.
            const zip_int64_t index = zip_file_add(z, ("Music/" + name).c_str(), src, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(src);
                return abandon(failure(Kind::archive, "cannot add " + name + ": " + zipError(z)));
            }
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
            manifest.music[name] = paths::standardized(file.string());
        }
    }
    summary.musicFiles = int64_t(manifest.music.size());

    JsonWriteOptions pretty;
    pretty.pretty = true;
    auto text = writeJson(manifestJson(manifest), pretty);
    if (!text) return abandon(failure(Kind::archive, "cannot encode the manifest"));
    // libzip keeps the buffer until the archive is written; hand it a copy it frees itself.
    void* copy = std::malloc(text->size());
    if (copy == nullptr) return abandon(failure(Kind::archive, "out of memory"));
    std::memcpy(copy, text->data(), text->size());
    zip_source_t* src = zip_source_buffer(z, copy, text->size(), 1);
    if (src == nullptr || zip_file_add(z, "manifest.json", src, ZIP_FL_ENC_UTF_8) < 0) {
        if (src != nullptr) zip_source_free(src);
        else std::free(copy);
        return abandon(failure(Kind::archive, "cannot add manifest.json: " + zipError(z)));
    }

    if (zip_close(z) < 0) {
        const std::string m = zipError(z);
        zip_discard(z);
        return fail(failure(Kind::archive, "cannot write " + destination.string() + ": " + m));
    }
    fs::rename(partial, destination, ec);
    if (ec) return fail(fileFailure("cannot replace", destination, ec));
    cleanup.path.clear();
    return summary;
}

Result<std::vector<fs::path>, LibraryBackup::Failure> LibraryBackup::musicFolders(const fs::path& archive) {
    Failure failed;
    const auto text = readEntry(archive, "manifest.json", failed);
    if (!text) return fail(failed);
    const auto manifest = manifestFrom(*text);
    if (!manifest || manifest->format != "sorvane-backup") return fail(failure(Kind::notABackup, ""));
    std::vector<fs::path> folders;
    for (const auto& [name, path] : manifest->music) {
        if (!isMusicTarget(path)) continue;  // the restore refuses such a backup anyway
        const fs::path folder = fs::path(path).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

Result<LibraryBackup::Summary, LibraryBackup::Failure> LibraryBackup::restore(
    const fs::path& archive, const DataFolders& data, const fs::path& keepOldIn,
    const std::vector<fs::path>& confirmedMusicFolders) {
    Summary summary;
    std::error_code ec;
    Staging staging{fs::temp_directory_path(ec) / ("sorvane-restore-" + makeUUID())};
    if (ec) return fail(fileFailure("no temporary folder", staging.path, ec));
    fs::create_directories(staging.path, ec);
    if (ec) return fail(fileFailure("cannot create", staging.path, ec));

    if (auto unpacked = unpack(archive, staging.path); !unpacked) return fail(unpacked.error());

    auto manifestText = readFile(staging.path / "manifest.json");
    if (!manifestText) return fail(failure(Kind::notABackup, ""));
    auto manifest = manifestFrom(*manifestText);
    if (!manifest || manifest->format != "sorvane-backup") return fail(failure(Kind::notABackup, ""));
    // Music goes back only to the places the backup recorded, under names the backup writes.
    for (const auto& [name, path] : manifest->music) {
        if (!isMusicName(name)) return fail(failure(Kind::unsafeArchive, "music name refused: " + name));
        if (!isMusicTarget(path)) return fail(failure(Kind::unsafeArchive, "music path refused: " + path));
    }

    if (std::find(manifest->folders.begin(), manifest->folders.end(), "Library") != manifest->folders.end()) {
        auto [store, outcome] = LibraryStoreFile::load(staging.path / "Library");
        if (outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable)
            return fail(failure(Kind::unreadableLibrary, outcome.message));
    }

    fs::create_directories(keepOldIn, ec);
    if (ec) return fail(fileFailure("cannot create", keepOldIn, ec));

    // Every folder placed so far, with where its former content went (if it had any).
    struct Placed {
        fs::path live;
        std::optional<fs::path> kept;
    };
    std::vector<Placed> placed;
    auto rollBack = [&] {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            std::error_code ignored;
            fs::remove_all(it->live, ignored);
            if (it->kept) (void)moveItem(*it->kept, it->live);
        }
    };
    for (const auto& name : manifest->folders) {
        const auto known = data.folders.find(name);
        if (known == data.folders.end()) continue;
        const fs::path staged = staging.path / name;
        if (!fs::exists(fs::symlink_status(staged, ec))) continue;
        const fs::path& live = known->second;
        Placed entry{live, std::nullopt};
        if (fs::exists(fs::symlink_status(live, ec))) {
            const fs::path kept = keepOldIn / name;
            if (auto moved = moveItem(live, kept); !moved) {
                rollBack();
                return fail(moved.error());
            }
            entry.kept = kept;
        }
        placed.push_back(entry);
        fs::create_directories(live.parent_path(), ec);
        if (ec) {
            const auto f = fileFailure("cannot create", live.parent_path(), ec);
            rollBack();
            return fail(f);
        }
        if (auto moved = moveItem(staged, live); !moved) {
            rollBack();
            return fail(moved.error());
        }
        summary.dataFiles += count(live);
    }

    // The manifest only proposes where music goes: a file is written below a folder the user
    // confirmed, as an audio file, and never over anything.
    std::vector<std::string> roots;
    for (const auto& folder : confirmedMusicFolders) {
        const std::string root = paths::standardized(folder.string());
        if (!root.empty() && root.front() == '/') roots.push_back(root);
    }
    for (const auto& [name, path] : manifest->music) {
        const auto place = belowConfirmed(path, roots);
        const fs::path staged = staging.path / "Music" / name;
        if (!place || !CollectionImport::isAudio(fs::path(path)) ||
            !fs::is_regular_file(fs::symlink_status(staged, ec)) || !copyBelow(staged, place->first, place->second)) {
            ++summary.musicSkipped;
            continue;
        }
        ++summary.musicFiles;
    }
    return summary;
}

}  // namespace sorvane
