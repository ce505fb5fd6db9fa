#include "library/interchange/crateline_xml_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "library/browse/track_file_info.h"
#include "library/store/history.h"

namespace sorvane {

namespace {

std::string fixedText(double v, int digits) {
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    if (ec != std::errc()) return "0";
    return std::string(buf, p);
}

std::string xmlInteger(int64_t v) { return std::to_string(v); }

// Nearest integer, halves away from zero; held within range for values from elsewhere.
int64_t roundedGuarded(double v) {
    const double r = std::round(v);
    if (!std::isfinite(r)) return 0;
    if (r >= 9.2e18) return INT64_MAX;
    if (r <= -9.2e18) return INT64_MIN;
    return int64_t(r);
}

struct XmlElement {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;

    void write(std::string& out, size_t indent, size_t wrap, std::string_view newLine) const {
        writeOpen(out, indent, wrap, newLine);
        if (children.empty()) {
            out += "/>";
            return;
        }
        out += '>';
        for (const auto& c : children) {
            out += newLine;
            c.write(out, indent + 2, wrap, newLine);
        }
        writeClose(out, indent, newLine);
    }

    void writeClose(std::string& out, size_t indent, std::string_view newLine) const {
        out += newLine;
        out.append(indent, ' ');
        out += "</";
        out += tag;
        out += '>';
    }

