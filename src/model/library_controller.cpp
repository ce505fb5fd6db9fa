#include "model/library_controller.h"

#include "library/library_store_file.h"
#include "platform/log.h"

namespace sorvane {

LibraryController::LibraryController(std::filesystem::path folder, ModelClock& clock, Executor& saver)
    : folder_(std::move(folder)), clock_(clock), saver_(saver) {
    auto [store, outcome] = LibraryStoreFile::load(folder_);
    store_ = std::move(store);
    if (outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable) {
        readOnly_ = true;
        log::error("library", "library store unreadable, read-only this run: " + outcome.message);
    }
}

LibraryController::~LibraryController() {
    // Waits for a save in flight; a pending one is the owner's to flush.
    std::lock_guard<std::mutex> g(*writeLock_);
}

int64_t LibraryController::loadSerial(int deck) const {
    auto it = loadSerial_.find(deck);
    return it == loadSerial_.end() ? 0 : it->second;
}

void LibraryController::recordPlay(const std::filesystem::path& file, double at) {
    LibraryStore copy = store_;
    auto index = copy.pathIndex();
    const std::string id = copy.ensureTrack(file, index, at, false);
    copy.recordPlay(id, at);
    if (copy == store_) return;
    setStore(std::move(copy));
}

void LibraryController::setStore(LibraryStore store) {
    store_ = std::move(store);
    ++storeRevision_;
    emit storeChanged();
    scheduleSave();
}

void LibraryController::scheduleSave() {
    if (readOnly_) return;
    pending_ = true;
    const uint64_t generation = ++saveGeneration_;
    clock_.after(saveDelay, this, [this, generation] {
        if (generation != saveGeneration_ || !pending_) return;  // a later change restarted the delay
        pending_ = false;
        auto lock = writeLock_;
        saver_.post([store = store_, folder = folder_, lock] {
            std::lock_guard<std::mutex> g(*lock);
            if (auto r = LibraryStoreFile::save(store, folder, true); !r)
                log::error("library", "library store save failed: " + r.error().description());
        });
    });
}

void LibraryController::flush() {
    if (!pending_ || readOnly_) {
        std::lock_guard<std::mutex> g(*writeLock_);  // a save in flight ends first
        return;
    }
    pending_ = false;
    ++saveGeneration_;
    saveNow();
}

void LibraryController::saveNow() {
    std::lock_guard<std::mutex> g(*writeLock_);
    if (auto r = LibraryStoreFile::save(store_, folder_, true); !r)
        log::error("library", "library store save failed: " + r.error().description());
}

}  // namespace sorvane
