#pragma once
// Stand-ins for the model's seams: a clock moved by hand, executors run by hand on the test
// thread, an engine that records what it is sent and can be given snapshots, and a temporary
// home so the stores and settings never touch the real ones.
#include <QCoreApplication>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "audio/engine/mix_engine.h"
#include "model/app/app_model.h"
#include "platform/defaults.h"
#include "platform/midi_backend.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "support/synth.h"

namespace sorvane::test {

class ManualClock : public ModelClock {
public:
    double now() const override { return now_; }
    double wallSince2001() const override { return 800000000 + now_; }
    void after(double seconds, QObject* context, std::function<void()> work) override {
        timers_.push_back({now_ + seconds, QPointer<QObject>(context), std::move(work)});
    }
    void advance(double seconds) {
        now_ += seconds;
        for (size_t i = 0; i < timers_.size();) {
            if (timers_[i].due <= now_) {
                auto t = std::move(timers_[i]);
                timers_.erase(timers_.begin() + long(i));
                if (t.context) t.work();
                i = 0;
            } else {
                ++i;
            }
        }
    }

private:
    struct Timer {
        double due;
        QPointer<QObject> context;
        std::function<void()> work;
    };
    double now_ = 1000;
    std::vector<Timer> timers_;
};

class QueueExecutor : public Executor {
public:
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    void postWithPriority(std::function<void()> task, int priority) override {
        priorities.push_back(priority);
        post(std::move(task));
    }
    bool runOne() {
        if (tasks_.empty()) return false;
        auto t = std::move(tasks_.front());
        tasks_.pop_front();
        t();
        return true;
    }
    bool runNewest() {
        if (tasks_.empty()) return false;
        auto t = std::move(tasks_.back());
        tasks_.pop_back();
        t();
        return true;
    }
    size_t pending() const { return tasks_.size(); }
    std::vector<int> priorities;  // of the work posted with one, in order

private:
    std::deque<std::function<void()>> tasks_;
};

// The real engine underneath (so outputs can render it), with every command and load recorded.
class RecordingEngine : public MixEnginePort {
public:
    // With `performanceEffects` the engine plays the smart colour, pad, slide and merge effects too.
    explicit RecordingEngine(double rate, bool performanceEffects = false)
        : MixEnginePort(std::make_shared<MixEngine>(rate, 4, EngineTuning(), performanceEffects)) {}
    struct Load {
        int deck;
        std::filesystem::path url;
    };
    bool send(const EngineCommand& c) override {
        sent.push_back(c);
        return MixEnginePort::send(c);
    }
    bool load(const Ref<TrackBuffer>& track, int deck) override {
        loads.push_back({deck, track->url()});
        return MixEnginePort::load(track, deck);
    }
    bool unload(int deck) override {
        unloads.push_back(deck);
        return MixEnginePort::unload(deck);
    }
    bool setBeatMap(const Ref<BeatMap>& map, int deck) override {
        beatMaps.push_back(deck);
        return MixEnginePort::setBeatMap(map, deck);
    }
    DeckSnapshot snapshot(int deck) const override {
        auto it = snapshots.find(deck);
        return it != snapshots.end() ? it->second : MixEnginePort::snapshot(deck);
    }
    FxState fxState(int unit) const override {
        auto it = fx.find(unit);
        return it != fx.end() ? it->second : MixEnginePort::fxState(unit);
    }
    SlideFxState slideFxState(int unit) const override {
        auto it = slide.find(unit);
        return it != slide.end() ? it->second : MixEnginePort::slideFxState(unit);
    }
    SamplerState samplerState() const override { return sampler ? *sampler : MixEnginePort::samplerState(); }
    std::vector<CommandKind> kinds(int deck) const {
        std::vector<CommandKind> out;
        for (const auto& c : sent)
            if (c.deck() == deck) out.push_back(c.kind);
        return out;
    }
    size_t count(CommandKind kind, int deck) const {
        size_t n = 0;
        for (const auto& c : sent)
            if (c.kind == kind && c.deck() == deck) ++n;
        return n;
    }

