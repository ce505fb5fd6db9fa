#pragma once
// Track artwork for the table's cells: small thumbnails only, in a cache bounded by bytes
// (least recently used goes first), with a remembered "no artwork" for files that have none so
// they are not read again on every scroll. Main thread only.
#include <QImage>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace sorvane {

class ArtworkCache {
public:
    static constexpr int thumbnailSide = 36;  // device pixels: an 18-point cell at 2x
    static constexpr int64_t negativeCost = 64;  // bytes charged for a remembered "no artwork"

    explicit ArtworkCache(int64_t budgetBytes = 8 * 1024 * 1024) : budget_(budgetBytes) {}

    enum class State { unknown, none, image };
    struct Lookup {
        State state = State::unknown;
        QImage image;  // set for `image`
    };

    // Marks the entry as most recently used.
    Lookup find(const std::string& file);
    // Stores the artwork read for a file, scaled down to a thumbnail; an empty image or none
    // remembers that the file has no artwork.
    void store(const std::string& file, const std::optional<QImage>& artwork);
    // The thumbnail a full-size picture becomes (the longer side at most `thumbnailSide`).
    static QImage thumbnail(const QImage& full);

    int64_t bytes() const { return bytes_; }
    int64_t budget() const { return budget_; }
    size_t count() const { return entries_.size(); }
    void clear();

private:
    struct Entry {
        std::string file;
        QImage image;  // null: no artwork
        int64_t cost = 0;
    };
    void evict();

    int64_t budget_;
    int64_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byFile_;
};

}  // namespace sorvane
