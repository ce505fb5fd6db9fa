#pragma once
// The deck's groove (drum loop) player. The deck hands it the play state once per block and
// adds its frames to the deck's signal while it sounds. Until a loop is loaded into it (by the
// groove subsystem) it never sounds.
#include <cstdint>

namespace sorvane {

class GrooveUnit {
public:
    struct Block {
        double beat = 0;          // the deck's beat position (at the slip position while slipping)
        double beatsPerFrame = 0;
        bool running = false;     // playing or previewing, not scratched
        bool slipping = false, reverse = false, loopActive = false;
        double loopStart = -1, loopEnd = -1;
        int64_t loadSerial = 0;
    };
    struct Frame {
        float left = 0, right = 0;
    };
    struct Loop {
        double start = -1, end = -1;
    };

    explicit GrooveUnit(double sampleRate) : sampleRate_(sampleRate) {}

    Loop autoLoop;          // a new beat loop of the deck, written by the deck
    bool searched = false;  // set after every jog search, fast scan or millisecond search

    // Takes the block's play state; whether the player sounds in this block.
    bool prepare(const Block& b) {
        last_ = b;
        return sounding_;
    }
    Frame next() { return {}; }
    const Block& lastBlock() const { return last_; }

private:
    double sampleRate_;
    Block last_;
    bool sounding_ = false;
};

}  // namespace sorvane
