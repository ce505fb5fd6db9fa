#include "library/store/track_info_draft.h"

#include <charconv>

#include "library/store/library_store.h"

namespace sorvane {

namespace {

// Decodes one scalar at i (UTF-8); advances i. Malformed bytes count as one scalar each.
uint32_t scalarAt(const std::string& s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    uint32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

// Tab and the Unicode space separators (not line breaks).
bool isTrimmedSpace(uint32_t cp) {
    return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string trimmed(const std::string& s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t next = start;
        if (!isTrimmedSpace(scalarAt(s, next))) break;
        start = next;
    }
    size_t end = start;
    size_t lastKept = start;
    while (end < s.size()) {
        size_t next = end;
        const uint32_t cp = scalarAt(s, next);
        if (!isTrimmedSpace(cp)) lastKept = next;
        end = next;
    }
    return s.substr(start, lastKept - start);
}

// ASCII only, an optional sign, base-10 digits, 0 to 9999.
std::optional<int64_t> parseYear(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    std::string_view v(text);
    bool negative = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.front() == '+' || v.front() == '-') return std::nullopt;
    int64_t n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    if (negative) n = -n;
    if (n < 0 || n > 9999) return std::nullopt;
    return n;
}

}  // namespace

TrackInfoDraft TrackInfoDraft::fromTrack(const std::string& title, const std::optional<std::string>& artist,
                                         const std::optional<std::string>& album,
                                         const std::optional<std::string>& genre, const TrackEdit& edit) {
    TrackInfoDraft d;
    d.title = title;
    d.artist = artist.value_or("");
    d.album = album.value_or("");
    d.genre = genre.value_or("");
    d.comment = edit.comment.value_or("");
    d.label = edit.label.value_or("");
    d.composer = edit.composer.value_or("");
    d.remixer = edit.remixer.value_or("");
    d.year = edit.year ? std::to_string(*edit.year) : std::string();
    return d;
}

TrackInfoDraft TrackInfoDraft::following(const TrackInfoDraft& start, const TrackInfoDraft& changed) const {
    return *this == start ? changed : *this;
}

Result<TrackEdit, TrackInfoDraft::Problem> TrackInfoDraft::saved(const TrackInfoDraft& start,
                                                                 const TrackEdit& edit) const {
    TrackEdit e = edit;
    const std::string y = trimmed(year);
    if (y != trimmed(start.year)) {
        if (y.empty()) {
            e.year.reset();
        } else if (auto v = parseYear(y)) {
            e.year = *v;
        } else {
            return fail(Problem::year);
        }
    }
    auto typed = [](const std::string& now, const std::string& was, std::optional<std::string>& field) {
        if (now != was) field = now;
    };
    typed(title, start.title, e.title);
    typed(artist, start.artist, e.artist);
    typed(album, start.album, e.album);
    typed(genre, start.genre, e.genre);
    auto clearable = [](const std::string& now, const std::string& was, std::optional<std::string>& field) {
        if (now == was) return;
        if (now.empty()) field.reset();
        else field = now;
    };
    clearable(comment, start.comment, e.comment);
    clearable(label, start.label, e.label);
    clearable(composer, start.composer, e.composer);
    clearable(remixer, start.remixer, e.remixer);
    return e;
}

std::optional<TrackInfoDraft::Problem> LibraryStore::saveInfo(const TrackInfoDraft& draft, const TrackInfoDraft& start,
                                                              const std::string& trackID) {
    const auto t = tracks.find(trackID);
    if (t == tracks.end()) return std::nullopt;
    auto r = draft.saved(start, t->second.edit);
    if (!r) return r.error();
    t->second.edit = std::move(*r);
    return std::nullopt;
}

void LibraryStore::setArtwork(const std::optional<std::string>& name, const std::vector<std::string>& trackIDs) {
    for (const auto& id : trackIDs) {
        if (const auto t = tracks.find(id); t != tracks.end()) t->second.edit.artwork = name;
    }
}

}  // namespace sorvane
