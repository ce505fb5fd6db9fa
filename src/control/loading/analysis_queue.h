#pragma once
// The analysis job queue: three lanes from most to least urgent, the jobs that run, and the
// policy that chooses between a stored, an older or a new analysis. Main thread only, no lock.
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace sorvane {

enum class AnalysisLane { deck = 0, now = 1, background = 2 };

struct AnalysisPolicy {
    enum class Purpose { deckLoad, grooveSlot, exportTracks, library };
    // The order running work gets: user-initiated work starts before utility work.
    enum class Priority { utility = 0, userInitiated = 1 };
    enum class Step { useStored, useOlder, analyse };
    struct Plan {
        Step step = Step::analyse;
        AnalysisLane lane = AnalysisLane::deck;
        bool operator==(const Plan&) const = default;
    };
    static AnalysisLane laneFor(Purpose purpose) {
        return purpose == Purpose::exportTracks || purpose == Purpose::library ? AnalysisLane::now : AnalysisLane::deck;
    }
    // A deck waits, or someone waits for a job of the now lane while no deck plays: user-initiated.
    static Priority priority(AnalysisLane lane, bool hasWaiters, bool anyDeckPlaying) {
        if (lane == AnalysisLane::deck) return Priority::userInitiated;
        if (lane == AnalysisLane::now && hasWaiters && !anyDeckPlaying) return Priority::userInitiated;
        return Priority::utility;
    }
    static Plan plan(bool hasCurrent, bool hasOlder, Purpose purpose) {
        if (hasCurrent) return {Step::useStored, laneFor(purpose)};
        if (hasOlder) return {Step::useOlder, AnalysisLane::background};
        return {Step::analyse, laneFor(purpose)};
    }
};

template <class Job>
class AnalysisQueue {
public:
    // A job waiting in an equally or more urgent lane stays; one in a less urgent lane moves to the
    // end of the new lane; a running job takes the more urgent lane as its own. Returns whether the
    // job was newly placed in a lane.
    bool add(const Job& job, AnalysisLane lane) {
        for (auto& r : running_) {
            if (r.job == job) {
                r.lane = std::min(r.lane, lane);
                return false;
            }
        }
        for (int l = 0; l < 3; ++l) {
            auto& q = lanes_[size_t(l)];
            auto it = std::find(q.begin(), q.end(), job);
            if (it == q.end()) continue;
            if (l <= int(lane)) return false;
            q.erase(it);
            break;
        }
        lanes_[size_t(lane)].push_back(job);
        return true;
    }
    // The next job to start, marked running; the background lane waits while any deck plays.
    std::optional<std::pair<Job, AnalysisLane>> next(bool anyDeckPlaying, int limit) {
        if (int(running_.size()) >= std::max(limit, 1)) return std::nullopt;
        for (int l = 0; l < 3; ++l) {
            if (l == int(AnalysisLane::background) && anyDeckPlaying) break;
            auto& q = lanes_[size_t(l)];
            if (q.empty()) continue;
            Job job = q.front();
            q.pop_front();
            running_.push_back({job, AnalysisLane(l), AnalysisLane(l)});
            return std::make_pair(job, AnalysisLane(l));
        }
        return std::nullopt;
    }
    // A finished job leaves the running list.
    void finish(const Job& job) {
        running_.erase(std::remove_if(running_.begin(), running_.end(), [&](const Running& r) { return r.job == job; }),
                       running_.end());
    }
    bool isRunning(const Job& job) const {
        return std::any_of(running_.begin(), running_.end(), [&](const Running& r) { return r.job == job; });
    }
    bool isWaiting(const Job& job) const {
        for (const auto& q : lanes_)
            if (std::find(q.begin(), q.end(), job) != q.end()) return true;
        return false;
    }
    // A running job that was started outside the deck lane should give way: a background job
    // while a deck plays, a job a deck request has raised to the deck lane (it restarts there),
    // or, when more deck-lane jobs wait than there are free slots, the most recently started
    // such jobs, one per missing slot.
    bool shouldStop(const Job& job, bool anyDeckPlaying, int limit) const {
        const auto it = std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.job == job; });
        if (it == running_.end() || it->startedFrom == AnalysisLane::deck) return false;
        if (it->lane == AnalysisLane::background && anyDeckPlaying) return true;
        if (it->lane == AnalysisLane::deck) return true;
        const int free = std::max(std::max(limit, 1) - int(running_.size()), 0);
        const int missing = int(lanes_[size_t(AnalysisLane::deck)].size()) - free;
        if (missing <= 0) return false;
        // Candidates, newest first: neither started from nor raised to the deck lane, and not a
        // background job a playing deck stops anyway (those still take their slot above).
        auto candidate = [&](const Running& r) {
            return r.startedFrom != AnalysisLane::deck && r.lane != AnalysisLane::deck &&
                   !(anyDeckPlaying && r.lane == AnalysisLane::background);
        };
        int later = 0;  // candidates started after this one
        for (auto r = std::next(it); r != running_.end(); ++r)
            if (candidate(*r)) ++later;
        return later < missing;
    }
    // A stopped job leaves the running list and goes back to the front of its lane, unless it
    // already waits in an equally or more urgent one.
    void requeueFront(const Job& job) {
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (!(it->job == job)) continue;
            const AnalysisLane lane = it->lane;
            running_.erase(it);
            for (int l = 0; l <= int(lane); ++l) {
                auto& q = lanes_[size_t(l)];
                if (std::find(q.begin(), q.end(), job) != q.end()) return;
            }
            for (int l = int(lane) + 1; l < 3; ++l) {
                auto& q = lanes_[size_t(l)];
                q.erase(std::remove(q.begin(), q.end(), job), q.end());
            }
            lanes_[size_t(lane)].push_front(job);
            return;
        }
    }
    // Takes a waiting job out of its lane; answers whether it waited.
    bool remove(const Job& job) {
        for (auto& q : lanes_) {
            auto it = std::find(q.begin(), q.end(), job);
            if (it == q.end()) continue;
            q.erase(it);
            return true;
        }
        return false;
    }
    std::optional<AnalysisLane> runningLane(const Job& job) const {
        for (const auto& r : running_)
            if (r.job == job) return r.lane;
        return std::nullopt;
    }
    int waitingCount() const { return int(lanes_[0].size() + lanes_[1].size() + lanes_[2].size()); }
    int runningCount() const { return int(running_.size()); }

private:
    struct Running {
        Job job;
        AnalysisLane lane;         // raised when a more urgent request joins it
        AnalysisLane startedFrom;  // deck-lane starts carry no stop
    };
    std::deque<Job> lanes_[3];
    std::vector<Running> running_;
};

}  // namespace sorvane
