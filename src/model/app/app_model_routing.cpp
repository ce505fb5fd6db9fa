// How the output routing follows the application mode and the mono split switch. PERFORMANCE
// keeps a routing per device; the other modes share one; the mono split routing of each is kept
// apart, so switching swaps between the saved routings.
#include "audio/output/device_rules.h"
#include "audio/output/pc_master_output.h"
#include "model/app/app_model.h"
#include "platform/defaults.h"

namespace sorvane {

void AppModel::followModeForRouting(AppMode mode) {
    const AppMode old = routingMode_;
    routingMode_ = mode;
    // Moves among EXPORT, LIGHTING and EDIT share one routing.
    if ((old == AppMode::performance) == (mode == AppMode::performance)) return;
    if (!currentOutput_) return;
    saveRouting(defaults_, outputRouting_, *currentOutput_, old);
    monoSplitStatus_ = 2;
    const OutputRouting r = savedRouting(defaults_, *currentOutput_, mode, false);
    saveRouting(defaults_, r, *currentOutput_, mode);
    if (output_) output_->setRouting(r);
    outputRouting_ = r;
    refreshMonoSplit();
    emit changed();
}

void AppModel::modeChangedLater(AppMode mode) {
    followModeForRouting(mode);
    missing_.applyPcMasterOut();
    stopDecksForModeChange();
    if (mode == AppMode::exportMode) {
        exportFlatEQ();
        exportLayoutPlayers();
    }
    restoreRelatedReference(mode);
}

void AppModel::stopDecksForModeChange() {
    for (int d = 1; d <= kDeckCount; ++d) {
        const DeckSnapshot s = engine_->snapshot(d);
        if (!s.loaded) continue;
        if (s.playing) engine_->send(EngineCommand::deckOnly(CommandKind::playPause, d));
        if (s.loopActive) engine_->send(EngineCommand::deckOnly(CommandKind::reloopExit, d));
        if (s.reverse) engine_->send(EngineCommand::deckBool(CommandKind::reverse, d, false));
        if (s.slip) engine_->send(EngineCommand::deckBool(CommandKind::slip, d, false));
    }
}

void AppModel::exportFlatEQ() {
    static constexpr std::pair<int, const char*> bands[] = {{2, "EQHigh"}, {1, "EQMid"}, {0, "EQLow"}};
    for (int d : {1, 2}) {
        for (const auto& [band, name] : bands) {
            if ((engine_->snapshot(d).bandOffMask >> band) & 1) toggleBand(band, d);
            setMixer(name, d, 0.5f);
        }
    }
}

void AppModel::setMonoSplitNamesForCheck(std::optional<std::string> controller, std::optional<std::string> audio) {
    monoSplitControllerForCheck_ = std::move(controller);
    monoSplitAudioForCheck_ = std::move(audio);
    refreshMonoSplit();
}

void AppModel::refreshMonoSplit() {
    std::optional<std::string> controller = monoSplitControllerForCheck_;
    if (!controller && controllerConnected_) {
        if (router_) controller = router_->profile().name;
        else controller = endpoint_;
    }
    if (!currentOutput_) {
        changeMonoSplit(2);
        return;
    }
    const std::string audio = monoSplitAudioForCheck_.value_or(currentOutput_->name);
    if (!DeviceRules::monoSplitOffered(routingMode_ == AppMode::performance, controller, audio,
                                       outputRouting_.external)) {
        changeMonoSplit(2);
        return;
    }
    // While the computer's own output exists besides the device, the status stays as it is.
    if (!monoSplitAudioForCheck_ && !PcMasterOutput::isBuiltIn(*backend_, currentOutput_->id) &&
        PcMasterOutput::builtInOutputDevice(*backend_))
        return;
    changeMonoSplit(monoSplitSelected(*currentOutput_) ? 0 : 1);
}

bool AppModel::monoSplitSelected(const AudioDeviceInfo& device) const {
    const auto dict = defaults_.dictionaryValue("audioMonoSplitSelected");
    if (!dict) return false;
    const bool* on = dictionaryEntry<bool>(*dict, device.name);
    return on && *on;
}

void AppModel::setMonoSplit(bool on) {
    if (monoSplitStatus_ == 2 || !currentOutput_) return;
    DefaultsDictionary dict = defaults_.dictionaryValue("audioMonoSplitSelected").value_or(DefaultsDictionary{});
    dict[currentOutput_->name] = on;
    defaults_.set("audioMonoSplitSelected", dict);
    changeMonoSplit(on ? 0 : 1);
}

void AppModel::changeMonoSplit(int status) {
    const int old = monoSplitStatus_;
    monoSplitStatus_ = status;
    if ((old == 0) == (status == 0)) return;
    emit changed();
    if (!currentOutput_) return;
    saveRouting(defaults_, outputRouting_, *currentOutput_, routingMode_);
    const OutputRouting r = savedRouting(defaults_, *currentOutput_, routingMode_, status == 0);
    if (output_) output_->setRouting(r);
    outputRouting_ = r;
}

}  // namespace sorvane