    // The start tag up to its closing bracket.
    void writeOpen(std::string& out, size_t indent, size_t wrap, std::string_view newLine) const {
        out.append(indent, ' ');
        out += '<';
        out += tag;
        size_t width = 0;
        for (const auto& [name, value] : attributes) {
            if (wrap < width) {
                out += newLine;
                out.append(indent + tag.size() + 1, ' ');
                width = 0;
            }
            const size_t before = out.size();
            out += ' ';
            out += name;
            out += "=\"";
            out += CratelineXMLExport::escape(value);
            out += '"';
            width += out.size() - before;
        }
    }
};

XmlElement trackXmlElement(const CratelineXMLExport::Track& t, int64_t id, CratelineXMLExport::BeatGridMode mode) {
    const TrackRecord& r = t.record;
    XmlElement e{"TRACK", {}, {}};
    auto& a = e.attributes;
    a.emplace_back("TrackID", xmlInteger(id));
    a.emplace_back("Name", r.title);
    a.emplace_back("Artist", r.artist);
    a.emplace_back("Composer", r.composer);
    a.emplace_back("Album", r.album);
    a.emplace_back("Grouping", r.info.grouping);
    a.emplace_back("Genre", r.genre);
    a.emplace_back("Kind", TrackFileType::xmlKind(TrackFileType::code(r.url)));
    a.emplace_back("Size", xmlInteger(r.info.fileSize.value_or(0)));
    int64_t total = 0;
    if (r.duration && std::isfinite(*r.duration) && std::fabs(*r.duration) < 9e15) total = int64_t(std::trunc(*r.duration));
    a.emplace_back("TotalTime", xmlInteger(total));
    a.emplace_back("DiscNumber", xmlInteger(r.discNumber.value_or(0)));
    a.emplace_back("TrackNumber", xmlInteger(r.trackNumber.value_or(0)));
    a.emplace_back("Year", xmlInteger(r.year.value_or(0)));
    double bpm = 0;
    if (r.bpm && std::isfinite(*r.bpm) && std::fabs(*r.bpm) < 1e12) bpm = std::round(*r.bpm * 100) * 0.01;
    a.emplace_back("AverageBpm", fixedText(bpm, 2));
    a.emplace_back("DateAdded", r.added ? CratelineDateText::string(*r.added, TimeZone::current()) : std::string());
    a.emplace_back("BitRate", xmlInteger(r.info.bitrate.value_or(0)));
    a.emplace_back("SampleRate", xmlInteger(r.info.sampleRate.value_or(0)));
    a.emplace_back("Comments", r.comment);
    a.emplace_back("PlayCount", xmlInteger(r.playCount));
    a.emplace_back("Rating", xmlInteger(std::clamp<int64_t>(r.rating, 0, 5) * 51));
    a.emplace_back("Location", CratelineXMLExport::locationToURI(r.url.string()));
    a.emplace_back("Remixer", r.remixer);
    a.emplace_back("Tonality", t.tonality);
    a.emplace_back("Label", r.label);
    a.emplace_back("Mix", r.info.mixName);
    if (r.color)
        if (auto hex = CratelineXMLExport::colourHex(*r.color)) a.emplace_back("Colour", *hex);

    for (const auto& b : CratelineXMLExport::tempoBeats(t.beats, mode)) {
        e.children.push_back(XmlElement{"TEMPO",
                                     {{"Inizio", fixedText(double(b.ms) * 0.001, 3)},
                                      {"Bpm", fixedText(double(b.bpm100) * 0.01, 2)},
                                      {"Metro", "4/4"},
                                      {"Battito", xmlInteger(b.number)}},
                                     {}});
    }
    for (const auto& m : t.marks) {
        if (m.slot && (*m.slot < 0 || *m.slot > 7)) continue;
        const bool loop = m.endMs && *m.endMs != 0;
        XmlElement p{"POSITION_MARK", {}, {}};
        p.attributes.emplace_back("Name", m.name);
        p.attributes.emplace_back("Type", loop ? "4" : "0");
        p.attributes.emplace_back("Start", fixedText(double(m.startMs) * 0.001, 3));
        if (loop) p.attributes.emplace_back("End", fixedText(double(*m.endMs) * 0.001, 3));
        p.attributes.emplace_back("Num", xmlInteger(m.slot.value_or(-1)));
        if (m.slot) {
            const CueColor c = m.color ? *m.color : CueColor::palette()[size_t(*m.slot)];
            p.attributes.emplace_back("Red", xmlInteger(c.red));
            p.attributes.emplace_back("Green", xmlInteger(c.green));
            p.attributes.emplace_back("Blue", xmlInteger(c.blue));
        }
        e.children.push_back(std::move(p));
    }
    return e;
}

XmlElement nodeXmlElement(const CratelineXMLExport::Node& n, int64_t tracks) {
    if (n.isFolder) {
        XmlElement e{"NODE", {{"Name", n.name}, {"Type", "0"}, {"Count", xmlInteger(int64_t(n.children.size()))}}, {}};
        for (const auto& c : n.children) e.children.push_back(nodeXmlElement(c, tracks));
        return e;
    }
    std::vector<int64_t> kept;
    for (int64_t x : n.entries)
        if (x >= 0 && x < tracks) kept.push_back(x);
    XmlElement e{"NODE",
              {{"Name", n.name}, {"Type", "1"}, {"KeyType", "0"}, {"Entries", xmlInteger(int64_t(kept.size()))}},
              {}};
    for (int64_t x : kept) e.children.push_back(XmlElement{"TRACK", {{"Key", xmlInteger(x + 1)}}, {}});
    return e;
}

}  // namespace

std::optional<CratelineXMLExport::BeatGridMode> CratelineXMLExport::beatGridMode(int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return BeatGridMode(raw);
}

int64_t CratelineXMLExport::milliseconds(double seconds) { return roundedGuarded(seconds * 1000.0); }

namespace {

constexpr size_t xmlWrap = 60;
constexpr std::string_view xmlNewLine = "\r\n";

XmlElement xmlCollectionElement(int64_t count) {
    return XmlElement{"COLLECTION", {{"Entries", xmlInteger(count)}}, {}};
}

}  // namespace

CratelineXMLExport::Writer::Writer(Sink sink, int64_t trackCount, const std::string& product,
                                   const std::string& version, const std::string& company, BeatGridMode beatGrid)
    : sink_(std::move(sink)), count_(trackCount), beatGrid_(beatGrid) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    XmlElement{"DJ_PLAYLISTS", {{"Version", "1.0.0"}}, {}}.writeOpen(out, 0, xmlWrap, xmlNewLine);
    out += '>';
    out += xmlNewLine;
    XmlElement{"PRODUCT", {{"Name", product}, {"Version", version}, {"Company", company}}, {}}.write(out, 2, xmlWrap,
                                                                                                 xmlNewLine);
    out += xmlNewLine;
    xmlCollectionElement(count_).writeOpen(out, 2, xmlWrap, xmlNewLine);
    out += count_ > 0 ? ">" : "/>";
    ok_ = sink_(out);
}

bool CratelineXMLExport::Writer::track(const Track& t) {
    if (!ok_ || written_ >= count_) return ok_ = false;
    std::string out(xmlNewLine);
    trackXmlElement(t, ++written_, beatGrid_).write(out, 4, xmlWrap, xmlNewLine);
    return ok_ = sink_(out);
}

bool CratelineXMLExport::Writer::finish(const std::vector<Node>& playlists) {
    // A collection that promised more tracks than it got would be a broken document.
    if (!ok_ || written_ != count_) return ok_ = false;
    std::string out;
    if (count_ > 0) xmlCollectionElement(count_).writeClose(out, 2, xmlNewLine);
    XmlElement rootNode{"NODE", {{"Type", "0"}, {"Name", "ROOT"}, {"Count", xmlInteger(int64_t(playlists.size()))}}, {}};
    for (const auto& n : playlists) rootNode.children.push_back(nodeXmlElement(n, count_));
    out += xmlNewLine;
    XmlElement{"PLAYLISTS", {}, {std::move(rootNode)}}.write(out, 2, xmlWrap, xmlNewLine);
    XmlElement{"DJ_PLAYLISTS", {}, {}}.writeClose(out, 0, xmlNewLine);
    out += "\r\n";
    return ok_ = sink_(out);
}

