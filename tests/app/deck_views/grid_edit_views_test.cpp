// The grid edit panel, the phrase editor and the phrase overlay on the user's road: the main
// window's deck pad area, its buttons and strip, down to the engine and the track-edit store.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

#include "analysis/analysis_cache.h"
#include "analysis/track_edits_store.h"
#include "app/app_harness.h"
#include "app/deck_views/grid_edit_panel.h"
#include "app/deck_views/phrase_drawing.h"
#include "app/deck_views/phrase_editor.h"
#include "app/deck_views/phrase_overlay.h"
#include "app/pad_views/pads_panel.h"
#include "app/preferences/intelligent_cue_rows.h"
#include "app/shell/canvas.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"


namespace sorvane {
namespace grid_edit_views_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

TrackEdits storedEdits(const fs::path& url) { return TrackEditStore(TrackEditStore::defaultDirectory()).load(url); }

void mouse(QWidget* w, QEvent::Type type, double x) {
    QMouseEvent e(type, QPointF(x, w->height() / 2.0), w->mapToGlobal(QPointF(x, 2)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The main window with an analysed 120 BPM track on deck 1, its phrases at bars 0 and 4; the
// engine's snapshot takes every grid the deck is sent.
struct GridViews {
    GridViews() {
        LayoutCheck::setEnabledForTesting(true);
        url = shell.h.addTrack("road.wav", 20);
        TrackAnalysis a = TrackAnalysis::make(20, 120, 0.1, 0.1, std::nullopt, -12);
        a.phrases = std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt}, {4, Phrase::Kind::chorus, std::nullopt}};
        a.phraseGrid = GridState(120, 0.1, 0.1);
        a.vocalLevels = VocalLevels(std::vector<uint8_t>(400, 4));
        EXPECT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory()).store(a, url));
        shell.model().layout().setPadsShown(true);
        shell.window().resize(1600, 1000);
        shell.show();
        shell.model().load(trackAt(url), 1);
        shell.settle();
        DeckSnapshot s;
        s.loaded = true;
        s.duration = 20;
        s.position = 5;
        s.gridBPM = 120;
        s.gridFirstBeat = 0.1;
        s.gridFirstDownbeat = 0.1;
        s.loadSerial = 1;
        shell.h.engine->snapshots[1] = s;
        follow();
        for (QWidget* w : shell.window().findChildren<QWidget*>())
            if (auto* a = dynamic_cast<DeckPadArea*>(w); a && a->deck() == 1) area = a;
        if (area) {
            area->pads()->show();
            area->pads()->refresh();
            QApplication::processEvents();
        }
    }
    ~GridViews() { LayoutCheck::setEnabledForTesting(std::nullopt); }
    void follow() {
        for (auto it = shell.h.engine->sent.rbegin(); it != shell.h.engine->sent.rend(); ++it)
            if (it->kind == CommandKind::setGrid && it->p.grid.deck == 1) {
                DeckSnapshot& s = shell.h.engine->snapshots[1];
                s.gridBPM = it->p.grid.bpm;
                s.gridFirstBeat = it->p.grid.firstBeat;
                s.gridFirstDownbeat = it->p.grid.firstDownbeat;
                break;
            }
        shell.model().refresh();
        QApplication::processEvents();
    }
    // Clicks a panel button; answers the grid the engine was sent for it, if any.
    std::optional<GridState> click(const char* name) {
        const size_t before = shell.h.engine->count(CommandKind::setGrid, 1);
        area->grid()->button(QString::fromLatin1(name))->click();
        if (shell.h.engine->count(CommandKind::setGrid, 1) == before) return std::nullopt;
        follow();
        const DeckSnapshot& s = shell.h.engine->snapshots[1];
        return GridState(s.gridBPM, s.gridFirstBeat, s.gridFirstDownbeat);
    }

    ShellHarness shell;
    fs::path url;
    DeckPadArea* area = nullptr;
};

