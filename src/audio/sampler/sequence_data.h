#pragma once
// One sampler sequence: the pad hits of one bank, each a beat within the loop and a position (pad
// 0 to 15), in the order they were added. The store has a fixed room of 512 events allocated
// when the sequence is made, so the render thread records and copies without allocating.
//
// Also the events the render thread tells the main thread about saved sequences.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sorvane {

class SequenceData {
public:
    static constexpr int capacity = 512;

    SequenceData();
    SequenceData(const SequenceData&) = delete;
    SequenceData& operator=(const SequenceData&) = delete;

    // Appends one event; ignored when the store is full, the beat is not finite or the position
    // lies outside 0 ... 15.
    void add(double beat, int64_t position, int64_t pass);
    // An exact copy of another sequence's events, length and bank; every copied pass is −1.
    void copyFrom(const SequenceData& other);
    // Removes every event of a position, keeping the others in order.
    void erase(int64_t position);
    void clear() { count = 0; }

    double beat(int i) const { return beats_[size_t(i)]; }
    int64_t position(int i) const { return positions_[size_t(i)]; }
    int64_t pass(int i) const { return passes_[size_t(i)]; }
    void forgetPasses();

    int64_t count = 0;
    double lengthBeats = 4;
    int64_t bank = 0;

private:
    std::unique_ptr<double[]> beats_;
    std::unique_ptr<int64_t[]> positions_;
    std::unique_ptr<int64_t[]> passes_;
};

// What the render thread tells the main thread about saved sequences: a sequence saved (its
// length and bank), one of its events (in order, after its `saved`), or a slot deleted.
struct SamplerEvent {
    enum class Kind : uint8_t { saved, event, deleted };
    Kind kind = Kind::saved;
    int64_t index = 0;
    double beats = 0;      // saved: the length; event: the event's beat
    int64_t value = 0;     // saved: the bank; event: the position
    bool operator==(const SamplerEvent&) const = default;

    static SamplerEvent savedOne(int64_t index, double lengthBeats, int64_t bank) {
        return {Kind::saved, index, lengthBeats, bank};
    }
    static SamplerEvent eventOf(int64_t index, double beat, int64_t position) {
        return {Kind::event, index, beat, position};
    }
    static SamplerEvent deletedOne(int64_t index) { return {Kind::deleted, index, 0, 0}; }
};

}  // namespace sorvane
