#pragma once
// The library's owner on the main thread: reads library.json once, keeps the store and saves it
// on a background executor a moment after the last change. A library that cannot be read stays
// read-only for the run, so the unread file is never overwritten.
#include <QObject>

#include <array>
#include <filesystem>
#include <map>
#include <mutex>

#include "library/history_recorder.h"
#include "library/library_store.h"
#include "model/model_seams.h"

namespace sorvane {

class LibraryController : public QObject {
    Q_OBJECT
public:
    static constexpr double saveDelay = 1.0;  // seconds after the last change

    LibraryController(std::filesystem::path folder, ModelClock& clock, Executor& saver);
    ~LibraryController() override;

    bool readOnly() const { return readOnly_; }
    const std::filesystem::path& folder() const { return folder_; }
    const LibraryStore& store() const { return store_; }
    int64_t storeRevision() const { return storeRevision_; }
    // Replaces the store and schedules a save.
    void setStore(LibraryStore store);
    void scheduleSave();
    // Writes a pending save now, on the calling thread, and waits for one in flight (quit).
    void flush();
    bool savePending() const { return pending_; }

    void trackLoaded(int deck) { ++loadSerial_[deck]; }
    int64_t loadSerial(int deck) const;
    // Per-deck play accounting of the refresh tick: the seek, memory-call and scan serials seen
    // at the previous tick, and the recorder that decides when a load counts as played.
    std::map<int, std::array<int64_t, 3>>& historySerials() { return historySerials_; }
    HistoryRecorder& recorder() { return recorder_; }
    // Records a play of the file at a time (seconds since 2001), entering the file when new.
    void recordPlay(const std::filesystem::path& file, double at);

signals:
    void storeChanged();

private:
    void saveNow();

    std::filesystem::path folder_;
    ModelClock& clock_;
    Executor& saver_;
    LibraryStore store_;
    bool readOnly_ = false;
    int64_t storeRevision_ = 0;
    bool pending_ = false;
    uint64_t saveGeneration_ = 0;
    std::map<int, int64_t> loadSerial_;
    std::map<int, std::array<int64_t, 3>> historySerials_;
    HistoryRecorder recorder_;
    // One save at a time, newest store last.
    std::shared_ptr<std::mutex> writeLock_ = std::make_shared<std::mutex>();
};

}  // namespace sorvane
