#include "library/interchange/playlist_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a%20b", "file://localhost/a", "file:/a"; none for other hosts, bad escapes, NUL bytes
// or anything that is not an absolute path.
std::optional<std::string> filePathFromURL(const std::string& entry) {
    std::string rest = entry.substr(5);
    if (rest.rfind("//", 0) == 0) {
        const auto slash = rest.find('/', 2);
        if (slash == std::string::npos) return std::nullopt;
        const std::string host = lower(rest.substr(2, slash - 2));
        if (!host.empty() && host != "localhost") return std::nullopt;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    const auto cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.resize(cut);
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out.push_back(rest[i]);
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = char(hi * 16 + lo);
        if (c == '\0') return std::nullopt;
        out.push_back(c);
        i += 2;
    }
    return out;
}

std::optional<fs::path> entryPath(const std::string& entry, const fs::path& folder) {
    // A NUL would end the path where it is checked but not where it is stored.
    if (entry.empty() || entry.find('\0') != std::string::npos) return std::nullopt;
    if (lower(entry.substr(0, 5)) == "file:") {
        auto p = filePathFromURL(entry);
        if (!p) return std::nullopt;
        return fs::path(paths::standardized(*p));
    }
    if (entry.find("://") != std::string::npos) return std::nullopt;
    if (entry[0] == '/') return fs::path(paths::standardized(entry));
    return fs::path(paths::standardized((folder / entry).string()));
}

// TAB, CR and LF end fields and lines in both export forms; `with` takes their place.
std::string clean(const std::string& s, const char* with) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c == '\t' || c == '\r' || c == '\n') out += with;
        else out.push_back(c);
    }
    return out;
}

// Whether an absolute path reads back as itself from a plain entry line: UTF-8 (a single other
// byte would make the reader take the whole file as Latin-1), no control characters, nothing the
// reader trims, and nothing it takes for an address.
bool plainEntryReadsBack(const std::string& path) {
    if (!isValidUTF8(path) || path.front() == ' ' || path.back() == ' ') return false;
    if (path.find("://") != std::string::npos) return false;
    return std::none_of(path.begin(), path.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
}

// "file://" + the path with every byte but letters, digits, "-._~" and "/" percent-escaped.
std::string fileURL(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char ch : path) {
        const auto c = uint8_t(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// An entry line naming exactly the path: as it is where that reads back, else as a file URL.
std::string entryLine(const std::string& path) {
    if (path.empty() || path[0] != '/') return clean(path, "");  // no URL form for a relative path
    return plainEntryReadsBack(path) ? path : fileURL(path);
}

}  // namespace

std::vector<fs::path> PlaylistFile::parse(const std::string& bytes, const fs::path& file) {
    std::string text = isValidUTF8(bytes) ? bytes : latin1ToUTF8(bytes);
    // A byte-order mark before "#EXTM3U" must not turn the header into an entry.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    {
        std::string line;
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const char c = end ? '\n' : text[i];
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                std::string t = trimmed(line);
                if (t.rfind("\xEF\xBB\xBF", 0) == 0) t = trimmed(t.substr(3));
                if (!t.empty()) lines.push_back(std::move(t));
                line.clear();
            } else {
                line.push_back(c);
            }
        }
    }
    const fs::path folder = file.parent_path();
    std::vector<fs::path> out;
    if (lower(file.extension().string()) == ".pls") {
        std::vector<std::pair<uint64_t, std::string>> entries;
        for (const auto& l : lines) {
            const std::string low = lower(l);
            const auto eq = l.find('=');
            if (low.rfind("file", 0) != 0 || eq == std::string::npos) continue;
            const std::string number = l.substr(4, eq - 4);
            if (number.empty() || number.size() > 18 ||
                !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            entries.emplace_back(std::stoull(number), trimmed(l.substr(eq + 1)));
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [n, e] : entries)
            if (auto p = entryPath(e, folder)) out.push_back(*p);
    } else {
        for (const auto& l : lines) {
            if (l[0] == '#') continue;
            if (auto p = entryPath(l, folder)) out.push_back(*p);
        }
    }
    return out;
}

Result<std::vector<fs::path>, PlaylistFile::ReadError> PlaylistFile::read(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fail(ReadError{file.string(), "not a regular file"});
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(ReadError{file.string(), "cannot be opened"});
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return fail(ReadError{file.string(), "cannot be read"});
    return parse(buffer.str(), file);
}

std::string PlaylistFile::m3u8(const std::vector<TrackRecord>& rows) {
    std::string out = "#EXTM3U\r\n";
    for (const auto& r : rows) {
        int64_t seconds = 0;
        if (r.duration && std::isfinite(*r.duration)) seconds = int64_t(std::clamp(*r.duration, 0.0, 65535.0));
        // The texts as UTF-8 too: one other byte would make a reader take the whole list as Latin-1.
        out += "#EXTINF:" + std::to_string(seconds) + "," + sanitizeUTF8(clean(r.artist, " ")) + " - " +
               sanitizeUTF8(clean(r.title, " ")) + "\r\n";
        out += entryLine(r.url.string()) + "\r\n";
    }
    return out;
}

