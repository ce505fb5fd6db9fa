#include "library/browse/browser_settings.h"

#include <array>

#include "library/browse/guarded_numbers.h"
#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {

int64_t PlaybackTimeSetting::load(const Defaults& defaults) { return seconds(defaults.intValue(key)); }

// ------------------------------------------------------------------ relocation folders

AutoRelocateFolderChoice AutoRelocateFolderChoice::load(Defaults& d, bool hasSavedSearchFolders) {
    if (!d.object(Keys::userFolders)) {
        const auto choice = initial(hasSavedSearchFolders);
        choice.save(d);
        return choice;
    }
    AutoRelocateFolderChoice c;
    c.music = d.boolValue(Keys::music).value_or(true);
    c.movies = d.boolValue(Keys::movies).value_or(true);
    c.desktop = d.boolValue(Keys::desktop).value_or(true);
    c.userFolders = d.boolForKey(Keys::userFolders);
    return c;
}

void AutoRelocateFolderChoice::save(Defaults& d) const {
    d.set(Keys::music, music);
    d.set(Keys::movies, movies);
    d.set(Keys::desktop, desktop);
    d.set(Keys::userFolders, userFolders);
}

std::vector<std::filesystem::path> AutoRelocateFolderChoice::standardFolders(
    const std::optional<std::filesystem::path>& musicFolder, const std::optional<std::filesystem::path>& moviesFolder,
    const std::optional<std::filesystem::path>& desktopFolder) const {
    std::vector<std::filesystem::path> out;
    if (music && musicFolder) out.push_back(*musicFolder);
    if (movies && moviesFolder) out.push_back(*moviesFolder);
    if (desktop && desktopFolder) out.push_back(*desktopFolder);
    return out;
}

std::optional<AutoRelocateFolderChoice> AutoRelocateFolderChoice::fromJson(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    AutoRelocateFolderChoice c;
    bool* fields[] = {&c.music, &c.movies, &c.desktop, &c.userFolders};
    const char* names[] = {"music", "movies", "desktop", "userFolders"};
    for (size_t i = 0; i < 4; ++i) {
        const auto it = v.find(names[i]);
        if (it == v.end() || !it->is_boolean()) return std::nullopt;
        *fields[i] = it->get<bool>();
    }
    return c;
}

Json AutoRelocateFolderChoice::toJson() const {
    return Json{{"music", music}, {"movies", movies}, {"desktop", desktop}, {"userFolders", userFolders}};
}

// ------------------------------------------------------------------ media browser

MediaBrowserVisibility MediaBrowserVisibility::load(Defaults& d, bool hasCratelineXML) {
    MediaBrowserVisibility v;
    v.iTunes = d.boolValue(Keys::iTunes).value_or(true);
    v.relatedTracks = d.boolValue(Keys::relatedTracks).value_or(true);
    v.trackSuggestion = d.boolValue(Keys::trackSuggestion).value_or(true);
    v.explorer = d.boolValue(Keys::explorer).value_or(true);
    if (const auto xml = d.boolValue(Keys::cratelineXML)) {
        v.cratelineXML = *xml;
    } else {
        d.set(Keys::cratelineXML, hasCratelineXML);
        v.cratelineXML = hasCratelineXML;
    }
    return v;
}

void MediaBrowserVisibility::save(Defaults& d) const {
    d.set(Keys::iTunes, iTunes);
    d.set(Keys::cratelineXML, cratelineXML);
    d.set(Keys::relatedTracks, relatedTracks);
    d.set(Keys::trackSuggestion, trackSuggestion);
    d.set(Keys::explorer, explorer);
}

LibraryTree::Inputs MediaBrowserVisibility::applied(LibraryTree::Inputs in) const {
    if (!iTunes) in.apple.reset();
    if (!cratelineXML) in.crateline.reset();
    if (!relatedTracks) in.related = false;
    if (!explorer) in.folder = false;
    return in;
}

// ------------------------------------------------------------------ beat count

BeatCountDisplaySetting::Mode BeatCountDisplaySetting::display(int64_t mode, int64_t style) {
    if (mode == 0) return Mode::currentPosition;
    return style != 0 ? Mode::nextMemoryCueBeats : Mode::nextMemoryCueBars;
}

std::pair<int64_t, int64_t> BeatCountDisplaySetting::stored(Mode after, std::pair<int64_t, int64_t> from) {
    switch (after) {
    case Mode::currentPosition: return {0, from.second};
    case Mode::nextMemoryCueBars: return {1, 0};
    case Mode::nextMemoryCueBeats: return {1, 1};
    }
    return from;
}

int64_t BeatCountDisplaySetting::countdownType(int64_t mode, int64_t style) {
    if (mode == 0) return 0;
    return style == 1 ? 2 : 1;
}

// ------------------------------------------------------------------ browser text

namespace {

struct FontRow {
    int64_t id;
    double height;
    int64_t rowHeight;
};
constexpr std::array<FontRow, 8> kFonts = {{{1, 12, 15}, {2, 16, 20}, {-6, 18, 22}, {-5, 19, 23},
                                            {-4, 22, 27}, {-3, 26, 32}, {-2, 30, 37}, {-1, 35, 43}}};
constexpr std::array<int64_t, 8> kLineSpaces = {0, 2, 3, 4, 5, 6, 7, 1};

}  // namespace

BrowserTextSetting BrowserTextSetting::load(const Defaults& d) {
    BrowserTextSetting s;
    s.fontSizeID = d.intValue(Keys::fontSize).value_or(1);
    s.bold = d.boolValue(Keys::fontStyle).value_or(false);
    s.lineSpaceID = d.intValue(Keys::lineSpace).value_or(0);
    return s;
}

void BrowserTextSetting::save(Defaults& d) const {
    d.set(Keys::fontSize, fontSizeID);
    d.set(Keys::fontStyle, bold);
    d.set(Keys::lineSpace, lineSpaceID);
}

double BrowserTextSetting::fontHeightOf(int64_t id) {
    for (const auto& f : kFonts) {
        if (f.id == id) return f.height;
    }
    return 16;
}

int64_t BrowserTextSetting::lineSpacePixelsOf(int64_t id) {
    for (size_t p = 0; p < kLineSpaces.size(); ++p) {
        if (kLineSpaces[p] == id) return int64_t(p);
    }
    return 0;
}

int64_t BrowserTextSetting::fontSizeIDAt(int64_t position) {
    return position >= 0 && position <= 7 ? kFonts[size_t(position)].id : 0;
}

int64_t BrowserTextSetting::fontSizePositionOf(int64_t id) {
    for (size_t p = 0; p < kFonts.size(); ++p) {
        if (kFonts[p].id == id) return int64_t(p);
    }
    return 1;
}

int64_t BrowserTextSetting::lineSpaceIDAt(int64_t position) {
    return position >= 0 && position <= 7 ? kLineSpaces[size_t(position)] : 0;
}

int64_t BrowserTextSetting::lineSpacePositionOf(int64_t id) {
    for (size_t p = 0; p < kLineSpaces.size(); ++p) {
        if (kLineSpaces[p] == id) return int64_t(p);
    }
    return 1;
}

int64_t BrowserTextSetting::rowHeight() const {
    bool known = false;
    for (const auto& f : kFonts) known = known || f.id == fontSizeID;
    const double product = known ? fontHeightOf(fontSizeID) * 1.25 : 20.0;
    return guarded::truncated(product) + lineSpacePixels();
}

}  // namespace sorvane
