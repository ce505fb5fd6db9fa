#include "app/track_list/artwork_cache.h"

#include <algorithm>

namespace sorvane {

ArtworkCache::Lookup ArtworkCache::find(const std::string& file) {
    auto it = byFile_.find(file);
    if (it == byFile_.end()) return {};
    entries_.splice(entries_.begin(), entries_, it->second);
    const Entry& e = *it->second;
    if (e.image.isNull()) return {State::none, {}};
    return {State::image, e.image};
}

QImage ArtworkCache::thumbnail(const QImage& full) {
    if (full.isNull()) return {};
    if (full.width() <= thumbnailSide && full.height() <= thumbnailSide) return full;
    return full.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ArtworkCache::store(const std::string& file, const std::optional<QImage>& artwork) {
    Entry e;
    e.file = file;
    if (artwork && !artwork->isNull()) e.image = thumbnail(*artwork);
    e.cost = e.image.isNull() ? negativeCost : std::max<int64_t>(negativeCost, e.image.sizeInBytes());
    if (auto it = byFile_.find(file); it != byFile_.end()) {
        bytes_ -= it->second->cost;
        entries_.erase(it->second);
        byFile_.erase(it);
    }
    entries_.push_front(std::move(e));
    byFile_[file] = entries_.begin();
    bytes_ += entries_.front().cost;
    evict();
}

void ArtworkCache::evict() {
    // The newest entry always stays, even alone over a tiny budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        const Entry& last = entries_.back();
        bytes_ -= last.cost;
        byFile_.erase(last.file);
        entries_.pop_back();
    }
}

void ArtworkCache::clear() {
    entries_.clear();
    byFile_.clear();
    bytes_ = 0;
}

}  // namespace sorvane