std::string CratelineXMLExport::data(const std::vector<Track>& tracks, const std::vector<Node>& playlists,
                                     const std::string& product, const std::string& version,
                                     const std::string& company, BeatGridMode beatGrid) {
    std::string out;
    out.reserve(tracks.size() * 1024);
    Writer w([&out](std::string_view piece) { out += piece; return true; }, int64_t(tracks.size()), product, version,
             company, beatGrid);
    for (const auto& t : tracks) w.track(t);
    w.finish(playlists);
    return out;
}

std::vector<CratelineXMLExport::Beat> CratelineXMLExport::beats(const GridState& grid, double duration) {
    std::vector<Beat> out;
    if (!(std::isfinite(grid.bpm) && grid.bpm > 0 && std::isfinite(duration) && duration > 0)) return out;
    const double p = 60.0 / grid.bpm;
    if (grid.beats && !grid.beats->empty()) {
        const auto& times = *grid.beats;
        for (size_t i = 0; i < times.size(); ++i) {
            const double t = times[i];
            if (!(t >= 0 && t <= duration)) continue;
            double interval = p;
            if (times.size() > 1) interval = i + 1 < times.size() ? times[i + 1] - t : t - times[i - 1];
            Beat b;
            b.ms = milliseconds(t);
            b.bpm100 = roundedGuarded((interval > 0 ? 60.0 / interval : grid.bpm) * 100.0);
            b.number = grid.beatNumbers && i < grid.beatNumbers->size() ? (*grid.beatNumbers)[i] : 1;
            out.push_back(b);
        }
        return out;
    }
    if (!std::isfinite(grid.firstBeat)) return out;
    double t = grid.firstBeat - std::floor(grid.firstBeat / p) * p;
    if (t < 0) t += p;
    if (t >= p) t -= p;
    const int64_t bpm100 = roundedGuarded(grid.bpm * 100.0);
    if (duration < t) return out;
    for (int i = 0; i < 100000; ++i) {
        Beat b;
        b.ms = milliseconds(t);
        b.bpm100 = bpm100;
        const double k = std::round((t - grid.firstDownbeat) / p);
        const int64_t kk = std::isfinite(k) && std::fabs(k) < 9e15 ? int64_t(k) : 0;
        b.number = ((kk % 4) + 4) % 4 + 1;
        out.push_back(b);
        t += p;
        if (t > duration) break;
    }
    return out;
}

std::vector<CratelineXMLExport::Beat> CratelineXMLExport::tempoBeats(const std::vector<Beat>& beats, BeatGridMode mode) {
    if (mode == BeatGridMode::no) return {};
    if (mode == BeatGridMode::everyBeat) return beats;
    std::vector<Beat> kept;
    int64_t last = 0;
    double e = 0, c = 0;
    auto whole = [](double x) { return std::isfinite(x) && std::fabs(x) < 9e18 ? int64_t(std::trunc(x)) : INT64_MIN; };
    for (const Beat& b : beats) {
        const bool onTime = b.ms == whole(e) || b.ms == whole(e + 0.5) || b.ms == whole(c) || b.ms == whole(c + 0.5);
        if (!(b.bpm100 == last && onTime)) {
            kept.push_back(b);
            last = b.bpm100;
            if (b.ms != whole(e) && b.ms != whole(e + 0.5)) e = double(b.ms);
        }
        if (b.bpm100 >= 1) {
            const double step = 6000000.0 / double(b.bpm100);
            e += step;
            c = double(b.ms) + step;
        }
    }
    return kept;
}

std::string CratelineXMLExport::locationToURI(const std::string& path) {
    static constexpr std::string_view keep = "!#$()*+,-./:;=?@_~";
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "file://localhost";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || keep.find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> CratelineXMLExport::colourHex(int64_t color) {
    static constexpr const char* table[] = {"0xFF007F", "0xFF0000", "0xFFA500", "0xFFFF00",
                                            "0x00FF00", "0x25FDE9", "0x0000FF", "0x660099"};
    if (color < 1 || color > 8) return std::nullopt;
    return std::string(table[color - 1]);
}

std::string CratelineXMLExport::escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "&quot;"; break;
                case '&': out += "&amp;"; break;
                case '\'': out += "&apos;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default:
                    if (c >= 0x20) out += char(c);
                    break;
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence, checked; anything malformed is left out byte by byte.
        size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (n == 0 || i + n > value.size()) {
            ++i;
            continue;
        }
        uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(value[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
            ++i;
            continue;
        }
        out.append(value.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace sorvane
