#include "library/browse/library_tree_rows.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "library/browse/trim_code_points.h"
#include "library/store/icu_collator.h"
#include "platform/file_dates.h"
#include "platform/json_fwd.h"

namespace sorvane {

namespace fs = std::filesystem;

// ------------------------------------------------------------------ history and Apple Music nodes

std::vector<HistoryTree> HistoryTree::build(const std::vector<History>& histories) {
    std::map<std::string, std::map<std::string, std::vector<const History*>>, std::greater<>> years;
    for (const auto& h : histories) years[h.day.substr(0, 4)][h.day.substr(0, 7)].push_back(&h);
    std::vector<HistoryTree> out;
    for (auto& [year, months] : years) {
        HistoryTree y{"y" + year, year, std::nullopt, 0, std::vector<HistoryTree>{}};
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            auto& days = it->second;
            std::stable_sort(days.begin(), days.end(), [](const History* a, const History* b) { return a->day > b->day; });
            HistoryTree m{"m" + it->first, it->first, std::nullopt, 0, std::vector<HistoryTree>{}};
            for (const History* d : days) {
                m.children->push_back({"d" + d->day, "HISTORY " + d->day, d->day, int64_t(d->entries.size()),
                                       std::nullopt});
            }
            y.children->push_back(std::move(m));
        }
        out.push_back(std::move(y));
    }
    return out;
}

std::vector<AppleTree> AppleTree::build(const AppleMusicLibrary& library, const std::optional<std::string>& parent) {
    std::vector<AppleTree> out;
    for (const auto* p : library.children(parent)) {
        AppleTree t{p->id, p->name, p->isFolder, std::nullopt};
        // A folder that names itself as its own parent would never end; it lists no children.
        if (p->isFolder) t.children = parent == p->id ? std::vector<AppleTree>{} : build(library, p->id);
        out.push_back(std::move(t));
    }
    return out;
}

// ------------------------------------------------------------------ tree rows

namespace {

std::vector<LibraryTreeRow> playlistRows(const std::vector<PlaylistNode>& nodes) {
    std::vector<LibraryTreeRow> rows;
    for (const auto& n : nodes) {
        const bool folder = n.children.has_value();
        rows.emplace_back(BrowserSource::playlist(n.id), folder, folder ? playlistRows(*n.children) : std::vector<LibraryTreeRow>{});
    }
    return rows;
}

std::vector<LibraryTreeRow> historyRows(const std::vector<HistoryTree>& nodes) {
    std::vector<LibraryTreeRow> rows;
    for (const auto& n : nodes) {
        if (n.day) {
            rows.emplace_back(BrowserSource::history(*n.day), false, std::vector<LibraryTreeRow>{});
        } else {
            rows.emplace_back(BrowserSource::treeFolder("h:" + n.id), true,
                              n.children ? historyRows(*n.children) : std::vector<LibraryTreeRow>{});
        }
    }
    return rows;
}

std::vector<LibraryTreeRow> appleRows(const std::vector<AppleTree>& nodes) {
    std::vector<LibraryTreeRow> rows;
    for (const auto& n : nodes) {
        rows.emplace_back(BrowserSource::apple(n.id), n.children.has_value(),
                          n.children ? appleRows(*n.children) : std::vector<LibraryTreeRow>{});
    }
    return rows;
}

std::vector<LibraryTreeRow> cratelineRows(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& nodes,
                                          size_t depth) {
    std::vector<LibraryTreeRow> rows;
    for (const auto& n : nodes) {
        if (!n) continue;
        // The tree comes from an outside file: its depth is bounded so a cycle cannot recurse forever.
        const bool folder = n->children.has_value();
        rows.emplace_back(BrowserSource::crateline(n->id), folder,
                          folder && depth < 256 ? cratelineRows(*n->children, depth + 1) : std::vector<LibraryTreeRow>{});
    }
    return rows;
}

void walkVisible(const std::vector<LibraryTreeRow>& rows, const LibraryTree::IsOpen& isOpen,
                 std::vector<LibraryTreeRow>& out) {
    for (const auto& r : rows) {
        out.push_back(r);
        if (r.isFolder && isOpen && isOpen(r.id())) walkVisible(r.children, isOpen, out);
    }
}

bool findPath(const BrowserSource& target, const std::vector<LibraryTreeRow>& rows,
              std::vector<const LibraryTreeRow*>& chain) {
    for (const auto& r : rows) {
        chain.push_back(&r);
        if (r.source == target) return true;
        if (findPath(target, r.children, chain)) return true;
        chain.pop_back();
    }
    return false;
}

}  // namespace

