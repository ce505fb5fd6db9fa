#include "library/interchange/crateline_library.h"
#include "library/interchange/crateline_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "library/store/library_store.h"
#include "platform/calendar.h"
#include "platform/xml_reader.h"

namespace sorvane {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Values

std::optional<int64_t> CratelineLibrary::integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t magnitude = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    if (negative) {
        if (magnitude > uint64_t(INT64_MAX) + 1) return std::nullopt;
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    }
    if (magnitude > uint64_t(INT64_MAX)) return std::nullopt;
    return int64_t(magnitude);
}

std::optional<double> CratelineLibrary::decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '+') text.remove_prefix(1);
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.' || text[0] == '-')) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

int64_t CratelineLibrary::stars(std::optional<std::string_view> rating) {
    if (!rating) return 0;
    auto n = integer(*rating);
    if (!n || *n <= 0) return 0;
    return std::min<int64_t>(5, int64_t(std::round(double(*n) / 51.0)));
}

namespace {

int locationHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}


constexpr double xmlUnixTo2001 = 978307200.0;

// "yyyy-MM-dd": the start of that day in the local zone, seconds since 2001.
std::optional<double> xmlLocalDay(std::string_view text, ZoneCalendar& zone) {
    const size_t a = text.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = text.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string_view ys = text.substr(0, a), ms = text.substr(a + 1, b - a - 1), ds = text.substr(b + 1);
    if (!digits(ys) || !digits(ms) || !digits(ds) || ms.size() > 2 || ds.size() > 2) return std::nullopt;
    const int64_t y = *CratelineLibrary::integer(ys), m = *CratelineLibrary::integer(ms),
                  d = *CratelineLibrary::integer(ds);
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > monthDays[m - 1]) return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap) return std::nullopt;
    const double midnightUTC = double(daysFromCivil(y, m, d)) * 86400.0;
    const double local = midnightUTC - double(zone.offsetSeconds(midnightUTC));
    return local - xmlUnixTo2001;
}

}  // namespace

std::optional<fs::path> CratelineLibrary::fileURL(std::string_view location) {
    std::string text(location);
    static constexpr std::string_view localhost = "file://localhost/";
    if (text.rfind(localhost, 0) == 0) text = "file:///" + text.substr(localhost.size());
    static constexpr std::string_view scheme = "file://";
    if (text.size() < scheme.size()) return std::nullopt;
    std::string lower = text.substr(0, scheme.size());
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower != scheme) return std::nullopt;
    std::string_view rest = std::string_view(text).substr(scheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;  // another machine's file
    rest = rest.substr(slash);
    if (const size_t q = rest.find_first_of("?#"); q != std::string_view::npos) rest = rest.substr(0, q);
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size()) return std::nullopt;
            const int hi = locationHexDigit(rest[i + 1]), lo = locationHexDigit(rest[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            const char byte = char(hi * 16 + lo);
            if (byte == '\0') return std::nullopt;
            path.push_back(byte);
            i += 2;
        } else if (static_cast<unsigned char>(c) <= 0x20) {
            return std::nullopt;  // not a URL
        } else {
            path.push_back(c);
        }
    }
    return fs::path(path);
}

std::string CratelineLibrary::pathKey(const fs::path& file) { return LibraryStore::pathKey(file); }

const CratelineLibrary::Track* CratelineLibrary::track(const fs::path& file) const {
    auto id = idByPath.find(pathKey(file));
    if (id == idByPath.end()) return nullptr;
    auto t = tracks.find(id->second);
    return t == tracks.end() ? nullptr : &t->second;
}

