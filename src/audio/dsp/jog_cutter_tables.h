#pragma once
// Jog cutter patterns: timed lists of scratch speeds, touch states and mute states, checked and
// packed into read-only blocks for the render thread, plus the rules and the click-free mute ramp
// the deck uses while a pattern runs.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// One pattern. Times are milliseconds from its start at 120 BPM; each list's times never fall.
struct JogCutterTable {
    std::vector<double> scratchTimeMs;
    std::vector<float> scratchSpeed;
    std::vector<double> touchTimeMs;
    std::vector<bool> touchFlags;
    std::vector<double> muteTimeMs;
    std::vector<bool> muteFlags;

    // The first fault, as text for logs; none for a sound table.
    std::optional<std::string> problem() const;
    bool operator==(const JogCutterTable&) const = default;
};

// The packed, read-only form every deck voice keeps. Descriptor fields per table, in order:
// scratch time start, count, speed start, count, touch time start, count, touch flag start,
// count, mute time start, count, mute flag start, count.
struct JogCutterBankView {
    const double* doubles = nullptr;
    const float* floats = nullptr;
    const uint8_t* flags = nullptr;
    const int32_t* desc = nullptr;
    int64_t tables = 0;

    enum Field { scratchTime, scratchCount, speedStart, speedCount, touchTime, touchCount, touchFlag,
                 touchFlagCount, muteTime, muteCount, muteFlag, muteFlagCount, fieldCount };
    int32_t field(int64_t table, Field f) const { return desc[table * fieldCount + f]; }
};

// A set of packed tables. The blocks are never freed, also not when the bank goes: deck voices
// keep raw pointers into them.
class JogCutterBank {
public:
    // None when a start or count would not fit a signed 32-bit integer.
    static std::unique_ptr<JogCutterBank> make(const std::vector<JogCutterTable>& tables);
    // Whether a set can be installed: exactly JogCutter::tables tables, none with a problem.
    static bool installable(const std::vector<JogCutterTable>& tables);

    const JogCutterBankView& view() const { return view_; }
    int64_t tables() const { return view_.tables; }

private:
    JogCutterBank() = default;
    JogCutterBankView view_;
};

// The tempo master as one deck sees it.
struct JogCutterMaster {
    bool exists = false;
    bool isSelf = false;
    bool valid = false;
    double position = 0;  // the master's play head in beats
    double bpm = 0;

    // The master's beat at a play-head frame, rounded up to a whole millisecond.
    template <class BeatOf>
    static double playHeadBeat(double positionFrames, double sampleRate, BeatOf&& beatOf) {
        if (!(sampleRate > 0) || !std::isfinite(positionFrames)) return 0;
        return beatOf(std::ceil(positionFrames * 1000.0 / sampleRate) / 1000.0);
    }
};

// A deck's jog cutter state.
struct JogCutter {
    static constexpr int tables = 13;
    static constexpr int touchMove = 12;
    static constexpr double quantizeFirst = 1;
    static constexpr double quantizeSecond = 4;

    bool on = false;
    int lastMove = -1;
    int runs = 0;
    bool jumpLastCue = true;
    bool halveSpeed = true;
    float thresholdBPM = 150;
    std::optional<JogCutterBankView> bank;
    int pending = -1;
    double pendingInverseBPM = 0;
    double pendingPosition = -INFINITY;
    int table = -1;
    double inverseBPM = 0;
    double sampleRate = 44100;
    int64_t counter = 0;
    int64_t scratchIndex = 0;
    int64_t touchIndex = 0;
    int64_t muteIndex = 0;
    bool touched = true;
    bool scratchRunning = false;
    bool muteRunning = false;

    bool scratching() const { return scratchRunning; }
    bool muting() const { return muteRunning; }

    // A pattern time in samples at a tempo: ms × (120 / BPM) milliseconds at the rate.
    static int64_t samples(double ms, double sampleRate, double inverseBPM);
    // The tempo a pattern runs at: the master's, else the deck's; 120 without one; halved at or
    // above the threshold when halving is on.
    float triggerBPM(double deckBPM, const JogCutterMaster& master) const;
    // Whether an asked-for pattern starts now or waits for the master's next 4-beat bar line.
    static bool startsNow(double trigger, const JogCutterMaster& master);
    // Whether a hand spin overrides the pattern: against its direction, or faster.
    static bool spinTakesOver(double speed, double normal);
    // The table a controller unit value names, or none.
    static std::optional<int> index(int64_t unitValue);
};

// A raised-cosine gain ramp of about a millisecond between closed (0) and open (1), so mute
// changes do not click.
struct JogCutterAttenuator {
    int64_t index = -1;
    int state = 0;  // 0 at rest, 1 closing, 2 opening
    int64_t length = 0;

    static int64_t lengthFor(double sampleRate);
    static float gain(int64_t i, int64_t length);
    void setRate(double sampleRate, bool open);
    void block(bool muted);
    bool isOpen() const { return length < 2 || (state == 0 && index >= length - 1); }
    float next();
};

}  // namespace sorvane
