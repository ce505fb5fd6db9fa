#pragma once
// Reads track artwork off the main thread for the table's artwork cells. A cell asks for a file;
// a file not yet known is read once on the pool, scaled to a thumbnail there, and stored in the
// bounded cache. Each read carries the loader's ticket: after `reset` (another library, a cleared
// cache) a read started earlier never stores its result.
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/track_list/artwork_cache.h"

namespace sorvane {

class ArtworkLoader : public QObject {
    Q_OBJECT
public:
    // The encoded image bytes of a file's artwork, none when it has none. Runs on the pool.
    using Reader = std::function<std::shared_ptr<const std::string>(const std::filesystem::path&)>;

    explicit ArtworkLoader(Reader reader = {}, int64_t budgetBytes = 8 * 1024 * 1024, QObject* parent = nullptr);
    ~ArtworkLoader() override;

    // The cached state; an unknown file is queued for reading (once). `storedImage` names the
    // library's own picture for the track, asked only when the file is not cached yet; the
    // file's embedded artwork is read when there is none.
    ArtworkCache::Lookup request(const std::filesystem::path& file,
                                 const std::function<std::optional<std::filesystem::path>()>& storedImage = {});
    // The bytes of a regular image file of at most `maxImageBytes`; none otherwise.
    static std::shared_ptr<const std::string> readImageFile(const std::filesystem::path& file);
    static constexpr int64_t maxImageBytes = 32 * 1024 * 1024;
    void reset();
    const ArtworkCache& cache() const { return cache_; }
    // Waits for the reads in flight (tests and shutdown).
    void waitForReads();

signals:
    void loaded(const QString& file);

private:
    Reader reader_;
    ArtworkCache cache_;
    QThreadPool pool_;
    std::set<std::string> pending_;
    uint64_t ticket_ = 0;
};

}  // namespace sorvane
