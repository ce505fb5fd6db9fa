// The scrolling waveforms of four playing decks, painted as one refresh tick paints them.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>

#include "app/shell/canvas.h"
#include "app/deck_views/scrolling_waveform.h"
#include "bench_app.h"

namespace {

using namespace sorvane;

void ensureApplication() { bench::ensureGuiApplication(); }

// A five-minute track with moving bands, a 128 BPM grid, eight hot cues (two of them loops),
// four memory cues and an active loop, playing at `position`.
DeckDisplay playingDeck(double position) {
    DeckDisplay d;
    Waveform w;
    w.pointsPerSecond = 100.227;
    const size_t n = size_t(300 * w.pointsPerSecond);
    w.low.resize(n);
    w.mid.resize(n);
    w.high.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / w.pointsPerSecond;
        const double beat = std::fmod(t * 128.0 / 60.0, 1.0);
        w.low[i] = uint8_t(255 * std::exp(-6 * beat));
        w.mid[i] = uint8_t(120 + 100 * std::sin(t * 3.1));
        w.high[i] = uint8_t(90 + 80 * std::sin(t * 17.0));
    }
    LibraryTrack track;
    track.url = "/music/bench.wav";
    TrackAnalysis a;
    a.waveform = std::move(w);
    track.analysis = a;
    d.track = track;
    d.beatMap = BeatMap::constant(128, 0.1, 0.1, 300);
    DeckSnapshot s;
    s.loaded = true;
    s.playing = true;
    s.position = position;
    s.duration = 300;
    s.cuePoint = position - 1.5;
    s.gridBPM = 128;
    s.gridFirstBeat = 0.1;
    s.gridFirstDownbeat = 0.1;
    s.beatMapID = d.beatMap->id();
    s.loopActive = true;
    s.loopStart = position - 1;
    s.loopEnd = position + 0.875;
    for (int i = 0; i < 8; ++i) s.hotCues[size_t(i)] = position - 3 + i * 0.9;
    s.hotLoopEnds[2] = s.hotCues[2] + 1.875;
    s.hotLoopEnds[5] = s.hotCues[5] + 0.9;
    s.memoryCues = {position - 3.5, position - 0.5, position + 2, position + 3.5};
    s.memoryLoopEnds = {position - 2, 0, 0, 0};
    d.snapshot = s;
    return d;
}

void BM_PaintFourScrollingWaveforms(benchmark::State& state) {
    ensureApplication();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(14, 14, 17));
    const double width = 1880, height = 70;
    std::vector<DeckDisplay> decks;
    for (int d = 0; d < 4; ++d) decks.push_back(playingDeck(40.0 + 35.0 * d));
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (auto& d : decks) d.snapshot->position += 1.0 / 30.0;  // one tick of playing
        const auto t0 = std::chrono::steady_clock::now();
        QPainter p(&frame);
        for (int d = 0; d < 4; ++d) {
            // Where the four-deck layout puts the strips under the global bar.
            p.save();
            p.translate(34, 90 + d * 72);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, width, height), 5, 5);
            p.setClipPath(clip);
            p.fillRect(QRectF(0, 0, width, height), QColor::fromRgbF(0, 0, 0, 0.45f));
            PainterCanvas canvas(p);
            ScrollingWaveform::draw(canvas, QSizeF(width, height), decks[size_t(d)], d + 1, 8.0,
                                    AppModel::WaveformColor::threeBand, std::nullopt, 16, false);
            p.restore();
        }
        p.end();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The refresh tick comes every 33 ms: the share of it one frame of four strips takes.
    if (frames > 0) state.counters["tick%"] = 100.0 * seconds / double(frames) / 0.033;
}
BENCHMARK(BM_PaintFourScrollingWaveforms)->Unit(benchmark::kMillisecond);

}  // namespace
