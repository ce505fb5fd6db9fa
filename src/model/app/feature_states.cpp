#include "model/app/feature_states.h"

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

std::optional<std::string> Wave4State::suffix(const std::string& mode) {
    static const std::map<std::string, std::string> own = {
        {"Sampler", "_Sampler"},       {"VelocitySampler", "_Sampler"},         {"Keyboard", "_Keyboard"},
        {"Slicer", "_Slicer"},         {"SlicerLoop", "_SlicerLoop"},           {"SequenceCall", "_SequenceCall"},
        {"ActiveCensor", "_ActiveCensor"}, {"SampleScratch", "_SampleScratch"}};
    if (auto it = own.find(mode); it != own.end()) return it->second;
    if (mode.rfind("User", 0) == 0) return std::string("_User");
    return std::nullopt;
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

void Wave4State::setSlot(int slot, const SamplerSlotInfo& info) {
    if (slot < 0 || slot >= SamplerSizes::slotCount || slots_[size_t(slot)] == info) return;
    slots_[size_t(slot)] = info;
    emit changed();
}

}  // namespace sorvane
