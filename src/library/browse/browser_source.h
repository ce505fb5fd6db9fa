#pragma once
// What one browser list shows, and the row identifier the sidebar tree keys it by.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

struct BrowserSource {
    enum class Kind {
        collection, collectionFilter, folder, related, missing, cratelineAll, crateline, playlist,
        playlistsAllTracks, history, appleAll, apple, treeFolder,
    };
    enum class CategoryKind { added, genre, artist, album };
    static constexpr std::array<CategoryKind, 4> allCategoryKinds = {CategoryKind::added, CategoryKind::genre,
                                                                     CategoryKind::artist, CategoryKind::album};
    static std::string_view categoryName(CategoryKind k);
    static std::optional<CategoryKind> categoryFromName(std::string_view name);

    Kind kind = Kind::collection;
    CategoryKind category = CategoryKind::added;  // collectionFilter only
    std::string payload;  // value, identifier, day or key, by kind

    static BrowserSource collection() { return {Kind::collection, {}, {}}; }
    static BrowserSource collectionFilter(CategoryKind k, std::string value) {
        return {Kind::collectionFilter, k, std::move(value)};
    }
    static BrowserSource folder() { return {Kind::folder, {}, {}}; }
    static BrowserSource related() { return {Kind::related, {}, {}}; }
    static BrowserSource missing() { return {Kind::missing, {}, {}}; }
    static BrowserSource cratelineAll() { return {Kind::cratelineAll, {}, {}}; }
    static BrowserSource crateline(std::string id) { return {Kind::crateline, {}, std::move(id)}; }
    static BrowserSource playlist(std::string id) { return {Kind::playlist, {}, std::move(id)}; }
    static BrowserSource playlistsAllTracks() { return {Kind::playlistsAllTracks, {}, {}}; }
    static BrowserSource history(std::string day) { return {Kind::history, {}, std::move(day)}; }
    static BrowserSource appleAll() { return {Kind::appleAll, {}, {}}; }
    static BrowserSource apple(std::string id) { return {Kind::apple, {}, std::move(id)}; }
    static BrowserSource treeFolder(std::string key) { return {Kind::treeFolder, {}, std::move(key)}; }

    // Payloads take part only where the case carries them.
    bool operator==(const BrowserSource& o) const;
    size_t hash() const;

    std::string rowID() const;
    bool isOrdered() const;
};

struct BrowserSourceHash {
    size_t operator()(const BrowserSource& s) const { return s.hash(); }
};

}  // namespace sorvane
