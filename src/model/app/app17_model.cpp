#include "model/app/app17_model.h"

#include "platform/defaults.h"

namespace sorvane {

namespace {
// Exactly four integers, else none.
std::optional<std::array<int64_t, 4>> fourIntegers(const Defaults& d, const std::string& key) {
    auto list = d.arrayValue(key);
    if (!list || list->size() != 4) return std::nullopt;
    std::array<int64_t, 4> out{};
    for (size_t i = 0; i < 4; ++i) {
        const int64_t* v = std::get_if<int64_t>(&(*list)[i].v);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}
}  // namespace

App17Model::App17Model(Defaults& defaults) : defaults_(defaults) {
    if (auto modes = fourIntegers(defaults_, "deckTimeModeCrateline")) {
        for (size_t i = 0; i < 4; ++i) timeMode_[i] = (*modes)[i] == 1 ? 1 : 0;
    } else if (auto old = fourIntegers(defaults_, "deckTimeMode")) {
        // The older key has the opposite sense.
        for (size_t i = 0; i < 4; ++i) timeMode_[i] = (*old)[i] == 1 ? 0 : 1;
    }
    applyOnDevices_ = defaults_.boolValue("djSystemApplyOnDevices").value_or(true);
}

void App17Model::setTimeMode(const std::array<int, 4>& modes) {
    timeMode_ = modes;
    defaults_.set("deckTimeModeCrateline",
                  DefaultsArray{int64_t(modes[0]), int64_t(modes[1]), int64_t(modes[2]), int64_t(modes[3])});
    emit timeModeChanged();
}

void App17Model::setApplyOnDevices(bool on) {
    applyOnDevices_ = on;
    defaults_.set("djSystemApplyOnDevices", on);
    emit applyOnDevicesChanged();
}

bool App17Model::elapsedLarge(int deck) const { return deck < 1 || deck > 4 || timeMode_[size_t(deck - 1)] == 0; }

bool App17Model::perform(const std::string& function, std::optional<int> deck, bool down, float) {
    if (function == "TimeMode") {
        if (!down || !deck || *deck < 1 || *deck > 4) return true;
        std::array<int, 4> modes = timeMode_;
        modes[size_t(*deck - 1)] = modes[size_t(*deck - 1)] == 0 ? 1 : 0;
        setTimeMode(modes);
        return true;
    }
    return false;
}

}  // namespace sorvane
