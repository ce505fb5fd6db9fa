// The model's sampler loads from the library: a track into a slot, a playlist into the current
// bank, the track's sampler type applied to the slot, and the slots published to the sampler
// model once the engine holds them.
#include <filesystem>

#include "control/decks/sampler_bank_list.h"
#include "library/store/playlist_node.h"
#include "model/app/app_model.h"
#include "model/browser/browser_rows.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

SamplerSlotLoads& AppModel::samplerLoads() {
    if (!samplerLoads_) {
        samplerLoads_ = std::make_unique<SamplerSlotLoads>(*engine_, *loadPool_, decode_,
                                                           [this](std::function<void()> w) { onMain(std::move(w)); });
        samplerLoads_->onKept = [this](int slot) { keepSlot(slot); };
        samplerLoads_->onFailed = [this](int, const std::string& title, const LoadFailure& why) {
            setNotice(why.notice(title));
        };
    }
    return *samplerLoads_;
}

void AppModel::keepSlot(int slot) { wave4_->setSlot(slot, engine_->samplerSlot(slot)); }

SamplerSlotInfo AppModel::samplerTrackTypeApplied(SamplerSlotInfo info, const std::filesystem::path& url) const {
    const LibraryStore& store = library_->store();
    const auto id = store.trackID(url);
    if (!id) return info;
    switch (store.samplerMode(*id)) {
    case SamplerTrackMode::normal: break;
    case SamplerTrackMode::oneShot:
        info.mode = SamplerPlayMode::oneShot;
        info.gate = false;
        break;
    case SamplerTrackMode::loop:
        info.mode = SamplerPlayMode::loop;
        info.gate = false;
        break;
    }
    return info;
}

void AppModel::samplerLoad(const LibraryTrack& track, int slot) {
    if (slot < 0 || slot >= SamplerSizes::slotCount) return;
    std::optional<double> bpm;
    if (track.analysis) bpm = track.analysis->bpm;  // none without a grid
    SamplerSlotInfo info = SamplerDrop::slotInfo(track.title(), track.url, bpm);
    samplerLoads().load(track.url, slot, samplerTrackTypeApplied(std::move(info), track.url));
}

void AppModel::loadPlaylistToSamplerBank(const PlaylistNode& node) {
    if (node.kind != PlaylistNode::Kind::playlist) return;
    BrowserRowInputs in = BrowserRowInputs::of(tracks_, library_->storeSnapshot());
    in.source = BrowserSource::playlist(node.id);
    const std::vector<BrowserRow> rows = BrowserRows::build(in);
    // A row whose file is gone empties its slot: the library's missing mark, or no file there.
    std::vector<bool> missing;
    missing.reserve(rows.size());
    for (const BrowserRow& row : rows) {
        std::error_code ec;
        missing.push_back(row.record().missing || !std::filesystem::is_regular_file(row.track().url, ec));
    }
    const int bank = int(engine_->samplerState().bank);
    for (const auto& step : SamplerBankListLoad::plan(bank, missing)) {
        if (step.kind == SamplerBankListLoad::Step::Kind::unload) samplerLoads().unload(step.slot);
        else samplerLoad(rows[size_t(step.row)].track(), step.slot);
    }
}

}  // namespace sorvane
