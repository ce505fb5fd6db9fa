#include "library/interchange/crateline_grids.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "library/interchange/anlz_tags.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

struct AnlzEntry {
    int bar = 0;
    int tempo = 0;  // hundredths of a beat per minute
    uint32_t ms = 0;
};

}  // namespace

fs::path CratelineGrids::defaultDirectory() { return paths::home() / "Library/Halvorn/crateline/share/HALVORN/USBANLZ"; }

CratelineGrids::Grid CratelineGrids::Grid::shifted(double seconds) const {
    Grid g = *this;
    g.firstBeat += seconds;
    g.firstDownbeat += seconds;
    g.lastBeat += seconds;
    if (g.beats)
        for (double& b : *g.beats) b += seconds;
    return g;
}

std::optional<CratelineGrids::Grid> CratelineGrids::Grid::dynamic(const std::vector<Run>& runs) {
    std::vector<double> times;
    std::vector<int> numbers;
    std::map<double, int64_t> weight;
    for (const Run& r : runs) {
        if (!std::isfinite(r.start) || !std::isfinite(r.bpm)) return std::nullopt;
        if (r.bpm < 20 || r.bpm > 999 || r.count < 1) return std::nullopt;
        if (!times.empty() && !(r.start > times.back())) return std::nullopt;
        int n = r.number <= 1 ? 1 : std::min(r.number, 4);
        const double period = 60.0 / r.bpm;
        for (int k = 0; k < r.count; ++k) {
            times.push_back(r.start + double(k) * period);
            numbers.push_back(n);
            n = n % 4 + 1;
        }
        weight[r.bpm] += r.count;
    }
    if (times.size() < 16) return std::nullopt;
    double bpm = 0;
    int64_t most = -1;
    for (const auto& [tempo, beats] : weight)  // ascending: the lowest tempo wins a tie
        if (beats > most) {
            most = beats;
            bpm = tempo;
        }
    Grid g;
    g.bpm = bpm;
    g.firstBeat = times.front();
    const auto down = std::find(numbers.begin(), numbers.end(), 1);
    g.firstDownbeat = down != numbers.end() ? times[size_t(down - numbers.begin())] : times.front();
    g.lastBeat = times.back();
    g.beats = std::move(times);
    g.beatNumbers = std::move(numbers);
    return g;
}

CratelineGrids::Result CratelineGrids::read(std::span<const uint8_t> d) {
    if (d.size() <= 12 || d[0] != 'P' || d[1] != 'M' || d[2] != 'A' || d[3] != 'I') return {};
    const uint32_t headerLength = anlz::u32(d, 4);
    if (headerLength < 12) return {};
    std::optional<std::string> path;
    std::vector<AnlzEntry> entries;
    for (size_t at = headerLength; at < d.size() && d.size() - at >= 12;) {
        const std::string code(reinterpret_cast<const char*>(d.data() + at), 4);
        const uint32_t length = anlz::u32(d, at + 8);
        if (length < 12 || length > d.size() - at) break;
        if (code == "PPTH" && length >= 16) {
            path = anlz::recordedPath(d.subspan(at, length));
        } else if (code == "PQTZ" && length >= 24) {
            const size_t n = std::min<size_t>(anlz::u32(d, at + 20), (length - 24) / 8);
            for (size_t i = 0; i < n; ++i) {
                const size_t e = at + 24 + i * 8;
                entries.push_back({anlz::u16(d, e), anlz::u16(d, e + 2), anlz::u32(d, e + 4)});
            }
        }
        at += length;
    }
    if (!path || path->empty() || entries.size() < 16 || entries.front().tempo < 1) return {};
    if (std::none_of(entries.begin(), entries.end(), [](const AnlzEntry& e) { return e.bar == 1; })) return {};
    const auto seconds = [](const AnlzEntry& e) { return double(e.ms) / 1000.0; };
    const auto bpm = [](const AnlzEntry& e) { return double(e.tempo) / 100.0; };
    const bool constant =
        std::all_of(entries.begin(), entries.end(), [&](const AnlzEntry& e) { return e.tempo == entries.front().tempo; });
    if (constant) {
        Result r{Result::Kind::grid, *path, {}};
        r.grid.bpm = bpm(entries.front());
        r.grid.firstBeat = seconds(entries.front());
        r.grid.firstDownbeat = seconds(*std::find_if(entries.begin(), entries.end(), [](const AnlzEntry& e) { return e.bar == 1; }));
        r.grid.lastBeat = seconds(entries.back());
        return r;
    }
    std::vector<Run> runs;
    for (const AnlzEntry& e : entries) {
        const double s = seconds(e), b = bpm(e);
        if (!runs.empty()) {
            Run& last = runs.back();
            const bool onTime = last.bpm == b && std::fabs(last.start + double(last.count) * 60.0 / b - s) <= 0.003;
            const bool inBar = e.bar == 0 || e.bar == (last.number - 1 + last.count) % 4 + 1;
            if (onTime && inBar) {
                ++last.count;
                continue;
            }
        }
        runs.push_back({s, b, e.bar, 1});
    }
    auto grid = Grid::dynamic(runs);
    if (!grid) return {Result::Kind::variableTempo, {}, {}};
    return {Result::Kind::grid, *path, std::move(*grid)};
}

CratelineGrids::CratelineGrids(const fs::path& directory) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(directory, ec);
    if (!ec) {
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->path().filename() == "ANLZ0000.DAT") files.emplace_back(toNFC(it->path().string()), it->path());
        }
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, file] : files) {
        std::error_code sec;
        if (!fs::is_regular_file(file, sec)) continue;
        const auto bytes = readFile(file);
        if (!bytes) continue;
        const Result r = read(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        if (r.kind != Result::Kind::grid) continue;
        byName_[anlz::nameKey(r.path)].push_back(r.grid);
        if (r.path.front() == '/') byPath_.emplace(toNFC(r.path), r.grid);
        ++count_;
        if (r.grid.isDynamic()) ++variableTempoCount_;
    }
}

bool CratelineGrids::plausible(const Grid& grid, double duration) {
    return grid.lastBeat >= 0.5 * duration && grid.lastBeat <= duration + 1;
}

std::optional<CratelineGrids::Grid> CratelineGrids::grid(const fs::path& file, double duration) const {
    if (auto it = byPath_.find(toNFC(file.string())); it != byPath_.end() && plausible(it->second, duration))
        return it->second;
    return gridForName(file.filename().string(), duration);
}

std::optional<CratelineGrids::Grid> CratelineGrids::gridForName(const std::string& fileName, double duration) const {
    const auto it = byName_.find(anlz::nameKey(fileName));
    if (it == byName_.end()) return std::nullopt;
    const Grid* best = nullptr;
    for (const Grid& g : it->second)
        if (plausible(g, duration) && (!best || g.lastBeat > best->lastBeat)) best = &g;
    return best ? std::optional(*best) : std::nullopt;
}

}  // namespace sorvane