std::vector<LibraryTreeRow> LibraryTree::roots(const Inputs& in) {
    std::vector<LibraryTreeRow> rows;
    rows.emplace_back(BrowserSource::collection(), false, std::vector<LibraryTreeRow>{});
    std::vector<LibraryTreeRow> categoryFolders;
    for (auto kind : BrowserSource::allCategoryKinds) {
        std::vector<LibraryTreeRow> values;
        if (const auto it = in.categories.find(kind); it != in.categories.end()) {
            for (const auto& v : it->second) {
                values.emplace_back(BrowserSource::collectionFilter(kind, v), false, std::vector<LibraryTreeRow>{});
            }
        }
        categoryFolders.emplace_back(BrowserSource::treeFolder("cf:" + std::string(BrowserSource::categoryName(kind))),
                                     true, std::move(values));
    }
    rows.emplace_back(BrowserSource::treeFolder("cf"), true, std::move(categoryFolders));
    if (in.folder) rows.emplace_back(BrowserSource::folder(), false, std::vector<LibraryTreeRow>{});
    if (in.related) rows.emplace_back(BrowserSource::related(), false, std::vector<LibraryTreeRow>{});
    if (in.hasMissing) rows.emplace_back(BrowserSource::missing(), false, std::vector<LibraryTreeRow>{});
    if (in.playlistsAllTracks) rows.emplace_back(BrowserSource::playlistsAllTracks(), false, std::vector<LibraryTreeRow>{});
    for (auto& r : playlistRows(in.playlists)) rows.push_back(std::move(r));
    for (auto& r : historyRows(HistoryTree::build(in.histories))) rows.push_back(std::move(r));
    if (in.recordings) rows.push_back(RecordingsTree::row(*in.recordings));
    if (in.apple) {
        rows.emplace_back(BrowserSource::appleAll(), false, std::vector<LibraryTreeRow>{});
        for (auto& r : appleRows(AppleTree::build(*in.apple, std::nullopt))) rows.push_back(std::move(r));
    }
    if (in.crateline) {
        rows.emplace_back(BrowserSource::cratelineAll(), false, std::vector<LibraryTreeRow>{});
        for (auto& r : cratelineRows(*in.crateline, 0)) rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<LibraryTreeRow> LibraryTree::visible(const std::vector<LibraryTreeRow>& roots, const IsOpen& isOpen) {
    std::vector<LibraryTreeRow> out;
    walkVisible(roots, isOpen, out);
    return out;
}

std::optional<std::vector<LibraryTreeRow>> LibraryTree::path(const BrowserSource& source,
                                                            const std::vector<LibraryTreeRow>& roots) {
    std::vector<const LibraryTreeRow*> chain;
    if (!findPath(source, roots, chain)) return std::nullopt;
    std::vector<LibraryTreeRow> out;
    for (const auto* r : chain) out.push_back(*r);
    return out;
}

std::optional<LibraryTreeRow> LibraryTree::row(const BrowserSource& source, const std::vector<LibraryTreeRow>& roots) {
    std::vector<const LibraryTreeRow*> chain;
    if (!findPath(source, roots, chain)) return std::nullopt;
    return *chain.back();
}

std::optional<std::pair<std::string, bool>> LibraryTree::folderUnderCursor(const BrowserSource& source,
                                                                           const std::vector<LibraryTreeRow>& roots,
                                                                           const IsOpen& isOpen) {
    std::vector<const LibraryTreeRow*> chain;
    if (!findPath(source, roots, chain) || !chain.back()->isFolder) return std::nullopt;
    const std::string id = chain.back()->id();
    return std::make_pair(id, isOpen ? isOpen(id) : false);
}

std::optional<size_t> LibraryTree::cursor(const BrowserSource& source, const std::vector<LibraryTreeRow>& roots,
                                          const IsOpen& isOpen) {
    const auto shown = visible(roots, isOpen);
    auto position = [&shown](const BrowserSource& s) -> std::optional<size_t> {
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].source == s) return i;
        }
        return std::nullopt;
    };
    if (const auto at = position(source)) return at;
    std::vector<const LibraryTreeRow*> chain;
    if (!findPath(source, roots, chain)) return std::nullopt;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (const auto at = position((*it)->source)) return at;
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ recordings

namespace {

// White space and line breaks trimmed from both ends.
std::string trimmed(const std::string& s) {
    return trimCodePoints(s, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

void collatorSort(std::vector<std::string>& names, const ICUCollator& collator) {
    std::map<std::string, std::string> keys;
    for (const auto& n : names) keys.emplace(n, collator.sortKey(n));
    std::stable_sort(names.begin(), names.end(), [&keys](const std::string& a, const std::string& b) {
        return ICUCollator::compare(keys.at(a), keys.at(b)) < 0;
    });
}

// The earliest moment the platform's dates hold, as seconds since 2001.
constexpr double kDistantPast = -63114076800.0;

}  // namespace

std::vector<RecordingEntry> RecordingsTree::scan(const fs::path& folder, const InfoReader& info) {
    std::vector<RecordingEntry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path file = it->path();
        const std::string name = file.filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::string ext = file.extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".wav") continue;
        // A folder named like a recording is not one.
        std::error_code typeError;
        if (fs::is_directory(it->symlink_status(typeError))) continue;
        const FileDates dates = fileDates(file);
        double date = kDistantPast;
        if (dates.created) {
            date = referenceSecondsFromUnix(*dates.created);
        } else if (dates.modified) {
            date = referenceSecondsFromUnix(*dates.modified);
        }
        const Tags tags = info ? info(file) : Tags{};
        out.push_back({file, tags.title, tags.artist, tags.album, date});
    }
    return out;
}