    std::vector<EngineCommand> sent;
    std::vector<Load> loads;
    std::vector<int> unloads, beatMaps;
    std::map<int, DeckSnapshot> snapshots;
    std::map<int, FxState> fx;
    std::map<int, SlideFxState> slide;
    std::optional<SamplerState> sampler;  // none: the real sampler's
};

// A model over the stand-ins in a temporary home. The library folder holds generated tracks.
class Harness {
public:
    Harness() {
        paths::setHomeForTesting(home.path());
        std::filesystem::create_directories(musicFolder());
        defaults().set("libraryFolder", musicFolder().string());
    }
    ~Harness() {
        model.reset();
        paths::setHomeForTesting({});
    }
    Defaults& defaults() { return Defaults::standard(); }
    std::filesystem::path musicFolder() const { return home.path() / "Music"; }

    // A click track at a tempo, written as WAV into the library folder.
    std::filesystem::path addTrack(const std::string& name, double seconds = 8, double bpm = 120) {
        ClickOptions o;
        o.bpm = bpm;
        o.seconds = seconds;
        o.firstBeat = 0.1;
        o.accentEvery = 4;
        const auto path = musicFolder() / name;
        writeWav(path, toStereo(clickTrack(o), 44100));
        return path;
    }

    AppModel& start(bool realBackend = false) {
        AppModel::Seams s;
        s.backend = &backend;
        s.nullBackend = &null;
        s.clock = &clock;
        s.loadPool = &loads;
        s.analysisPool = &analyses;
        s.startTimers = false;
        s.modeState = &modes;
        s.exportScreen = &exportScreen;
        s.cratelineVocal = cratelineVocal;
        s.midi = &midi;
        s.probePool = &probes;
        s.profileDirectory = home.path() / "Mappings";
        s.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional(it->second);
        };
        s.print = [this](const std::string& line) { printed.push_back(line); };
        s.quit = [this] { ++quits; };
        s.prompter = &prompter;
        s.readTrack = readTrack;
        s.activeProcessors = activeProcessors;
        if (!realBackend) {
            s.makeEngine = [this](double rate, const EngineTuning&) {
                auto e = std::make_shared<RecordingEngine>(rate);
                engine = e.get();
                return e;
            };
        }
        s.decode = [this](const std::filesystem::path& url, double rate) {
            ++decodes[url];
            if (failing.count(url)) {
                TrackLoadError e;
                e.kind = TrackLoadError::Kind::empty;
                e.url = url;
                return Result<Ref<TrackBuffer>, TrackLoadError>(fail(e));
            }
            auto from = decodeFrom.find(url);
            return TrackBuffer::load(from == decodeFrom.end() ? url : from->second, rate);
        };
        model = std::make_unique<AppModel>(s);
        return *model;
    }
    void restart(bool realBackend = false) {
        model.reset();
        start(realBackend);
    }

    // Runs background work and queued main-thread calls until nothing is left.
    void drain() {
        for (int idle = 0; idle < 3;) {
            bool worked = false;
            while (loads.runOne() || analyses.runOne() || probes.runOne()) worked = true;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (loads.pending() || analyses.pending() || probes.pending()) worked = true;
            idle = worked ? 0 : idle + 1;
        }
    }
    void events() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TempDir home;
    TestAudioBackend backend;
    NullAudioBackend null{NullAudioBackend::Clock::manual};
    ManualClock clock;
    AppModeState modes;
    ExportScreenState exportScreen;
    std::function<std::optional<VocalLevels>(const std::filesystem::path&, double, double)> cratelineVocal;
    // Files decoded from another file's audio (a file the decoder could not read otherwise).
    std::map<std::filesystem::path, std::filesystem::path> decodeFrom;
    QueueExecutor loads, analyses, probes;
    MemoryMidiBackend midi;
    ScriptedPrompter prompter;
    std::map<std::string, std::string> environment;
    std::vector<std::string> printed;
    int quits = 0;
    RecordingEngine* engine = nullptr;
    std::map<std::filesystem::path, int> decodes;
    std::set<std::filesystem::path> failing;
    std::function<TrackReaders::All(const std::filesystem::path&)> readTrack;  // none: the files
    std::function<int()> activeProcessors;  // none: the affinity mask
    std::unique_ptr<AppModel> model;
};

inline LibraryTrack trackAt(const std::filesystem::path& url) {
    LibraryTrack t;
    t.url = url;
    return t;
}

}  // namespace sorvane::test
