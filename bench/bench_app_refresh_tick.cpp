// The main window's refresh tick as the running application takes it: the model reads the engine,
// the window's views read the model, and whatever they asked to repaint is painted, all on the
// main thread. The real application (real engine on the null device) runs on a temporary profile
// with two generated tracks loaded on decks 1 and 2 of the two-deck layout.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/shell/app_shell.h"
#include "app/shell/fonts.h"
#include "app/shell/main_window.h"
#include "audio/engine/engine_command.h"
#include "bench_app.h"
#include "model/app/app_model.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

bool tickWaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Counts the widgets painted, by class (SV_BENCH_PAINTS=1 prints the classes after each benchmark).
class PaintCounter : public QObject {
public:
    int64_t paints = 0;
    std::map<std::string, int64_t> byClass;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (std::getenv("SV_BENCH_PAINTS")) ++byClass[typeid(*watched).name()];
        }
        return false;
    }
};

// One application for both benchmarks: building it and analysing the tracks takes seconds.
struct TickApp {
    QTemporaryDir profile;
    std::unique_ptr<AppShell> shell;
    bool ready = false;

    TickApp() {
        const std::string home = profile.path().toStdString();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("QT_SCALE_FACTOR", "1", 1);
        for (const char* v : {"SORVANE_LIBRARY_STORE", "SORVANE_ANALYSIS_CACHE", "SORVANE_CUE_STORE",
                              "SORVANE_TRACK_EDITS", "SV_LAYOUT_CHECK", "SV_LAYOUT_ONLY", "SV_PERF_DEMO", "XDG_MUSIC_DIR"})
            unsetenv(v);
        const auto music = std::filesystem::path(home) / "Music";
        std::filesystem::create_directories(music);
        const double rate = 44100;
        for (int i = 0; i < 2; ++i) {
            test::ClickOptions click;
            click.bpm = 124 + 4 * i;
            click.seconds = 150;
            click.rate = rate;
            std::vector<float> audio = test::clickTrack(click);
            test::mixInto(audio, test::progression(3 * i, i == 0, click.seconds, rate), 0.6);
            test::writeWav(music / ("Tick Track " + std::to_string(i + 1) + ".wav"), test::toStereo(audio, rate));
        }
        bench::ensureGuiApplication();
        loadBundledFonts();
        shell = std::make_unique<AppShell>(AppShell::Options{});
        MainWindow& window = shell->window();
        window.resize(1360, 780);
        window.show();
        AppModel& model = shell->model();
        if (!tickWaitFor([&] { return model.tracks().size() >= 2; }, 30000)) return;
        for (int d = 1; d <= 2; ++d) model.load(model.tracks()[size_t(d - 1)], d);
        ready = tickWaitFor(
            [&] {
                for (int d = 1; d <= 2; ++d) {
                    const DeckDisplay& deck = model.feed().decks()[size_t(d - 1)];
                    if (!deck.snapshot || !deck.snapshot->loaded || !deck.track || !deck.track->analysis) return false;
                }
                return true;
            },
            120000);
        for (int d = 1; d <= 2; ++d) model.engine().send(EngineCommand::deckDouble(CommandKind::seek, d, 30.0 + 7 * d));
        // The window's own tick and the model's timers stay: the benchmark's ticks come on top,
        // as the application's would.
        tickWaitFor([] { return false; }, 1500);
    }

    void setPlaying(bool playing) {
        AppModel& model = shell->model();
        for (int d = 1; d <= 2; ++d)
            if (model.engine().snapshot(d).playing != playing)
                model.engine().send(EngineCommand::deckOnly(CommandKind::playPause, d));
        tickWaitFor([&] { return model.engine().snapshot(1).playing == playing && model.engine().snapshot(2).playing == playing; },
                    5000);
        tickWaitFor([] { return false; }, 500);
    }

    // One tick: the model's refresh, the window's, then the paint they asked for.
    void tick() {
        shell->model().refresh();
        shell->window().refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents();
    }
};

TickApp& tickApp() {
    static TickApp* app = new TickApp;  // left to the process's end, as the application's own
    return *app;
}

void runTicks(benchmark::State& state, bool playing) {
    TickApp& app = tickApp();
    if (!app.ready) {
        state.SkipWithError("the decks did not load");
        return;
    }
    app.setPlaying(playing);
    PaintCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    double seconds = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        if (playing) {
            // The decks move on between ticks as they would in 33 ms.
            state.PauseTiming();
            QThread::msleep(33);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        app.tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++ticks;
    }
    // The refresh tick comes every 33 ms: the share of a core the ticks take.
    QCoreApplication::instance()->removeEventFilter(&counter);
    if (ticks > 0) {
        state.counters["core%"] = 100.0 * seconds / double(ticks) / 0.0333;
        state.counters["paints/tick"] = double(counter.paints) / double(ticks);
    }
    for (const auto& [name, n] : counter.byClass)
        std::fprintf(stderr, "  %-60s %.1f/tick\n", name.c_str(), double(n) / double(std::max<int64_t>(ticks, 1)));
    app.setPlaying(false);
}

void BM_IdleTickTwoPausedDecks(benchmark::State& state) { runTicks(state, false); }
BENCHMARK(BM_IdleTickTwoPausedDecks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PaintTickTwoPlayingDecks(benchmark::State& state) { runTicks(state, true); }
BENCHMARK(BM_PaintTickTwoPlayingDecks)->Unit(benchmark::kMillisecond)->Iterations(90);

}  // namespace
