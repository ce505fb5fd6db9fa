#include "library/browse/browser_source.h"

#include <functional>

namespace sorvane {

std::string_view BrowserSource::categoryName(CategoryKind k) {
    switch (k) {
    case CategoryKind::added: return "added";
    case CategoryKind::genre: return "genre";
    case CategoryKind::artist: return "artist";
    case CategoryKind::album: return "album";
    }
    return "";
}

std::optional<BrowserSource::CategoryKind> BrowserSource::categoryFromName(std::string_view name) {
    for (CategoryKind k : allCategoryKinds) {
        if (categoryName(k) == name) return k;
    }
    return std::nullopt;
}

namespace {

bool hasPayload(BrowserSource::Kind k) {
    using K = BrowserSource::Kind;
    return k == K::collectionFilter || k == K::crateline || k == K::playlist || k == K::history || k == K::apple ||
           k == K::treeFolder;
}

}  // namespace

bool BrowserSource::operator==(const BrowserSource& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::collectionFilter && category != o.category) return false;
    return !hasPayload(kind) || payload == o.payload;
}

size_t BrowserSource::hash() const {
    size_t h = std::hash<int>{}(int(kind));
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    if (kind == Kind::collectionFilter) mix(std::hash<std::string_view>{}(categoryName(category)));
    if (hasPayload(kind)) mix(std::hash<std::string>{}(payload));
    return h;
}

std::string BrowserSource::rowID() const {
    switch (kind) {
    case Kind::collection: return "collection";
    case Kind::collectionFilter: return "cv:" + std::string(categoryName(category)) + ":" + payload;
    case Kind::folder: return "folder";
    case Kind::related: return "related";
    case Kind::missing: return "missing";
    case Kind::cratelineAll: return "r*";
    case Kind::crateline: return "r:" + payload;
    case Kind::playlist: return "p:" + payload;
    case Kind::playlistsAllTracks: return "p*";
    case Kind::history: return "h:d" + payload;
    case Kind::appleAll: return "a*";
    case Kind::apple: return "a:" + payload;
    case Kind::treeFolder: return payload;
    }
    return "";
}

bool BrowserSource::isOrdered() const {
    return kind == Kind::crateline || kind == Kind::playlist || kind == Kind::history || kind == Kind::apple;
}

}  // namespace sorvane
