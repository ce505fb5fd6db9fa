// The track table's preview cells: the play/stop button and the small waveform of the preview
// column, and the quick-preview button over a hovered artwork, driven by mouse events offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QStyleFactory>

#include "app/shell/theme.h"
#include "app/track_list/preview_cell.h"
#include "app/track_list/track_table.h"
#include "model/browser/browser_pane.h"
#include "model/browser/browser_preview.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"
#include "app/own_application.h"
#include "model/browser/track_table.h"
#include "platform/strings.h"

namespace sorvane {
namespace preview_cells_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

using App = OwnApplication;

Waveform ramp(size_t n) {
    Waveform w;
    w.pointsPerSecond = 100;
    for (size_t i = 0; i < n; ++i) {
        w.low.push_back(uint8_t(i * 255 / n));
        w.mid.push_back(0);
        w.high.push_back(0);
    }
    return w;
}

// A main list of three analysed two-second tracks, wide enough to show every default column.
struct PreviewFixture {
    App app;
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPane> pane;
    std::unique_ptr<TrackTable> table;
    std::vector<fs::path> files;

    PreviewFixture() {
        model = &h.start();
        h.drain();
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        for (int i = 0; i < 3; ++i) {
            files.push_back(h.addTrack("track" + std::to_string(i) + ".wav", 2));
            StoredTrack s;
            s.id = "t" + std::to_string(i);
            s.path = files.back().string();
            s.inCollection = true;
            store.tracks[s.id] = s;
            LibraryTrack t = trackAt(files.back());
            t.tagTitle = "Track " + std::to_string(i);
            t.analysis = TrackAnalysis::make(2.0, 120, 0.1, 0.1, std::nullopt, -10);
            t.analysis->waveform = ramp(200);
            tracks.push_back(t);
        }
        model->library().setStore(store);
        model->setTracks(tracks);
        pane = std::make_unique<BrowserPane>(true, BrowserPane::Seams{&h.clock, &builds});
        pane->attach(model);
        table = std::make_unique<TrackTable>(model, *pane);
        table->resize(2200, 200);
        table->show();
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    BrowserPreview& preview() { return model->browserPreview(); }
    int column(std::string_view id) const {
        for (size_t i = 0; i < TrackColumns::count; ++i)
            if (TrackColumns::all()[i].id == id) return int(i);
        return -1;
    }
    QRect cell(int row, std::string_view id) const { return table->visualRect(table->model()->index(row, column(id))); }
    void send(QEvent::Type type, const QPoint& at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &e);
    }
    void click(const QPoint& at) {
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
        h.events();
    }
    void hover(const QPoint& at) {
        send(QEvent::MouseMove, at);
        h.events();
    }
    void leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(table->viewport(), &e);
    }
    QString tip(int row, std::string_view id) const {
        return table->model()->index(row, column(id)).data(Qt::ToolTipRole).toString();
    }
    QColor pixel(const QPoint& at) {
        table->viewport()->repaint();
        return table->viewport()->grab().toImage().pixelColor(at);
    }
};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

TEST(PreviewColumn, TheButtonStartsAndStopsAndSwitchesTracks) {
    PreviewFixture f;
    const QRect c0 = f.cell(0, "preview"), c1 = f.cell(1, "preview");
    ASSERT_TRUE(c0.isValid());
    const QPoint button0 = PreviewCell::buttonRect(c0.adjusted(4, 0, -4, 0)).center();
    EXPECT_EQ(f.tip(0, "preview"), QString::fromStdString(L("preview.play")));

    f.click(button0);
    EXPECT_EQ(f.preview().url(), f.files[0]);
    EXPECT_EQ(f.tip(0, "preview"), QString::fromStdString(L("preview.stop")));
    EXPECT_EQ(f.tip(1, "preview"), QString::fromStdString(L("preview.play")));
    // The playing cell shows the stop symbol in the loop colour.
    EXPECT_TRUE(near(f.pixel(button0), Theme::loop())) << f.pixel(button0).name().toStdString();

    // Another row's button switches to that track from its start.
    f.click(PreviewCell::buttonRect(c1.adjusted(4, 0, -4, 0)).center());
    EXPECT_EQ(f.preview().url(), f.files[1]);
    EXPECT_EQ(f.preview().position(), 0);
    f.click(PreviewCell::buttonRect(c1.adjusted(4, 0, -4, 0)).center());
    EXPECT_FALSE(f.preview().url());
    EXPECT_FALSE(near(f.pixel(button0), Theme::loop()));
    // No deck was loaded by the presses.
    f.h.drain();
    EXPECT_TRUE(f.h.engine->loads.empty());
}

