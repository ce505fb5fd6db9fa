#pragma once
// The part of the sampler model the shell already reaches: its panel switch and the sequencer's
// modes. The sampler's panels grow around it.
#include <QObject>

#include <vector>

#include "audio/deck/deck_perf_state.h"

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

signals:
    void changed();

private:
    Defaults& defaults_;
    bool samplerShown_ = false, muteMode_ = false, eraseMode_ = false;
    std::vector<DeckPerformanceState> perf_;
};

}  // namespace sorvane