LibraryTreeRow RecordingsTree::row(const std::vector<RecordingEntry>& entries) {
    std::map<std::string, std::vector<const RecordingEntry*>> byArtist;
    for (const auto& e : entries) {
        const std::string artist = trimmed(e.artist);
        if (!artist.empty()) byArtist[artist].push_back(&e);
    }
    const ICUCollator collator("en_US", false);
    std::vector<std::string> artists;
    for (const auto& [a, list] : byArtist) artists.push_back(a);
    collatorSort(artists, collator);
    std::vector<LibraryTreeRow> artistRows;
    for (const auto& artist : artists) {
        std::vector<std::string> albums;
        for (const auto* e : byArtist[artist]) {
            const std::string album = trimmed(e->album);
            if (!album.empty() && std::find(albums.begin(), albums.end(), album) == albums.end()) albums.push_back(album);
        }
        collatorSort(albums, collator);
        std::vector<LibraryTreeRow> albumRows;
        for (const auto& album : albums) {
            albumRows.emplace_back(BrowserSource::treeFolder(albumKey(artist, album)), false, std::vector<LibraryTreeRow>{});
        }
        artistRows.emplace_back(BrowserSource::treeFolder(artistKey(artist)), true, std::move(albumRows));
    }
    return LibraryTreeRow(BrowserSource::treeFolder(rootKey), true, std::move(artistRows));
}

std::optional<std::vector<fs::path>> RecordingsTree::files(const std::string& key,
                                                           const std::vector<RecordingEntry>& entries) {
    std::vector<const RecordingEntry*> kept;
    if (key == rootKey) {
        for (const auto& e : entries) kept.push_back(&e);
    } else if (key.starts_with("rec:a:")) {
        const std::string artist = key.substr(6);
        for (const auto& e : entries) {
            if (trimmed(e.artist) == artist) kept.push_back(&e);
        }
    } else if (key.starts_with("rec:b:")) {
        const std::string rest = key.substr(6);
        const size_t sep = rest.find('\x01');
        if (sep == std::string::npos) return std::vector<fs::path>{};
        const std::string artist = rest.substr(0, sep);
        const std::string album = rest.substr(sep + 1);
        for (const auto& e : entries) {
            if (trimmed(e.artist) == artist && trimmed(e.album) == album) kept.push_back(&e);
        }
    } else {
        return std::nullopt;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RecordingEntry* a, const RecordingEntry* b) {
        return a->date > b->date;
    });
    std::vector<fs::path> out;
    for (const auto* e : kept) out.push_back(e->url);
    return out;
}

std::optional<std::string> RecordingsTree::name(const std::string& key) {
    if (key.starts_with("rec:a:")) return key.substr(6);
    if (key.starts_with("rec:b:")) {
        const size_t sep = key.find('\x01');
        if (sep == std::string::npos) return std::nullopt;
        return key.substr(sep + 1);
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ sub-browser menu

namespace {

void flatten(const std::vector<PlaylistNode>& nodes, int64_t depth, std::vector<SubBrowserMenu::Playlist>& out) {
    for (const auto& n : nodes) {
        out.push_back({n.id, n.name, depth});
        if (n.children) flatten(*n.children, depth + 1, out);
    }
}

}  // namespace

SubBrowserMenu::SubBrowserMenu(const std::vector<PlaylistNode>& nodes, const std::vector<History>& days,
                               bool apple)
    : hasAppleMusic(apple) {
    flatten(nodes, 0, playlists);
    std::vector<const History*> sorted;
    for (const auto& h : days) sorted.push_back(&h);
    std::stable_sort(sorted.begin(), sorted.end(), [](const History* a, const History* b) { return a->day > b->day; });
    for (const auto* h : sorted) histories.push_back({h->day, "HISTORY " + h->day});
}

SubBrowserMenu::Title SubBrowserMenu::title(const BrowserSource& source, const NameLookup& playlistName) {
    using K = BrowserSource::Kind;
    switch (source.kind) {
    case K::playlist:
        return {Title::Kind::playlist, playlistName ? playlistName(source.payload).value_or("") : std::string()};
    case K::history: return {Title::Kind::history, "HISTORY " + source.payload};
    case K::apple:
    case K::appleAll: return {Title::Kind::appleMusic, {}};
    default: return {Title::Kind::collection, {}};
    }
}

}  // namespace sorvane
