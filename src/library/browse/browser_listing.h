#pragma once
// Playlist, folder, smart-playlist and history listings, folder counts, and the worker that builds
// a listing off the main thread where only the latest request may publish.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/browse/track_record.h"
#include "library/store/library_store.h"

namespace sorvane {

// Gives the records smart playlists are judged against; called at most once per listing. The
// records stay the supplier's (a listing of 100,000 tracks copies none of them).
using RecordSupplier = std::function<std::vector<const TrackRecord*>()>;
// The smart-list rule matching (`SmartPlaylist.matches(_:now:)`), handed in by its owner.
using SmartMatcher = std::function<bool(const SmartPlaylist& rules, const TrackRecord& record, double now)>;

struct BrowserListing {
    // The file paths of a node's tracks, each track once (by path key); a smart node's matches in
    // supplier order. `now` is seconds since 2001.
    static std::vector<std::string> playlist(const std::string& nodeID, const LibraryStore& store,
                                                       const RecordSupplier& records, const SmartMatcher& matches,
                                                       double now);
    struct Play {
        int64_t index = 0;  // the entry's position in the day, gaps where a track is gone
        std::filesystem::path url;
        bool operator==(const Play&) const = default;
    };
    static std::vector<Play> history(const std::string& day, const LibraryStore& store);
    // The path key of a path (`LibraryStore::pathKey`), without the work for a path that is
    // already its own key (absolute, no "." or ".." parts, NFC), as library paths are.
    static std::string pathKey(std::string_view path);
    // Whether a path is its own path key, so a caller may use it without making the key.
    static bool isOwnKey(std::string_view path);
};

struct BrowserFolderCount {
    struct Result {
        int64_t lists = 0;
        uint64_t bytes = 0;
        bool operator==(const Result&) const = default;
    };
    // Absent unless the identifier names a folder.
    static std::optional<Result> count(const std::string& nodeID, const LibraryStore& store,
                                       const RecordSupplier& records, const SmartMatcher& matches, double now);
};

// Runs one job at a time on its own thread. Every request takes a ticket; a request made while
// another waits replaces it, and a result publishes only when its ticket is still the latest, so a
// listing overtaken by a newer one never reaches the list.
template <class Result>
class TicketedWorker {
public:
    TicketedWorker() : thread_([this] { loop(); }) {}
    ~TicketedWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    TicketedWorker(const TicketedWorker&) = delete;
    TicketedWorker& operator=(const TicketedWorker&) = delete;

    uint64_t submit(std::function<Result()> job) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(job);
        pendingTicket_ = ++latest_;
        wake_.notify_all();
        return latest_;
    }
    // Makes every earlier ticket stale (the list changed source, for example).
    void cancel() {
        std::lock_guard lock(mutex_);
        ++latest_;
        pending_ = nullptr;
        ready_ = false;
        done_.notify_all();
    }
    // The result of the latest request once it is done; taking it empties the slot.
    std::optional<std::pair<uint64_t, Result>> take() {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }
    // Waits for the latest request's result (for callers without an event loop).
    std::optional<std::pair<uint64_t, Result>> wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return (ready_ && readyTicket_ == latest_) || (!pending_ && !running_); });
        return takeLocked();
    }

private:
    std::optional<std::pair<uint64_t, Result>> takeLocked() {
        if (!ready_ || readyTicket_ != latest_) return std::nullopt;
        ready_ = false;
        return std::make_pair(readyTicket_, std::move(*result_));
    }
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
            if (stopping_) return;
            auto job = std::move(pending_);
            pending_ = nullptr;
            const uint64_t ticket = pendingTicket_;
            running_ = true;
            lock.unlock();
            Result r = job();
            lock.lock();
            running_ = false;
            if (ticket == latest_) {
                result_ = std::move(r);
                readyTicket_ = ticket;
                ready_ = true;
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<Result()> pending_;
    uint64_t pendingTicket_ = 0;
    uint64_t latest_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    bool ready_ = false;
    uint64_t readyTicket_ = 0;
    std::optional<Result> result_;
    std::thread thread_;
};

}  // namespace sorvane