std::string PlaylistFile::txt(const std::vector<TrackRecord>& rows) {
    std::string out = "#\tTrack Title\tArtist\tAlbum\tGenre\tBPM\tKey\tTime\tRating\tDate Added\n";
    char buf[64];
    int64_t number = 0;
    for (const auto& r : rows) {
        out += std::to_string(++number);
        for (const auto* field : {&r.title, &r.artist, &r.album, &r.genre}) out += "\t" + clean(*field, " ");
        out += "\t";
        if (r.bpm && std::isfinite(*r.bpm)) {
            std::snprintf(buf, sizeof buf, "%.2f", *r.bpm);
            out += buf;
        }
        out += "\t" + clean(r.key, " ") + "\t";
        if (r.duration && std::isfinite(*r.duration) && *r.duration >= 0 && *r.duration < 1e12) {
            const auto total = int64_t(*r.duration);
            std::snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(total / 60), (long long)(total % 60));
            out += buf;
        }
        const int64_t stars = std::clamp<int64_t>(r.rating, 0, 5);
        out += "\t" + std::string(size_t(stars), '*') + std::string(size_t(5 - stars), ' ') + "\t";
        if (r.added && std::isfinite(*r.added) && std::fabs(*r.added) < 1e11) {
            const auto t = std::time_t(int64_t(std::floor(*r.added)) + 978307200);
            std::tm tm{};
            if (localtime_r(&t, &tm) && std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm) > 0) out += buf;
        }
        out += "\n";
    }
    return out;
}

std::string PlaylistFile::cellText(const TrackRecord& r, LibraryColumn column) {
    char buf[64];
    using C = LibraryColumn;
    switch (column) {
        case C::title: return r.title;
        case C::artist: return r.artist;
        case C::album: return r.album;
        case C::genre: return r.genre;
        case C::comment: return r.comment;
        case C::label: return r.label;
        case C::composer: return r.composer;
        case C::remixer: return r.remixer;
        case C::key: return r.key;
        case C::bpm:
            if (!r.bpm || !std::isfinite(*r.bpm)) return {};
            std::snprintf(buf, sizeof buf, "%.2f", *r.bpm);
            return buf;
        case C::time: {
            if (!r.duration || !std::isfinite(*r.duration) || *r.duration < 0 || *r.duration >= 1e12) return {};
            const auto total = int64_t(*r.duration);
            std::snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(total / 60), (long long)(total % 60));
            return buf;
        }
        case C::added: {
            if (!r.added || !std::isfinite(*r.added) || std::fabs(*r.added) >= 1e11) return {};
            const auto t = std::time_t(int64_t(std::floor(*r.added)) + 978307200);
            std::tm tm{};
            if (localtime_r(&t, &tm) && std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm) > 0) return buf;
            return {};
        }
        case C::rating: {
            const int64_t stars = std::clamp<int64_t>(r.rating, 0, 5);
            return std::string(size_t(stars), '*') + std::string(size_t(5 - stars), ' ');
        }
        case C::playCount: return std::to_string(r.playCount);
        case C::year: return r.year ? std::to_string(*r.year) : std::string();
        case C::fileName: return r.url.filename().string();
        default: return {};
    }
}

std::string PlaylistFile::txt(const std::vector<TrackRecord>& rows, const std::vector<LibraryColumn>& columns,
                              const HeaderText& header, const CellText& cell) {
    std::string out = "#";
    for (const auto c : columns) out += "\t" + clean(header ? header(c) : std::string(), " ");
    out += "\n";
    int64_t number = 0;
    for (const auto& r : rows) {
        out += std::to_string(++number);
        for (const auto c : columns) {
            std::optional<std::string> given = cell ? cell(r, c) : std::nullopt;
            out += "\t" + clean(given ? *given : cellText(r, c), " ");
        }
        out += "\n";
    }
    return out;
}

std::string PlaylistFile::txtData(const std::string& text) {
    std::string out = "\xFF\xFE";
    const std::string utf8 = isValidUTF8(text) ? text : latin1ToUTF8(text);
    size_t i = 0;
    auto unit = [&](uint32_t u) {
        out.push_back(char(u & 0xFF));
        out.push_back(char((u >> 8) & 0xFF));
    };
    while (i < utf8.size()) {
        const auto c = uint8_t(utf8[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else { cp = c & 0x07; len = 4; }
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(utf8[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

std::vector<int64_t> PlaylistFile::txtColumnIDs(const std::vector<int64_t>& ids) {
    std::vector<int64_t> kept;
    std::optional<size_t> marker;  // entries kept when the last 63 was seen
    for (const int64_t id : ids) {
        switch (id) {
            case 20: case 58: case 61: case 65: case 66: case 68: case 73: case 74: case 75: continue;
            case 63: marker = kept.size(); continue;
            default: kept.push_back(id);
        }
    }
    if (marker) {
        size_t at = *marker;
        for (const int64_t id : {21, 22, 29, 34}) {
            const auto it = std::find(kept.begin(), kept.end(), id);
            if (it == kept.end()) continue;
            if (size_t(it - kept.begin()) < at) --at;
            kept.erase(it);
        }
        at = std::min(at, kept.size());
        kept.insert(kept.begin() + std::ptrdiff_t(at), {21, 22, 29, 34});
    }
    return kept;
}

std::vector<LibraryColumn> PlaylistFile::txtColumns(const std::vector<LibraryColumn>& columns) {
    std::vector<int64_t> ids;
    for (const auto c : columns) ids.push_back(cratelineID(c));
    std::vector<LibraryColumn> out;
    for (const int64_t id : txtColumnIDs(ids)) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](LibraryColumn c) { return cratelineID(c) == id; });
        if (it != columns.end()) out.push_back(*it);
    }
    return out;
}

}  // namespace sorvane