std::optional<CratelineGrids::Grid> CratelineLibrary::grid(const std::vector<Tempo>& tempos, double duration) {
    if (tempos.empty() || !(duration >= 0 && duration < 1e6)) return std::nullopt;
    for (const Tempo& t : tempos) {
        if (!std::isfinite(t.bpm) || t.bpm < 20 || t.bpm > 999) return std::nullopt;
        if (!std::isfinite(t.start) || std::fabs(t.start) >= 1e6) return std::nullopt;
    }
    const Tempo& first = tempos.front();
    const bool constant =
        std::all_of(tempos.begin(), tempos.end(), [&](const Tempo& t) { return std::fabs(t.bpm - first.bpm) <= 0.001; });
    if (constant) {
        const double p = 60.0 / first.bpm;
        const int64_t n = first.beat < 2 ? 1 : std::min<int64_t>(first.beat, 4);
        CratelineGrids::Grid g;
        g.bpm = first.bpm;
        g.firstBeat = first.start;
        g.firstDownbeat = first.start + double(((1 - n) % 4 + 4) % 4) * p;
        g.lastBeat = first.start + std::floor((duration - first.start) / p) * p;
        return g;
    }
    std::vector<Tempo> sorted = tempos;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Tempo& a, const Tempo& b) { return a.start < b.start; });
    std::vector<CratelineGrids::Run> runs;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const double next = i + 1 < sorted.size() ? sorted[i + 1].start : duration;
        const double count = std::ceil((next - sorted[i].start) / (60.0 / sorted[i].bpm) - 0.5);
        if (!std::isfinite(count) || count >= 100000) return std::nullopt;
        runs.push_back({sorted[i].start, sorted[i].bpm, int(std::clamp<int64_t>(sorted[i].beat, 1, 4)),
                        int(std::max<int64_t>(1, int64_t(count)))});
    }
    return CratelineGrids::Grid::dynamic(runs);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// The playlist tree as read, flat: children by index, so a tree of any shape frees without recursion.
struct XmlPendingNode {
    std::string name;
    bool isFolder = false;
    bool keyIsLocation = false;
    std::vector<std::string> keys;
    std::vector<size_t> children;
};

// Deeper than any real library; deeper nodes are left out (with their tracks) and counted.
constexpr size_t cratelineMaxPlaylistDepth = 256;

class CratelineReader final : public XmlHandler {
public:
    CratelineLibrary library;
    int64_t playlistsTooDeep = 0;
    bool sawRoot = false;
    std::vector<XmlPendingNode> nodes;
    std::vector<size_t> rootChildren;