TEST(PreviewColumn, AWaveformClickStartsWhereItLandsAndPastTheEndStops) {
    PreviewFixture f;
    const QRect wave = PreviewCell::waveRect(f.cell(2, "preview").adjusted(4, 0, -4, 0));
    ASSERT_GT(wave.width(), 100);
    const int x = wave.width() / 4;
    f.click(QPoint(wave.left() + x, wave.center().y()));
    EXPECT_EQ(f.preview().url(), f.files[2]);
    EXPECT_NEAR(f.preview().position(), 2.0 * x / wave.width(), 1e-9);
    // The last point is the end of the track: a click there stops.
    f.click(QPoint(wave.right() + 1, wave.center().y()));
    EXPECT_FALSE(f.preview().url());
}

TEST(ArtworkQuickPreview, HoverShowsTheButtonAClickStartsAndLeavingStops) {
    PreviewFixture f;
    const QRect art = f.cell(0, "artwork");
    ASSERT_TRUE(art.isValid());
    const QRect box = TrackCellDelegate::artworkBox(art);
    const QColor bare = f.pixel(box.center());
    f.hover(box.center());
    EXPECT_TRUE(near(f.pixel(box.center()), Qt::white)) << f.pixel(box.center()).name().toStdString();
    EXPECT_EQ(f.tip(0, "artwork"), QString::fromStdString(L("r21bo.quickPreview.play")));

    f.click(box.center());
    EXPECT_EQ(f.preview().url(), f.files[0]);
    EXPECT_TRUE(f.preview().startedFromArtwork());
    EXPECT_EQ(f.tip(0, "artwork"), QString::fromStdString(L("r21bo.quickPreview.skip")));
    // Skip ahead: 30 s is past the end of a two-second track, so the click stops.
    f.click(box.center());
    EXPECT_FALSE(f.preview().url());

    f.click(box.center());
    ASSERT_EQ(f.preview().url(), f.files[0]);
    // The pointer moves on to the title: the preview the artwork started ends.
    f.hover(f.cell(0, "title").center());
    EXPECT_FALSE(f.preview().url());
    EXPECT_TRUE(near(f.pixel(box.center()), bare));
}

TEST(ArtworkQuickPreview, LeavingKeepsAPreviewStartedFromThePlayButton) {
    PreviewFixture f;
    f.click(PreviewCell::buttonRect(f.cell(1, "preview").adjusted(4, 0, -4, 0)).center());
    ASSERT_EQ(f.preview().url(), f.files[1]);
    const QPoint art = TrackCellDelegate::artworkBox(f.cell(0, "artwork")).center();
    f.hover(art);
    f.leave();
    EXPECT_EQ(f.preview().url(), f.files[1]);
    // From one artwork to the next leaves the first.
    f.hover(art);
    f.click(art);
    ASSERT_EQ(f.preview().url(), f.files[0]);
    f.hover(TrackCellDelegate::artworkBox(f.cell(1, "artwork")).center());
    EXPECT_FALSE(f.preview().url());
}

TEST(PreviewCellGeometry, BarsShareThePointsAndRiseWithTheLoudestBand) {
    Waveform w;
    w.low = {10, 20, 255, 0, 0, 51};
    w.mid = {0, 0, 0, 102, 0, 0};
    w.high = {0, 0, 0, 0, 0, 0};
    // Four points wide: two bars over points 0-2 and 3-5.
    auto bars = PreviewCell::bars(w, 4, 10);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0], QRectF(0, 0, 1.4, 10));
    EXPECT_EQ(bars[1], QRectF(2, 3, 1.4, 4));
    // Narrower than four points: one bar over all points; a silent strip keeps 1-point bars.
    EXPECT_EQ(PreviewCell::bars(w, 3, 10).size(), 1u);
    Waveform quiet;
    quiet.low = quiet.mid = quiet.high = std::vector<uint8_t>(50, 0);
    for (const auto& b : PreviewCell::bars(quiet, 20, 14)) EXPECT_EQ(b.height(), 1);
    // More bars than points: each bar still covers one point.
    EXPECT_EQ(PreviewCell::bars(w, 40, 10).size(), 20u);
    EXPECT_TRUE(PreviewCell::bars(Waveform{}, 40, 10).empty());
    // The play head, clamped to the strip.
    EXPECT_EQ(PreviewCell::playhead(1, 4, 100), 24.5);
    EXPECT_EQ(PreviewCell::playhead(9, 4, 100), 99.5);
    EXPECT_FALSE(PreviewCell::playhead(1, 0, 100));
}

}  // namespace
}  // namespace preview_cells_test
}  // namespace sorvane