TEST(GridEditViews, TheGridPanelEditsLocksAndStores) {
    GridViews v;
    ASSERT_TRUE(v.area);
    AppModel& m = v.shell.model();
    ASSERT_TRUE(v.area->pads()->isVisibleTo(v.area));
    ASSERT_TRUE(v.area->pads()->shown());
    auto* open = v.area->pads()->shown()->button(QStringLiteral("gridEdit"));
    ASSERT_TRUE(open);
    open->click();
    QApplication::processEvents();
    ASSERT_TRUE(v.area->grid()->isVisibleTo(v.area));
    EXPECT_FALSE(v.area->pads()->isVisibleTo(v.area));
    EXPECT_EQ(v.area->grid()->width(), v.area->pads()->fixedWidth());
    EXPECT_EQ(v.area->grid()->bpmField()->text(), QStringLiteral("120.00"));
    EXPECT_FALSE(v.area->grid()->button(QStringLiteral("undo"))->isEnabled());

    const auto shifted = v.click("shiftRight");
    ASSERT_TRUE(shifted);
    EXPECT_NEAR(shifted->firstBeat, 0.101, 1e-9);
    EXPECT_TRUE(v.area->grid()->button(QStringLiteral("undo"))->isEnabled());
    EXPECT_FALSE(v.area->grid()->button(QStringLiteral("redo"))->isEnabled());
    const auto doubled = v.click("double");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->bpm, 240);
    EXPECT_EQ(v.area->grid()->bpmField()->text(), QStringLiteral("240.00"));
    EXPECT_EQ(v.click("undo"), shifted);
    EXPECT_FALSE(v.click("lock"));
    EXPECT_EQ(v.area->grid()->button(QStringLiteral("lock"))->text(), ui("gridEdit.locked.label"));
    EXPECT_FALSE(v.area->grid()->bpmField()->isEnabled());
    EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("gridLock1")), ui("gridEdit.locked.label"));

    // Locked: the next edit is refused with its notice and sends nothing.
    EXPECT_FALSE(v.click("shiftRight"));
    EXPECT_EQ(m.notice(), ui("gridEdit.locked"));

    // The file holds the final grid for the next run, and a load plays it.
    const TrackEdits stored = storedEdits(v.url);
    ASSERT_TRUE(stored.grid);
    EXPECT_EQ(stored.grid->bpm, shifted->bpm);
    EXPECT_NEAR(stored.grid->firstBeat, shifted->firstBeat, 1e-9);
    EXPECT_TRUE(stored.isLocked());
    v.shell.h.engine->sent.clear();
    m.load(trackAt(v.url), 2);
    v.shell.settle();
    ASSERT_EQ(v.shell.h.engine->count(CommandKind::setGrid, 2), 1u);
    for (const auto& c : v.shell.h.engine->sent)
        if (c.kind == CommandKind::setGrid) {
            EXPECT_NEAR(c.p.grid.firstBeat, shifted->firstBeat, 1e-9);
        }

    // The pads come back; reopening starts on the whole track.
    v.area->grid()->button(QStringLiteral("pads"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(v.area->pads()->isVisibleTo(v.area));
    EXPECT_FALSE(v.area->grid()->isVisibleTo(v.area));
    for (const char* probe : {"gridOpen1", "gridPads1", "gridShiftRight1", "gridDouble1"})
        EXPECT_TRUE(ProbeRegistry::shared().probes().count(QString::fromLatin1(probe))) << probe;
}

TEST(GridEditViews, BpmEntryAndGainReadout) {
    GridViews v;
    ASSERT_TRUE(v.area && v.area->pads()->shown());
    v.area->pads()->shown()->button(QStringLiteral("gridEdit"))->click();
    QApplication::processEvents();
    GridEditPanel* p = v.area->grid();
    struct Case {
        const char* typed;
        std::optional<double> applied;
    };
    for (const Case c : {Case{"128,5", 128.5}, Case{"abc", std::nullopt}, Case{" 126", std::nullopt},
                         Case{"126 ", std::nullopt}, Case{"124", 124.0}}) {
        const size_t before = v.shell.h.engine->count(CommandKind::setGrid, 1);
        p->bpmField()->setText(QString::fromLatin1(c.typed));
        p->submitBpm();
        EXPECT_FALSE(p->bpmField()->hasFocus());
        EXPECT_EQ(v.shell.h.engine->count(CommandKind::setGrid, 1) > before, c.applied.has_value()) << c.typed;
        if (c.applied) {
            v.follow();
            EXPECT_NEAR(v.shell.h.engine->snapshots[1].gridBPM, *c.applied, 1e-9) << c.typed;
        }
    }
    const double gain = *v.shell.model().autoGainDB(1);
    EXPECT_EQ(p->gainLabel()->text(), QString::fromStdString(formatString("%+.1f", {gain})));
    p->button(QStringLiteral("gainUp"))->click();
    EXPECT_EQ(storedEdits(v.url).autoGainDB, std::round((gain + 0.5) * 10) / 10);
    v.shell.model().setMetronome(1, 2);
    EXPECT_EQ(p->button(QStringLiteral("metronome"))->text(), ui("gridEdit.metronome") + QStringLiteral(" 2"));
}

TEST(GridEditViews, PhraseEditorDragsRenamesAndClearsAndTheOverlayFollows) {
    GridViews v;
    AppModel& m = v.shell.model();
    ASSERT_TRUE(v.area && v.area->pads()->shown());
    v.area->pads()->shown()->button(QStringLiteral("gridEdit"))->click();
    QApplication::processEvents();
    PhraseEditor* editor = v.area->grid()->phraseEditor();
    PhraseStrip* strip = editor->strip();
    const double W = strip->width();
    ASSERT_GT(W, 100);
    const GridState grid = *m.currentGrid(1);
    auto xOfBar = [&](int64_t bar) { return W * grid.barStart(bar) / 20.0; };

    // Drag the boundary at bar 4 one bar on.
    mouse(strip, QEvent::MouseButtonPress, xOfBar(4) + 1);
    ASSERT_EQ(strip->dragging(), 1u);
    mouse(strip, QEvent::MouseMove, xOfBar(5) + 1);
    mouse(strip, QEvent::MouseButtonRelease, xOfBar(5) + 1);
    ASSERT_EQ(m.phrases(1).size(), 2u);
    EXPECT_EQ(m.phrases(1)[1].startBar, 5);
    EXPECT_EQ(storedEdits(v.url).phrases->at(1).startBar, 5);

    // A click selects the phrase under it; a kind chosen names it.
    mouse(strip, QEvent::MouseButtonPress, xOfBar(6));
    mouse(strip, QEvent::MouseButtonRelease, xOfBar(6) + 1);
    EXPECT_EQ(m.gridEdit().deck(1)->selectedBar, 5);
    EXPECT_EQ(editor->selectedName(), ui("phrase.kind.chorus"));
    editor->chooseKind(int(Phrase::Kind::bridge));
    EXPECT_EQ(m.phrases(1)[1].kind, Phrase::Kind::bridge);
    EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("phraseName1")), ui("phrase.kind.bridge"));

    // The overlay on the overview draws the same blocks while switched on.
    m.gridEdit().setShowPhraseOnWaveform(true);
    PhraseOverlay* overlay = nullptr;
    for (QWidget* w : v.shell.window().findChildren<QWidget*>())
        if (auto* o = dynamic_cast<PhraseOverlay*>(w); o && o->deck() == 1 && o->isVisible() && !overlay) overlay = o;
    ASSERT_TRUE(overlay);
    auto blocks = [&](QSizeF size) {
        RecordingCanvas c;
        overlay->draw(c, size);
        return c.of(RecordingCanvas::Kind::rect);
    };
    const auto drawn = blocks(QSizeF(200, 28));
    ASSERT_GE(drawn.size(), 3u);  // two blocks and one separator
    EXPECT_EQ(drawn[0].rect.height(), 4);
    EXPECT_EQ(drawn[1].colour.rgb(), PhraseDrawing::color(Phrase::Kind::bridge).rgb());
    EXPECT_NEAR(drawn[1].rect.x(), 200 * grid.barStart(5) / 20.0, 1e-9);

    // Cleared: no phrases on the deck or the overview; the vocal strip shows when switched on.
    editor->findChildren<TintButton*>().back()->click();
    EXPECT_TRUE(m.phrases(1).empty());
    EXPECT_TRUE(blocks(QSizeF(200, 28)).empty());
    EXPECT_EQ(editor->selectedName(), ui("phrase.none"));
    m.gridEdit().setShowVocalOnWaveform(true);
    ASSERT_TRUE(m.feed().steady().decks()[0].vocal);
    EXPECT_EQ(blocks(QSizeF(200, 28)).size(), 5u);  // five colour rows, level 4 unmasked
    for (const char* probe : {"phraseStrip1", "phraseCut1", "phraseName1", "phraseClear1"})
        EXPECT_TRUE(ProbeRegistry::shared().probes().count(QString::fromLatin1(probe))) << probe;
}