    void start(std::string_view name, const XmlAttributes& a) override {
        auto text = [&](std::string_view key) -> std::string {
            const std::string_view* v = a.find(key);
            return v ? std::string(*v) : std::string();
        };
        auto opt = [&](std::string_view key) -> std::optional<std::string_view> {
            const std::string_view* v = a.find(key);
            return v ? std::optional<std::string_view>(*v) : std::nullopt;
        };
        auto integerOf = [&](std::string_view key) -> std::optional<int64_t> {
            auto v = opt(key);
            return v ? CratelineLibrary::integer(*v) : std::nullopt;
        };
        auto decimalOf = [&](std::string_view key) -> std::optional<double> {
            auto v = opt(key);
            return v ? CratelineLibrary::decimal(*v) : std::nullopt;
        };
        auto positive = [](std::optional<int64_t> v) { return v && *v >= 1 ? v : std::nullopt; };

        if (name == "DJ_PLAYLISTS") {
            sawRoot = true;
        } else if (name == "PRODUCT") {
            std::vector<std::string_view> parts;
            if (auto n = opt("Name")) parts.push_back(*n);
            if (auto v = opt("Version")) parts.push_back(*v);
            library.product.clear();
            for (size_t i = 0; i < parts.size(); ++i) library.product += (i ? " " : "") + std::string(parts[i]);
        } else if (name == "COLLECTION") {
            inCollection_ = true;
        } else if (name == "PLAYLISTS") {
            inPlaylists_ = true;
        } else if (name == "TRACK" && inCollection_) {
            auto id = opt("TrackID");
            if (!id) return;
            CratelineLibrary::Track t;
            t.id = std::string(*id);
            if (auto loc = opt("Location")) t.url = CratelineLibrary::fileURL(*loc);
            t.title = text("Name");
            t.artist = text("Artist");
            t.album = text("Album");
            t.genre = text("Genre");
            if (auto bpm = decimalOf("AverageBpm"); bpm && *bpm > 0) t.bpm = bpm;
            t.key = text("Tonality");
            t.duration = decimalOf("TotalTime").value_or(0);
            if (!std::isfinite(t.duration)) t.duration = 0;
            if (auto d = opt("DateAdded")) t.added = xmlLocalDay(*d, zone_);
            t.rating = CratelineLibrary::stars(opt("Rating"));
            t.comment = text("Comments");
            t.trackNumber = positive(integerOf("TrackNumber"));
            t.discNumber = positive(integerOf("DiscNumber"));
            t.grouping = text("Grouping");
            t.mixName = text("Mix");
            t.kind = text("Kind");
            t.size = positive(integerOf("Size"));
            t.bitRate = integerOf("BitRate");
            t.sampleRate = positive(integerOf("SampleRate"));
            current_ = std::move(t);
            tempos_.clear();
        } else if (name == "TEMPO" && current_) {
            auto start = decimalOf("Inizio");
            auto bpm = decimalOf("Bpm");
            if (start && bpm) tempos_.push_back({*start, *bpm, integerOf("Battito").value_or(1)});
        } else if (name == "POSITION_MARK" && current_) {
            auto start = decimalOf("Start");
            auto type = integerOf("Type");
            if (!start || !(*start >= 0) || !std::isfinite(*start) || !type || (*type != 0 && *type != 4)) return;
            CratelineLibrary::Cue c;
            c.start = *start;
            if (auto num = integerOf("Num"); num && *num >= 0 && *num <= 15) c.hotCueSlot = num;
            auto r = integerOf("Red"), g = integerOf("Green"), b = integerOf("Blue");
            if (r && g && b) c.color = CratelineLibrary::Cue::Color{*r, *g, *b};
            if (*type == 4)
                if (auto end = decimalOf("End"); end && std::isfinite(*end) && *end > *start) c.end = end;
            c.name = text("Name");
            current_->cues.push_back(std::move(c));
        } else if (name == "NODE" && inPlaylists_) {
            if (skippedDepth_ > 0) {
                ++skippedDepth_;
                ++playlistsTooDeep;
                return;
            }
            XmlPendingNode node;
            node.name = text("Name");
            node.isFolder = text("Type") == "0";
            node.keyIsLocation = text("KeyType") == "1";
            if (!rootSeen_ && node.isFolder && node.name == "ROOT" && stack_.empty()) {
                rootSeen_ = true;
                root_ = nodes.size();
                nodes.push_back(std::move(node));
                stack_.push_back(root_);
                return;
            }
            const bool underRoot = stack_.empty() || stack_.back() == root_;
            const size_t ancestors = stack_.size() - (!stack_.empty() && stack_.front() == root_ ? 1 : 0);
            if (ancestors >= cratelineMaxPlaylistDepth) {
                skippedDepth_ = 1;
                ++playlistsTooDeep;
                return;
            }
            const size_t index = nodes.size();
            nodes.push_back(std::move(node));
            if (underRoot) rootChildren.push_back(index);
            else nodes[stack_.back()].children.push_back(index);
            stack_.push_back(index);
        } else if (name == "TRACK" && inPlaylists_ && !inCollection_) {
            if (auto key = opt("Key"); key && !stack_.empty() && skippedDepth_ == 0)
                nodes[stack_.back()].keys.emplace_back(*key);
        }
    }

