// Scrolling the track table over a 100,000-track collection: each iteration moves one screen
// further and paints the visible rows (every default column plus artwork, colour and comment).
// Target: under 8 ms a frame.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "app/track_list/track_table.h"
#include "bench_app.h"
#include "bench_big_library.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"

namespace {

using namespace sorvane;

void BM_TrackTableScroll100k(benchmark::State& state) {
    bench::ensureGuiApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("needs a widgets application");
        return;
    }
    test::Harness h;
    AppModel& model = h.start();
    auto [tracks, store] = bench::bigLibrary(100000);
    model.library().setStore(std::move(store));
    model.setTracks(std::move(tracks));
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
