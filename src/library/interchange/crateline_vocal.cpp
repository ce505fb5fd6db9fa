#include "library/interchange/crateline_vocal.h"

#include <algorithm>
#include <cmath>

#include "library/interchange/anlz_tags.h"
#include "platform/positioned_file.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr size_t indexReadLimit = 4096;  // the header and the leading path tag
constexpr int tagWalkLimit = 64;

bool existsOnDisk(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

std::string vocalPathKey(const std::string& path) { return toNFC(path); }

}  // namespace

CratelineVocal::CratelineVocal(fs::path directory, FileExists exists)
    : directory_(std::move(directory)), exists_(exists ? std::move(exists) : FileExists(existsOnDisk)) {}

bool CratelineVocal::fits(size_t levelCount, double duration) {
    return std::fabs(double(levelCount) * VocalLevels::frameSeconds - duration) <= 2.0;
}

std::vector<fs::path> CratelineVocal::files(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    if (!ec) {
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->path().filename() == "ANLZ0000.2EX") found.emplace_back(toNFC(it->path().string()), it->path());
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

CratelineVocal::Result CratelineVocal::read(std::span<const uint8_t> d, bool needLevels) {
    if (d.size() <= 12 || !anlz::isCode(d, 0, "PMAI")) return {};
    const uint32_t header = anlz::u32(d, 4);
    if (header < 12) return {};
    std::optional<std::string> path;
    for (size_t at = header;;) {
        if (at > d.size() || d.size() - at < 12) return {};  // also the end of the data
        const uint32_t length = anlz::u32(d, at + 8);
        if (length < 12) return {};
        const bool fits = length <= d.size() - at;
        if (anlz::isCode(d, at, "PPTH")) {
            if (length < 16 || !fits) return {};
            // The first recorded path names the file, as the header-only read sees it; a later
            // one never renames levels that follow it.
            if (!path) path = anlz::recordedPath(d.subspan(at, length));
            if (!needLevels && path) return {Result::Kind::levels, *path, {}};
        } else if (needLevels && anlz::isCode(d, at, "PVDI")) {
            if (!fits || length < 24) return {};
            const auto tag = d.subspan(at, length);
            // Version word 0 with a step of 1024 samples: masked levels are refused.
            if (anlz::u32(tag, 4) != 24 || anlz::u32(tag, 12) != 1024 || anlz::u16(tag, 16) != 22050 ||
                anlz::u16(tag, 18) != 1)
                return {};
            const uint32_t n = anlz::u32(tag, 20);
            if (n > length - 24 || !path) return {};
            const auto levels = tag.subspan(24, n);
            if (std::any_of(levels.begin(), levels.end(), [](uint8_t v) { return v > 4; })) return {};
            return {Result::Kind::levels, *path, std::vector<uint8_t>(levels.begin(), levels.end())};
        } else if (!fits) {
            return {};
        }
        at += length;
    }
}

CratelineVocal::TagRead CratelineVocal::readTags(const fs::path& file) {
    auto opened = PositionedFile::open(file);
    if (!opened) return {};
    PositionedFile f = std::move(opened).value();
    TagRead out;
    const uint64_t size = f.size();
    const auto done = [&](Result r) {
        out.result = std::move(r);
        out.bytesRead = f.bytesRead();
        return out;
    };
    if (size < 13) return done({});
    const auto probe = f.read(0, 12);
    if (!probe || !anlz::isCode(*probe, 0, "PMAI")) return done({});
    const uint32_t header = anlz::u32(*probe, 4);
    if (header < 12 || header > size) return done({});
    auto assembled = f.read(0, header);
    if (!assembled) return done({});
    uint64_t at = header;
    for (int n = 0; n < tagWalkLimit && at + 12 <= size; ++n) {
        const auto head = f.read(at, 12);
        if (!head) break;
        const uint32_t length = anlz::u32(*head, 8);
        if (length < 12 || at + length > size) break;
        const bool vocal = anlz::isCode(*head, 0, "PVDI");
        if (vocal || anlz::isCode(*head, 0, "PPTH")) {
            const auto tag = f.read(at, length);
            if (!tag) break;
            assembled->insert(assembled->end(), tag->begin(), tag->end());
            if (vocal) break;
        }
        at += length;
    }
    return done(read(*assembled, true));
}

void CratelineVocal::buildIndex() {
    for (const fs::path& file : files(directory_)) {
        auto opened = PositionedFile::open(file);
        if (!opened) continue;
        PositionedFile f = std::move(opened).value();
        const auto bytes = f.read(0, size_t(std::min<uint64_t>(f.size(), indexReadLimit)));
        if (!bytes) continue;
        const Result r = read(*bytes, false);
        if (r.kind == Result::Kind::none) continue;
        if (!r.path.empty() && r.path.front() == '/') byPath_.emplace(vocalPathKey(r.path), file);
        byName_[anlz::nameKey(r.path)].push_back({file, r.path});
    }
}

void CratelineVocal::prepare() {
    std::lock_guard guard(lock_);
    if (indexed_) return;
    buildIndex();
    indexed_ = true;
}

CratelineVocal::Candidates CratelineVocal::candidates(const fs::path& track) {
    const std::string key = vocalPathKey(track.lexically_normal().string());
    std::vector<Named> named;
    {
        std::lock_guard guard(lock_);
        if (!indexed_) {
            buildIndex();
            indexed_ = true;
        }
        if (auto it = byName_.find(anlz::nameKey(track.filename().string())); it != byName_.end()) named = it->second;
    }
    Candidates out;
    {
        std::lock_guard guard(lock_);
        if (auto it = byPath_.find(key); it != byPath_.end()) out.exact = it->second;
    }
    // A file whose recorded path still exists belongs to another track of that name.
    for (const Named& n : named) {
        if (out.exact && n.file == *out.exact) continue;
        if (vocalPathKey(n.path) == key) continue;
        if (exists_(n.path)) continue;
        out.moved.push_back(n.file);
    }
    return out;
}

std::optional<VocalLevels> CratelineVocal::levels(const fs::path& track, double duration, double start) {
    const Candidates c = candidates(track);
    if (c.exact) {
        const TagRead r = readTags(*c.exact);
        if (r.result.kind == Result::Kind::levels && fits(r.result.levels.size(), duration))
            return VocalLevels(r.result.levels, start);
    }
    std::vector<std::vector<uint8_t>> found;
    for (const fs::path& file : c.moved) {
        TagRead r = readTags(file);
        if (r.result.kind == Result::Kind::levels && fits(r.result.levels.size(), duration))
            found.push_back(std::move(r.result.levels));
    }
    // Several moved files fit: the track cannot be told apart.
    if (found.size() != 1) return std::nullopt;
    return VocalLevels(std::move(found.front()), start);
}

CratelineVocal::Counts CratelineVocal::countWithLevels() const {
    Counts c;
    for (const fs::path& file : files(directory_)) {
        ++c.files;
        if (readTags(file).result.kind == Result::Kind::levels) ++c.withLevels;
    }
    return c;
}

}  // namespace sorvane