TEST(GridEditViews, PhraseBlocksLabelsByWidth) {
    const GridState grid(120, 0, 0);
    const std::vector<Phrase> phrases{{0, Phrase::Kind::intro, std::nullopt},
                                      {1, Phrase::Kind::verse, std::string("Hook line here")},
                                      {3, Phrase::Kind::chorus, std::nullopt}};
    // Bars of 2 s on a 20 s track: at 200 points a bar is 20 points wide.
    RecordingCanvas c;
    PhraseDrawing::BlockStyle style;
    style.height = 24;
    style.selected = 1;
    PhraseDrawing::drawBlocks(c, QSizeF(200, 30), 20, grid, phrases, style);
    const auto texts = c.of(RecordingCanvas::Kind::text);
    // 20 points: no label; 40 points: the first character; 140 points: up to 8 characters.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, QStringLiteral("H"));
    EXPECT_EQ(texts[1].text, ui("phrase.kind.chorus").left(8));
    const auto rects = c.of(RecordingCanvas::Kind::rect);
    EXPECT_NEAR(rects[0].colour.alphaF(), 0.55, 0.01);
    EXPECT_NEAR(rects[1].colour.alphaF(), 0.9, 0.01);  // the selected block
}

TEST(GridEditViews, IntelligentCueRows) {
    ShellHarness shell;
    GridEditModel& edit = shell.model().gridEdit();
    bool allow = false;
    int asked = 0;
    IntelligentCueRows rows(edit, shell.h.defaults(), nullptr, [&] {
        ++asked;
        return allow;
    });
    rows.modeManual()->click();
    rows.repeat()->click();
    EXPECT_EQ(edit.cueSettings().repeatBars, 8);
    rows.repeatBars()->setCurrentIndex(2);
    emit rows.repeatBars()->activated(2);
    EXPECT_EQ(edit.cueSettings().repeatBars, 16);
    EXPECT_EQ(rows.lastRepeatBars(), 16);
    rows.modeAuto()->click();  // automatic clears repeating and disables it
    EXPECT_FALSE(edit.cueSettings().repeatBars);
    EXPECT_FALSE(rows.repeat()->isEnabled());
    EXPECT_FALSE(rows.repeatBars()->isEnabled());
    EXPECT_EQ(rows.repeatBars()->currentText(), QStringLiteral("16"));
    // A count changes only its own row, whatever the cue type.
    emit rows.memoryLimit()->activated(rows.memoryLimit()->findData(12));
    EXPECT_EQ(edit.cueSettings().memoryCueCount, 12);
    EXPECT_EQ(edit.cueSettings().hotCueCount, IntelligentCueSettings::djDefaults().hotCueCount);
    EXPECT_EQ(rows.hotLimit()->count(), 13);
    // Allowing overwrites asks first.
    ASSERT_TRUE(edit.cueSettings().prohibitOverwriting);
    rows.prohibit()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(edit.cueSettings().prohibitOverwriting);
    allow = true;
    rows.prohibit()->click();
    EXPECT_FALSE(edit.cueSettings().prohibitOverwriting);
    rows.prohibit()->click();  // on again needs no question
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(IntelligentCueSettings::load(shell.h.defaults()), edit.cueSettings());
}

}  // namespace
}  // namespace grid_edit_views_test
}  // namespace sorvane
