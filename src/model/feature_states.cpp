#include "model/feature_states.h"

#include "platform/defaults.h"

namespace sorvane {

Wave4State::Wave4State(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    samplerShown_ = defaults_.boolValue("samplerShown").value_or(false);
}

void Wave4State::setSamplerShown(bool shown) {
    samplerShown_ = shown;
    defaults_.set("samplerShown", shown);
    emit changed();
}

void Wave4State::setMuteMode(bool on) {
    muteMode_ = on;
    emit changed();
}

void Wave4State::setEraseMode(bool on) {
    eraseMode_ = on;
    emit changed();
}

void Wave4State::setPerf(std::vector<DeckPerformanceState> perf) {
    if (perf == perf_) return;
    perf_ = std::move(perf);
    emit changed();
}

}  // namespace sorvane
