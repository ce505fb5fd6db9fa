// The application side of automix: the list and its settings (both kept in the user defaults),
// the automix engine's loader, structure and removal callbacks, and its step at every refresh tick.
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/deck/mix_point_link.h"
#include "library/interchange/crateline_phrases.h"
#include "model/app/app_model.h"
#include "model/app/prompter.h"
#include "model/library/library_controller.h"
#include "model/app/ui_text.h"
#include "model/features/vovi7_model.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAutomixListKey = "automixList";
constexpr const char* kAutomixSettingsKey = "automixSettings";

}  // namespace

void Vovi7Model::readAutomix() {
    if (auto stored = defaults_.arrayValue(kAutomixListKey))
        for (const auto& v : *stored)
            if (const auto* path = std::get_if<std::string>(&v.v); path && !path->empty()) automixList_.emplace_back(*path);
    automixSettings_ = loadAutomixSettings();
}

void Vovi7Model::setAutomixList(std::vector<fs::path> list) {
    automixList_ = std::move(list);
    storeAutomixList();
    emit automixChanged();
}

void Vovi7Model::storeAutomixList() {
    DefaultsArray paths;
    paths.reserve(automixList_.size());
    for (const auto& p : automixList_) paths.emplace_back(p.string());
    defaults_.set(kAutomixListKey, std::move(paths));
}

// The rate and the removal of played tracks are kept too: the user's choice survives a restart
// also when the outside software (where they would otherwise come from) is absent.
AutomixSettings Vovi7Model::loadAutomixSettings() const {
    const auto& outside = CratelineAutomixSettings::dj();
    AutomixSettings s;
    s.applyCrateline(outside);
    const auto stored = defaults_.dictionaryValue(kAutomixSettingsKey);
    if (!stored) return s;
    const DefaultsDictionary& d = *stored;
    if (const bool* b = dictionaryEntry<bool>(d, "repeat")) s.repeatPlayback = *b;
    if (const bool* b = dictionaryEntry<bool>(d, "random")) s.randomPlayback = *b;
    std::optional<double> mix;
    if (const double* v = dictionaryEntry<double>(d, "mix")) mix = *v;
    else if (const int64_t* v = dictionaryEntry<int64_t>(d, "mix")) mix = double(*v);
    s.mixSeconds = mix && std::isfinite(*mix) ? std::clamp(*mix, 4.0, 120.0) : 30.0;
    if (const bool* b = dictionaryEntry<bool>(d, "doubleClick")) s.doubleClickLoad = *b;
    if (const int64_t* t = dictionaryEntry<int64_t>(d, "timing")) s.crossfadeTiming = automixTimingFromSetting(*t);
    std::optional<double> rate;
    if (const double* v = dictionaryEntry<double>(d, "rate")) rate = *v;
    else if (const int64_t* v = dictionaryEntry<int64_t>(d, "rate")) rate = double(*v);
    if (rate && std::isfinite(*rate) && *rate > 0) s.crossfadeRate = *rate;
    if (const bool* b = dictionaryEntry<bool>(d, "removePlayed")) s.removePlayedTrack = *b;
    return s;
}

void Vovi7Model::saveAutomixSettings() {
    const AutomixSettings& s = automixSettings_;
    DefaultsDictionary d;
    d["repeat"] = s.repeatPlayback;
    d["random"] = s.randomPlayback;
    d["mix"] = s.mixSeconds;
    d["doubleClick"] = s.doubleClickLoad;
    d["timing"] = int64_t(s.crossfadeTiming);
    d["rate"] = s.crossfadeRate;
    d["removePlayed"] = s.removePlayedTrack;
    defaults_.set(kAutomixSettingsKey, std::move(d));
}

void Vovi7Model::setAutomixSettings(const AutomixSettings& settings) {
    automixSettings_ = settings;
    saveAutomixSettings();
    if (automix) automix->settings = settings;
    emit automixChanged();
}

void Vovi7Model::startAutomix(std::optional<int> fromRow) {
    if (!app_) return;
    std::vector<fs::path> queue;
    std::error_code ec;
    for (const auto& url : automixList_)
        if (fs::exists(url, ec)) queue.push_back(url);
    if (queue.empty()) {
        app_->setNotice(ui("automix.empty"));
        return;
    }
    std::optional<int> from;
    if (fromRow && *fromRow >= 0 && size_t(*fromRow) < automixList_.size()) {
        const auto at = std::find(queue.begin(), queue.end(), automixList_[size_t(*fromRow)]);
        if (at != queue.end()) from = int(at - queue.begin());
    }
    automixQueue_ = std::move(queue);

    AppModel* app = app_;
    DeskEngine engine;
    engine.send = [app](const EngineCommand& c) { return app->engine().send(c); };
    engine.snapshot = [app](int deck) { return app->engine().snapshot(deck); };
    engine.deckCount = app->engine().deckCount();
    QPointer<Vovi7Model> self(this);
    auto loader = [self](int index, int deck, Automix::Completion done) {
        if (!self || !self->app_ || index < 0 || size_t(index) >= self->automixQueue_.size()) return;
        const fs::path url = self->automixQueue_[size_t(index)];
        AppModel& a = *self->app_;
        LibraryTrack track;
        track.url = url;
        if (const auto places = a.trackPlaces(url); !places.empty()) track = a.tracks()[places.front()];
        self->automixOwnLoad = true;
        a.loadForAutomix(track, deck, std::move(done));
        self->automixOwnLoad = false;
    };
    automix = Automix::make(std::move(engine), automixSettings_, std::move(loader));
    automix->structure = [self](int deck) -> std::optional<AutomixTrackStructure> {
        return self ? self->automixStructure(deck) : std::nullopt;
    };
    automix->onRemovePlayed = [self](int index) {
        if (!self || index < 0 || size_t(index) >= self->automixQueue_.size()) return;
        const fs::path url = self->automixQueue_[size_t(index)];
        self->automixQueue_.erase(self->automixQueue_.begin() + index);
        auto& list = self->automixList_;
        if (const auto at = std::find(list.begin(), list.end(), url); at != list.end()) {
            list.erase(at);
            self->storeAutomixList();
        }
        emit self->automixChanged();
    };
    automix->onLoadFailed = [self](int index) {
        if (!self || !self->app_ || index < 0 || size_t(index) >= self->automixQueue_.size()) return;
        const std::string name = self->automixQueue_[size_t(index)].stem().string();
        self->app_->setNotice(ui("automix.loadFailed", {name}));
    };
    app->engine().send(MixPointControl::of(MixPointControl::Kind::cancelAll).command());
    automix->start(int(automixQueue_.size()), from);
    automixRunning_ = true;
    automixPlaying_ = automix->playingIndex();
    emit automixChanged();
}