    void end(std::string_view name) override {
        if (name == "COLLECTION") {
            inCollection_ = false;
        } else if (name == "PLAYLISTS") {
            inPlaylists_ = false;
        } else if (name == "TRACK" && inCollection_ && current_) {
            current_->grid = CratelineLibrary::grid(tempos_, current_->duration);
            std::stable_sort(current_->cues.begin(), current_->cues.end(),
                             [](const CratelineLibrary::Cue& a, const CratelineLibrary::Cue& b) {
                                 const int64_t ka = a.hotCueSlot.value_or(99), kb = b.hotCueSlot.value_or(99);
                                 if (ka != kb) return ka < kb;
                                 return a.start < b.start;
                             });
            std::string id = current_->id;
            library.tracks.insert_or_assign(std::move(id), std::move(*current_));
            current_.reset();
        } else if (name == "NODE" && inPlaylists_) {
            if (skippedDepth_ > 0) --skippedDepth_;
            else if (!stack_.empty()) stack_.pop_back();
        }
    }

private:
    bool inCollection_ = false, inPlaylists_ = false, rootSeen_ = false;
    size_t root_ = SIZE_MAX;
    size_t skippedDepth_ = 0;  // inside a refused node: how many NODE elements deep
    std::optional<CratelineLibrary::Track> current_;
    std::vector<CratelineLibrary::Tempo> tempos_;
    std::vector<size_t> stack_;  // indices into nodes
    ZoneCalendar zone_{""};
};

std::shared_ptr<CratelineLibrary::Playlist> buildPlaylist(const std::vector<XmlPendingNode>& nodes, size_t index,
                                                          const std::string& parentPath,
                                                          const CratelineLibrary& library, size_t depth) {
    const XmlPendingNode& node = nodes[index];
    auto p = std::make_shared<CratelineLibrary::Playlist>();
    p->id = parentPath + "/" + node.name;
    p->name = node.name;
    p->isFolder = node.isFolder;
    for (const auto& key : node.keys) {
        if (node.keyIsLocation) {
            auto url = CratelineLibrary::fileURL(key);
            if (!url) continue;
            auto id = library.idByPath.find(CratelineLibrary::pathKey(*url));
            if (id != library.idByPath.end() && library.tracks.count(id->second)) p->trackIDs.push_back(id->second);
        } else if (library.tracks.count(key)) {
            p->trackIDs.push_back(key);
        }
    }
    if (node.isFolder) {
        p->children.emplace();
        // The reader kept no deeper node; this bound only guards the recursion.
        if (depth < cratelineMaxPlaylistDepth)
            for (size_t c : node.children) p->children->push_back(buildPlaylist(nodes, c, p->id, library, depth + 1));
    }
    return p;
}

}  // namespace

Result<CratelineReading, CratelineLibrary::LoadError> CratelineReading::parse(std::string_view bytes) {
    using LoadError = CratelineLibrary::LoadError;
    CratelineReader reader;
    if (auto r = XmlReader::parse(bytes, reader); !r)
        return fail(LoadError{LoadError::Kind::notXML, r.error().message});
    if (!reader.sawRoot) return fail(LoadError{LoadError::Kind::corrupt, "no DJ_PLAYLISTS element"});
    CratelineReading read;
    read.playlistsTooDeep = reader.playlistsTooDeep;
    CratelineLibrary& lib = read.library;
    lib = std::move(reader.library);
    for (const auto& [id, t] : lib.tracks)
        if (t.url) lib.idByPath[CratelineLibrary::pathKey(*t.url)] = id;
    for (size_t node : reader.rootChildren) lib.playlists.push_back(buildPlaylist(reader.nodes, node, "", lib, 0));
    return read;
}

Result<CratelineReading, CratelineLibrary::LoadError> CratelineReading::load(const fs::path& file) {
    using LoadError = CratelineLibrary::LoadError;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fail(LoadError{LoadError::Kind::unreadable, "not a readable file"});
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(LoadError{LoadError::Kind::unreadable, "cannot be opened"});
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(LoadError{LoadError::Kind::unreadable, "cannot be read"});
    return parse(bytes);
}

Result<CratelineLibrary, CratelineLibrary::LoadError> CratelineLibrary::parse(std::string_view bytes) {
    auto read = CratelineReading::parse(bytes);
    if (!read) return fail(read.error());
    return std::move(read.value().library);
}

Result<CratelineLibrary, CratelineLibrary::LoadError> CratelineLibrary::load(const fs::path& file) {
    auto read = CratelineReading::load(file);
    if (!read) return fail(read.error());
    return std::move(read.value().library);
}

}  // namespace sorvane
