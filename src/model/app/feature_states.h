#pragma once
// The part of the sampler model the shell already reaches: its panel switch, the sequencer's
// modes, the pad performer's keyboard screen and the slots' descriptions. The sampler's panels
// grow around it.
#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/deck/deck_perf_state.h"
#include "audio/sampler/sampler_types.h"
#include "control/decks/pad_performer.h"

namespace sorvane {

class Defaults;

class Wave4State : public QObject {
    Q_OBJECT
public:
    explicit Wave4State(Defaults& defaults, QObject* parent = nullptr);
    bool samplerShown() const { return samplerShown_; }
    void setSamplerShown(bool shown);  // stored under "samplerShown"
    bool muteMode() const { return muteMode_; }
    bool eraseMode() const { return eraseMode_; }
    void setMuteMode(bool on);
    void setEraseMode(bool on);
    // The decks' performance-pad states as the render thread last published them, deck 1 first;
    // the refresh tick sets them when they change.
    const std::vector<DeckPerformanceState>& perf() const { return perf_; }
    void setPerf(std::vector<DeckPerformanceState> perf);

    // The pad performer; the application gives it the engine at start (`PadPerformer::setEngine`).
    PadPerformer& pads() { return pads_; }
    std::map<int, int> keyboard() const { return pads_.keyboard(); }
    // A deck's keyboard cue is chosen; the pads follow.
    void chooseKeyboardCue(int deck, int slot) {
        pads_.chooseKeyboardCue(deck, slot);
        emit changed();
    }
    int keyboardScale() const { return pads_.keyboardScale(); }
    int keyboardPageNow(int deck) const { return pads_.keyboardPageNow(deck); }
    // The storage suffix of a sampler-style pad mode's layout; none for the other modes.
    static std::optional<std::string> suffix(const std::string& mode);
    // The 64 sampler slots as the engine last described them to the model.
    const std::array<SamplerSlotInfo, SamplerSizes::slotCount>& slotInfos() const { return slots_; }
    void setSlot(int slot, const SamplerSlotInfo& info);  // slots outside 0 ... 63 are ignored

signals:
    void changed();

private:
    Defaults& defaults_;
    bool samplerShown_ = false, muteMode_ = false, eraseMode_ = false;
    std::vector<DeckPerformanceState> perf_;
    PadPerformer pads_{PadEngine{}};
    std::array<SamplerSlotInfo, SamplerSizes::slotCount> slots_;
};

}  // namespace sorvane