void Vovi7Model::toggleAutomix() {
    if (automix && automix->running()) {
        automix->stop();
        automixStep();
        return;
    }
    startAutomix(std::nullopt);
}

void Vovi7Model::automixRowDoubleClicked(int row) {
    if (automixSettings_.doubleClickLoad && row >= 0 && size_t(row) < automixList_.size()) startAutomix(row);
}

void Vovi7Model::addToAutomix(const std::vector<fs::path>& files) {
    const std::vector<fs::path> before = automixList_;
    for (const auto& f : files)
        if (std::find(before.begin(), before.end(), f) == before.end() &&
            std::find(automixList_.begin() + long(before.size()), automixList_.end(), f) == automixList_.end())
            automixList_.push_back(f);
    storeAutomixList();
    emit automixChanged();
}

void Vovi7Model::dropOnAutomix(const std::vector<fs::path>& places) {
    if (!app_) return;
    QPointer<Vovi7Model> self(this);
    app_->library().importThen(places, [self](const std::vector<fs::path>& files) {
        if (self) self->addToAutomix(files);
    });
}

void Vovi7Model::clearAutomix() {
    if (automixList_.empty() || !app_) {
        setAutomixList({});
        return;
    }
    Prompt p;
    p.style = Prompt::Style::Warning;
    p.title = L("automix.clear.confirm.title");
    p.message = L("automix.clear.confirm.message");
    p.buttons = {L("automix.clear.confirm.save"), L("automix.clear.confirm.dontSave"), L("common.cancel")};
    p.cancelButton = 2;
    QPointer<Vovi7Model> self(this);
    app_->prompter().ask(p, [self](PromptAnswer a) {
        if (!self) return;
        if (a.button == 0) self->saveAutomixAsPlaylist();
        if (a.button == 0 || a.button == 1) self->setAutomixList({});
    });
}

void Vovi7Model::saveAutomixAsPlaylist() {
    if (!app_) return;
    const std::string name = L("automix.saveName");
    std::string id;
    const std::vector<fs::path> files = automixList_;
    app_->library().mutate([&](LibraryStore& s) { id = s.saveAutomixList(files, name); });
    app_->libraryChanged(files);
    if (const PlaylistNode* node = app_->library().store().node(id))
        app_->setNotice(ui("automix.saved", {node->name}), AppModel::NoticeTone::info);
}

std::optional<AutomixTrackStructure> Vovi7Model::automixStructure(int deck) {
    if (!app_) return std::nullopt;
    const auto& decks = app_->decks();
    if (deck < 1 || size_t(deck) > decks.size()) return std::nullopt;
    const auto& track = decks[size_t(deck - 1)].track;
    if (!track || !track->analysis) return std::nullopt;
    const TrackAnalysis& a = *track->analysis;
    if (!a.phrases || a.phrases->empty()) return std::nullopt;
    GridState grid;
    if (a.phraseGrid) grid = *a.phraseGrid;
    else if (a.bpm && a.firstBeat) grid = GridState(*a.bpm, *a.firstBeat, a.firstDownbeat.value_or(*a.firstBeat));
    else return std::nullopt;
    std::optional<double> first, last;
    bool named = false;
    for (const Phrase& p : *a.phrases) {
        if (p.name) named = true;
        const double t = grid.time(double(grid.beatsFromDownbeatOfBar(p.startBar)));
        if (!std::isfinite(t)) continue;
        if (!first || t < *first) first = t;
        if (!last || t > *last) last = t;
    }
    if (!first) return std::nullopt;
    AutomixTrackStructure s;
    s.firstPhrase = first;
    s.lastPhrase = last;
    if (named) {
        auto cached = automixMoods_.find(track->url);
        if (cached == automixMoods_.end()) {
            std::optional<int> mood;
            if (const auto index = app_->cratelineVocalIndex())
                if (const auto info = CratelinePhrases::info(track->url, *index))
                    mood = int(std::clamp<int64_t>(info->mood, INT32_MIN, INT32_MAX));
            cached = automixMoods_.emplace(track->url, mood).first;
        }
        s.mood = cached->second;
    }
    return s;
}

void Vovi7Model::automixStep() {
    if (!automix) return;
    automix->tick();
    bool changedAny = false;
    if (const bool running = automix->running(); running != automixRunning_) {
        automixRunning_ = running;
        changedAny = true;
    }
    if (const auto playing = automix->playingIndex(); playing != automixPlaying_) {
        automixPlaying_ = playing;
        changedAny = true;
    }
    // The video side follows the crossfade once a video engine exists; the flag is kept for it.
    automixMixing_ = automix->crossfaderEnabled();
    if (changedAny) emit automixChanged();
}

}  // namespace sorvane
