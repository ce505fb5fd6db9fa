#pragma once
// The render thread's beat grid: beat times with their numbers in the bar, looked up without
// allocation in logarithmic time.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/engine/ref_counted.h"

namespace sorvane {

struct BeatTable {
    const double* times = nullptr;
    const uint8_t* numbers = nullptr;
    int count = 0;

    double firstBeat() const { return times[0]; }
    double lastBeat() const { return times[count - 1]; }
    int firstDownbeatIndex() const;
    double beat(double seconds) const;
    double time(double beat) const;
    int number(int64_t beat) const;
    double bpm(double seconds) const;
    double interval(double seconds) const;
    double beatsIntoBar(double seconds) const;

private:
    int segment(double t) const;
};

class BeatMap : public RefCounted {
public:
    static Ref<BeatMap> make(const std::vector<double>& times, const std::vector<int>& numbers);
    static Ref<BeatMap> constant(double bpm, double firstBeat, double firstDownbeat, double duration);

    uint64_t id() const { return id_; }
    // The live map with this identifier, if anyone still holds it (a weak look-up).
    static Ref<BeatMap> alive(uint64_t id);
    const BeatTable& table() const { return table_; }
    int count() const { return table_.count; }
    std::vector<double> times() const;
    std::vector<int> numbers() const;

    double beat(double seconds) const { return table_.beat(seconds); }
    double time(double beat) const { return table_.time(beat); }
    double bpm(double seconds) const { return table_.bpm(seconds); }
    struct BarAndBeat {
        int64_t bar;
        int beat;
    };
    BarAndBeat barAndBeat(double seconds) const;
    int64_t wholeBeats(double seconds) const;

private:
    BeatMap() = default;
    ~BeatMap() override;
    uint64_t id_ = 0;
    std::unique_ptr<double[]> times_;
    std::unique_ptr<uint8_t[]> numbers_;
    std::vector<int32_t> barOf_;
    BeatTable table_;
};

}  // namespace sorvane
