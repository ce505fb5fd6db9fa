// Scrolling the track table over a 100,000-track collection: each iteration moves one screen
// further and paints the visible rows (every default column plus artwork, colour and comment).
// Target: under 8 ms a frame.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include <random>

#include "app/track_list/track_table.h"
#include "bench_app.h"
#include "model/browser_pane.h"
#include "model/library_controller.h"
#include "model/model_harness.h"

namespace {

using namespace sorvane;

void BM_TrackTableScroll100k(benchmark::State& state) {
    bench::ensureGuiApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a widgets application");
        return;
    }
    constexpr int kTracks = 100000;
    test::Harness h;
    AppModel& model = h.start();
    std::mt19937 rng(11);
    auto pick = [&](uint32_t n) { return int64_t(rng() % n); };
    const char* words[] = {"Love", "Night", "Deep", "Sun", "Fire", "Dream", "Heart", "Soul"};
    std::vector<LibraryTrack> tracks;
    LibraryStore store;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        LibraryTrack t;
        t.tagTitle = std::string(words[pick(8)]) + " " + words[pick(8)] + " (Original Mix)";
        t.artist = words[pick(8)];
        t.url = "/bench/music/" + std::to_string(i) + ".mp3";
        t.analysis = TrackAnalysis::make(180 + double(pick(300)), 90 + double(pick(8000)) / 100, 0.1, 0.1,
                                         MusicalKey{int(pick(12)), pick(2) == 0}, -9);
        StoredTrack s;
        s.id = "T" + std::to_string(i);
        s.path = t.url.string();
        s.inCollection = true;
        s.edit.rating = pick(6);
        if (i % 3 == 0) s.edit.color = 1 + pick(8);
        store.tracks.emplace(s.id, std::move(s));
        tracks.push_back(std::move(t));
    }
    model.library().setStore(store);
    model.setTracks(tracks);
    test::QueueExecutor builds;
    BrowserPane pane(true, BrowserPane::Seams{&h.clock, &builds});
    pane.attach(&model);
    h.clock.advance(BrowserPane::debounceSeconds);
    while (builds.runOne()) {}
    h.events();
    TrackTable table(&model, pane);
    for (const char* id : {"artwork", "color", "comment"}) table.setColumnShown(id, true);
    table.resize(1400, 800);
    table.show();
    h.events();
    QImage frame(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = table.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    int64_t frames = 0;
    for (auto _ : state) {
        int next = bar->value() + page;
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        QPainter p(&frame);
        table.viewport()->render(&p);
        p.end();
        ++frames;
    }
    state.counters["rows"] = double(pane.rows().size());
    state.counters["rowsPerFrame"] = double(table.viewport()->height()) / table.verticalHeader()->defaultSectionSize();
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_TrackTableScroll100k)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
