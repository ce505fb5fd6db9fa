#include "library/browse/browser_drop.h"

#include <cctype>
#include <filesystem>

namespace sorvane {

DropLocation DropLocation::link(std::string url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {"", std::move(url)};
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return {"", std::move(url)};
    }
    std::string scheme = url.substr(0, colon);
    if (scheme == "file") {
        std::string path = url.substr(colon + 1);
        if (path.starts_with("//")) path = path.substr(2);
        if (const size_t slash = path.find('/'); slash != std::string::npos) path = path.substr(slash);
        return {"file", path};
    }
    return {std::move(scheme), std::move(url)};
}

BrowserDrop::Action BrowserDrop::onList(const std::vector<DropLocation>& urls, const BrowserSource& source,
                                        std::optional<PlaylistNode::Kind> kind, bool inSourceOrder,
                                        const std::optional<std::string>& beforeKey,
                                        const InCollection& inCollection) {
    if (urls.empty()) return {};
    using K = BrowserSource::Kind;
    if (source.kind == K::playlist) {
        if (kind != PlaylistNode::Kind::playlist) return {};
        return {Action::Kind::addToPlaylist, source.payload, urls, inSourceOrder ? beforeKey : std::nullopt};
    }
    if (source.kind == K::collection || source.kind == K::playlistsAllTracks) {
        std::vector<DropLocation> fresh;
        for (const auto& u : urls) {
            if (!(inCollection && inCollection(u))) fresh.push_back(u);
        }
        if (fresh.empty()) return {};
        return {Action::Kind::importIntoCollection, {}, std::move(fresh), std::nullopt};
    }
    return {};
}

BrowserDrop::Action BrowserDrop::onPlaylistRow(const std::vector<DropLocation>& urls, const std::string& id,
                                               std::optional<PlaylistNode::Kind> kind) {
    if (urls.empty() || kind != PlaylistNode::Kind::playlist) return {};
    return {Action::Kind::addToPlaylist, id, urls, std::nullopt};
}

BrowserDrop::DeckAction BrowserDrop::onDeck(const std::vector<DropLocation>& urls, const std::string& sequenceScheme,
                                            const std::set<std::string>& audioExtensions,
                                            const InCollection& inCollection) {
    if (urls.empty()) return {};
    const DropLocation& first = urls.front();
    if (!first.scheme.empty() && first.scheme == sequenceScheme) return {DeckAction::Kind::loadSequence, {}, false};
    if (first.isFile()) {
        std::string ext = std::filesystem::path(first.text).extension().string();
        if (!ext.empty()) ext.erase(0, 1);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!ext.empty() && audioExtensions.contains(ext)) {
            return {DeckAction::Kind::load, first, inCollection && inCollection(first)};
        }
    }
    return {};
}

}  // namespace sorvane
