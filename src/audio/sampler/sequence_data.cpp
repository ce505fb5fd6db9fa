#include "audio/sampler/sequence_data.h"

#include <cmath>

namespace sorvane {

SequenceData::SequenceData()
    : beats_(new double[capacity]()), positions_(new int64_t[capacity]()), passes_(new int64_t[capacity]) {
    for (int i = 0; i < capacity; ++i) passes_[size_t(i)] = -1;
}

void SequenceData::add(double beat, int64_t position, int64_t pass) {
    if (count >= capacity || count < 0 || !std::isfinite(beat) || position < 0 || position > 15) return;
    beats_[size_t(count)] = beat;
    positions_[size_t(count)] = position;
    passes_[size_t(count)] = pass;
    ++count;
}

void SequenceData::copyFrom(const SequenceData& other) {
    if (&other == this) {
        forgetPasses();
        return;
    }
    count = other.count < 0 ? 0 : (other.count > capacity ? capacity : other.count);
    lengthBeats = other.lengthBeats;
    bank = other.bank;
    for (int64_t i = 0; i < count; ++i) {
        beats_[size_t(i)] = other.beats_[size_t(i)];
        positions_[size_t(i)] = other.positions_[size_t(i)];
        passes_[size_t(i)] = -1;
    }
}

void SequenceData::erase(int64_t position) {
    int64_t kept = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (positions_[size_t(i)] == position) continue;
        beats_[size_t(kept)] = beats_[size_t(i)];
        positions_[size_t(kept)] = positions_[size_t(i)];
        passes_[size_t(kept)] = passes_[size_t(i)];
        ++kept;
    }
    count = kept;
}

void SequenceData::forgetPasses() {
    for (int64_t i = 0; i < count; ++i) passes_[size_t(i)] = -1;
}

}  // namespace sorvane
