#include "app/track_list/artwork_loader.h"

#include <QMetaObject>
#include <QPointer>

#include <fstream>

#include "model/library/track_readers.h"

namespace sorvane {

ArtworkLoader::ArtworkLoader(Reader reader, int64_t budgetBytes, QObject* parent)
    : QObject(parent), reader_(reader ? std::move(reader) : Reader(&TrackReaders::readArtwork)), cache_(budgetBytes) {
    pool_.setMaxThreadCount(2);
}

ArtworkLoader::~ArtworkLoader() {
    pool_.clear();
    pool_.waitForDone();
}

std::shared_ptr<const std::string> ArtworkLoader::readImageFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || size > uint64_t(maxImageBytes)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size_t(size), '\0');
    if (!in.read(bytes.data(), std::streamsize(size))) return nullptr;
    return std::make_shared<const std::string>(std::move(bytes));
}

ArtworkCache::Lookup ArtworkLoader::request(const std::filesystem::path& file,
                                            const std::function<std::optional<std::filesystem::path>()>& storedImage) {
    const std::string key = file.string();
    auto found = cache_.find(key);
    if (found.state != ArtworkCache::State::unknown || key.empty()) return found;
    if (!pending_.insert(key).second) return found;
    const uint64_t ticket = ticket_;
    QPointer<ArtworkLoader> self(this);
    Reader reader = reader_;
    std::optional<std::filesystem::path> stored = storedImage ? storedImage() : std::nullopt;
    pool_.start([self, reader, file, stored, key, ticket] {
        std::optional<QImage> thumb;
        auto bytes = stored ? readImageFile(*stored) : nullptr;
        if (!bytes) bytes = reader(file);
        if (bytes && !bytes->empty()) {
            QImage full;
            if (full.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(std::min<size_t>(bytes->size(), INT32_MAX))))
                thumb = ArtworkCache::thumbnail(full);
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, ticket, thumb] {
                if (!self || ticket != self->ticket_) return;  // overtaken by a reset
                self->pending_.erase(key);
                self->cache_.store(key, thumb);
                emit self->loaded(QString::fromStdString(key));
            },
            Qt::QueuedConnection);
    });
    return found;
}

void ArtworkLoader::reset() {
    ++ticket_;
    pending_.clear();
    cache_.clear();
}

void ArtworkLoader::waitForReads() { pool_.waitForDone(); }

}  // namespace sorvane
