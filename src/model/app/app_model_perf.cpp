// The performance demo: loads and plays tracks on up to four decks without anybody at the
// controls, reports how often the models publish changes, and with SV_PERF_SET plays an unattended
// set that ends by quitting. Report lines go to standard output.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cstdio>

#include "model/app/app_model.h"
#include "platform/json_fwd.h"
#include "platform/paths.h"

namespace sorvane {

namespace {
constexpr int kLibraryWaitRounds = 40;
constexpr double kLibraryWaitSeconds = 0.25, kReportSeconds = 3, kSetLoadSeconds = 90;
constexpr size_t kSetPool = 12;
}  // namespace

struct PerfSetRun {
    double seconds = 0, start = 0;
    int decks = 1, loads = 0;
    bool ended = false;
    std::vector<LibraryTrack> pool;
};

std::optional<std::string> AppModel::environment(const char* name) const {
    return seams_.environment ? seams_.environment(name) : paths::environment(name);
}

void AppModel::print(const std::string& line) const {
    if (seams_.print) {
        seams_.print(line);
        return;
    }
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::optional<int> AppModel::perfDemoDecks(const std::string& value) {
    size_t at = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
    if (at >= value.size() || value.find_first_not_of("0123456789", at) != std::string::npos) return std::nullopt;
    // The demo limits the count to 1...4; a long run of digits is just "many".
    const std::string digits = value.substr(at, 9);
    const int n = value.size() - at > 9 ? 1000000000 : std::stoi(digits);
    return value[0] == '-' ? -n : n;
}

void AppModel::perfDemo(int decks) {
    if (environment("SV_PERF_SET")) {
        // Silence only in the engine; the stored master and headphone settings stay.
        engine_->send(EngineCommand::masterLevel(0));
        engine_->send(EngineCommand::headphoneMix(0, 0));
    }
    perfCounts_.clear();
    if (!perfWatching_) {
        perfWatching_ = true;
        connect(this, &AppModel::changed, this, [this] { ++perfCounts_["model"]; });
        connect(&feed_, &DeckFeed::decksChanged, this, [this] { ++perfCounts_["feed"]; });
        connect(&feed_.steady(), &SteadyDeckFeed::decksChanged, this, [this] { ++perfCounts_["steady"]; });
        connect(&fxFeed_, &FxFeed::smartCFXChanged, this, [this] { ++perfCounts_["fx"]; });
        connect(library_.get(), &LibraryController::storeChanged, this, [this] { ++perfCounts_["library"]; });
        clock_->after(kReportSeconds, this, [this] { perfReport(); });
    }
    // The loads run after the constructor returns, once the library has had its chance to fill.
    QPointer<AppModel> self(this);
    clock_->after(0, this, [self, decks] {
        if (self) self->perfLoadStep(0, decks);
    });
}

void AppModel::perfLoadStep(int round, int decks) {
    if (tracks().empty() && round < kLibraryWaitRounds) {
        clock_->after(kLibraryWaitSeconds, this, [this, round, decks] { perfLoadStep(round + 1, decks); });
        return;
    }
    const int n = std::clamp(decks, 1, kDeckCount);
    const std::vector<LibraryTrack> first(tracks().begin(), tracks().begin() + std::min<long>(n, long(tracks().size())));
    for (size_t i = 0; i < first.size(); ++i) {
        const int deck = int(i) + 1;
        load(first[i], deck, false, std::nullopt,
             [deck](EnginePort& engine) { engine.send(EngineCommand::deckOnly(CommandKind::playPause, deck)); });
    }
    const auto window = seams_.windowSize ? seams_.windowSize() : std::pair<int, int>{0, 0};
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    print("perf demo: " + std::to_string(n) + " decks playing, layout " +
          (layout().shownDecks().size() > 2 ? "fourHorizontal" : "twoHorizontal") + ", panels FX " + flag(fxPanelShown_) +
          " MIXER " + flag(vovi7_.mixerShown()) + " REC " + flag(false) + " SAMPLER " + flag(samplerShown_) + ", window " +
          std::to_string(window.first) + "\u00d7" + std::to_string(window.second));
    if (auto set = environment("SV_PERF_SET")) {
        // The whole value must be a number: no blanks, no trailing text.
        if (auto seconds = parseDouble(*set); seconds && !set->empty() && set->front() != ' ') perfSet(*seconds, n);
    }
}

void AppModel::perfReport() {
    std::map<std::string, int> taken;
    taken.swap(perfCounts_);
    std::string line = "changes in 3 s:";
    std::string entries;
    for (const auto& [name, count] : taken) entries += (entries.empty() ? "" : ", ") + name + " " + std::to_string(count);
    print(line + " " + entries);
    clock_->after(kReportSeconds, this, [this] { perfReport(); });
}

void AppModel::perfSet(double seconds, int decks) {
    auto run = std::make_shared<PerfSetRun>();
    run->pool.assign(tracks().begin(), tracks().begin() + long(std::min(tracks().size(), kSetPool)));
    if (run->pool.empty()) return;
    run->seconds = seconds;
    run->decks = std::clamp(decks, 1, kDeckCount);
    run->start = clock_->now();
    if (!(seconds > 0)) {
        run->ended = true;  // no time to play: straight to the end
        perfSetStep(run);
        return;
    }
    clock_->after(kSetLoadSeconds, this, [this, run] { perfSetStep(run); });
}

// One load of the set every 90 s; the first load made once its time has passed is the last.
void AppModel::perfSetStep(std::shared_ptr<PerfSetRun> run) {
    if (!run->ended) {
        const int k = run->loads;
        const int deck = k % run->decks + 1;
        if (engine_->snapshot(deck).playing) engine_->send(EngineCommand::deckOnly(CommandKind::playPause, deck));
        const LibraryTrack track = run->pool[size_t((k + run->decks) % int(run->pool.size()))];
        load(track, deck, false, std::nullopt,
             [deck](EnginePort& engine) { engine.send(EngineCommand::deckOnly(CommandKind::playPause, deck)); });
        run->loads = k + 1;
        print("perf set: " + std::to_string(int64_t(clock_->now() - run->start)) + " s, load " + std::to_string(k + 1) +
              " on deck " + std::to_string(deck));
        if (clock_->now() - run->start < run->seconds) {
            clock_->after(kSetLoadSeconds, this, [this, run] { perfSetStep(run); });
            return;
        }
    }
    print("perf set: done, " + std::to_string(run->loads) + " loads");
    if (seams_.quit) seams_.quit();
    else QCoreApplication::quit();
}

}  // namespace sorvane
