#include <gtest/gtest.h>

#include <QMouseEvent>

#include <fstream>

#include "app/shell/app_updater.h"
#include "app/shell/battery.h"
#include "app/deck_views/compact_deck.h"
#include "app/deck_views/deck_controls_row.h"
#include "app/shell/global_bar.h"
#include "app/shell/probes.h"
#include "app/shell/shell_controls.h"
#include "app/shell/theme.h"
#include "app/app_harness.h"
#include "platform/power_supply.h"

namespace shell_controls_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

// A power supply folder as the kernel lays it out: one folder per supply, one value per file.
void supply(const std::filesystem::path& root, const std::string& name,
            std::initializer_list<std::pair<const char*, std::string>> values) {
    std::filesystem::create_directories(root / name);
    for (const auto& [file, value] : values) std::ofstream(root / name / file) << value << "\n";
}

TEST(Battery, ReadsTheInternalBatteryOnlyWhileItPowersTheComputer) {
    {
        TempDir root;
        supply(root.path(), "AC", {{"type", "Mains"}, {"online", "1"}});
        supply(root.path(), "BAT0", {{"type", "Battery"}, {"energy_now", "5000"}, {"energy_full", "5000"}});
        EXPECT_EQ(power::batteryPercent(root.path()), std::nullopt);  // on mains
    }
    {
        TempDir root;
        supply(root.path(), "AC", {{"type", "Mains"}, {"online", "0"}});
        // A UPS-like peripheral listed first is skipped.
        supply(root.path(), "A-ups", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}});
        supply(root.path(), "BAT0", {{"type", "Battery"}, {"energy_now", "4321"}, {"energy_full", "5000"}});
        EXPECT_EQ(power::batteryPercent(root.path()), 86);
    }
    {
        TempDir root;  // no mains supply: the battery's status decides
        supply(root.path(), "BAT1", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "50"}});
        EXPECT_EQ(power::batteryPercent(root.path()), std::nullopt);
        supply(root.path(), "BAT1", {{"status", "Discharging"}});
        EXPECT_EQ(power::batteryPercent(root.path()), 50);
    }
    {
        TempDir root;  // unreadable capacities: no reading; over-full clamps
        supply(root.path(), "AC", {{"type", "Mains"}, {"online", "0"}});
        supply(root.path(), "BAT0", {{"type", "Battery"}, {"charge_now", "12x"}, {"charge_full", "0"}});
        EXPECT_EQ(power::batteryPercent(root.path()), std::nullopt);
        supply(root.path(), "BAT0", {{"charge_now", "6000"}, {"charge_full", "5000"}});
        EXPECT_EQ(power::batteryPercent(root.path()), 100);
    }
    EXPECT_EQ(power::batteryPercent("/nonexistent/power"), std::nullopt);
}

TEST(Battery, IndicatorSymbolsColoursAndQuietRefreshes) {
    application();
    struct Case {
        int percent;
        Glyph glyph;
        QColor colour;
    } cases[] = {{12, Glyph::battery0, Theme::cue()},   {10, Glyph::battery0, Theme::red()},
                 {21, Glyph::battery25, Theme::muted()}, {86, Glyph::battery75, Theme::muted()},
                 {88, Glyph::battery100, Theme::muted()}, {62, Glyph::battery50, Theme::muted()}};
    for (const Case& c : cases) {
        EXPECT_EQ(batteryGlyph(c.percent), c.glyph) << c.percent;
        EXPECT_EQ(batteryColour(c.percent), c.colour) << c.percent;
    }

    TempDir root;
    supply(root.path(), "AC", {{"type", "Mains"}, {"online", "0"}});
    supply(root.path(), "BAT0", {{"type", "Battery"}, {"capacity", "12"}});
    BatteryMonitor monitor(root.path(), 0);
    ASSERT_TRUE(monitor.reading());
    BatteryIndicator indicator(monitor);
    EXPECT_FALSE(indicator.isHidden());
    EXPECT_EQ(indicator.text().toStdString(), "12%");
    int published = 0;
    QObject::connect(&monitor, &BatteryMonitor::readingChanged, [&] { ++published; });
    monitor.refresh();
    EXPECT_EQ(published, 0);  // same reading: nothing published
    supply(root.path(), "AC", {{"online", "1"}});
    monitor.refresh();
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(indicator.isHidden());
    // Outside the self-check a shown reading is ignored.
    monitor.show(BatteryReading{55});
    EXPECT_FALSE(monitor.reading());
}

TEST(MasterMeterSegments, LightByDecibels) {
    auto lit = [](float level) {
        std::string s;
        for (int i = 0; i < 16; ++i) s += MasterMeter::lit(i, level) ? '#' : '.';
        return s;
    };
    EXPECT_EQ(lit(0), "................");
    EXPECT_EQ(lit(0.00398f), "................");
    EXPECT_EQ(lit(1.0f), "################");
    EXPECT_EQ(lit(0.5f), "##############..");
    EXPECT_EQ(lit(0.1f), "##########......");
    EXPECT_EQ(lit(0.01f), "###.............");
    EXPECT_EQ(lit(std::nanf("")), "................");
    EXPECT_EQ(MasterMeter::segmentColour(15, true), Theme::red());
    EXPECT_EQ(MasterMeter::segmentColour(12, true), Theme::cue());
    EXPECT_EQ(MasterMeter::segmentColour(10, true), Theme::loop());
    EXPECT_EQ(MasterMeter::segmentColour(3, false), Theme::faint());
}

TEST(DeckDrops, OnlyAnotherDecksTextDoubles) {
    struct Case {
        const char* text;
        int target;
        std::optional<int> want;
    } cases[] = {{"sorvane.deck:2", 1, 2}, {"sorvane.deck:2", 2, std::nullopt}, {"sorvane.deck:x", 1, std::nullopt},
                 {"sorvane.deck:", 1, std::nullopt}, {"sorvane.deck:-1", 1, std::nullopt},
                 {"file:///a.wav", 1, std::nullopt}, {"sorvane.deck:99999999999", 1, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(droppedDeck(QString::fromLatin1(c.text), c.target), c.want) << c.text;
    EXPECT_EQ(deckDragText(3).toStdString(), "sorvane.deck:3");
}

TEST(DeckControls, LitStatesFollowTheSteadyFeedAndClicksOnlySend) {
    ShellHarness s;
    s.show();
    DeckControlsRow row(s.model(), 3);
    // No snapshot: all dark but QUANTIZE.
    EXPECT_FALSE(row.cue()->isOn());
    EXPECT_FALSE(row.play()->isOn());
    EXPECT_TRUE(row.quantize()->isOn());
    EXPECT_FALSE(row.keyResetShown());
    EXPECT_EQ(row.percentText().toStdString(), "+0.00%");
    const size_t before = s.h.engine->count(CommandKind::setQuantize, 3);
    row.quantize()->click();
    ASSERT_EQ(s.h.engine->count(CommandKind::setQuantize, 3), before + 1);
    EXPECT_FALSE(s.h.engine->sent.back().p.deckBool.on);  // the opposite of what shows
    EXPECT_TRUE(row.quantize()->isOn());                   // lights only once the engine says so

    DeckSnapshot at;
    at.loaded = at.atCue = true;
    at.tempoRange = 0.16;
    at.keyShift = 2;
    at.loopActive = true;
    s.h.engine->snapshots[3] = at;
    s.model().refresh();
    s.model().setTempo(3, 0.5);
    row.refresh();
    EXPECT_TRUE(row.cue()->isOn());
    EXPECT_TRUE(row.keyResetShown());
    EXPECT_TRUE(row.keyButton()->isOn());
    EXPECT_EQ(row.percentText().toStdString(), "+8.00%");
    row.keyButton()->click();
    EXPECT_EQ(s.h.engine->sent.back().kind, CommandKind::keyReset);
    row.loop4()->click();
    EXPECT_EQ(s.h.engine->sent.back().kind, CommandKind::exitLoop);

    at.playing = true;
    at.keyShift = 0;
    at.loopActive = false;
    s.h.engine->snapshots[3] = at;
    s.model().refresh();
    row.refresh();
    EXPECT_FALSE(row.cue()->isOn());
    EXPECT_TRUE(row.play()->isOn());
    EXPECT_EQ(row.play()->toolTip().toStdString(), L("deck.pause"));
    EXPECT_FALSE(row.keyResetShown());
    row.loop4()->click();
    EXPECT_EQ(s.h.engine->sent.back().kind, CommandKind::beatLoop);
    EXPECT_DOUBLE_EQ(s.h.engine->sent.back().p.deckDouble.value, 4);

    // The slider's ends send -1 and +1; a double-click centres it and sends 0.
    emit row.tempo()->sliderMoved(0);
    EXPECT_DOUBLE_EQ(s.model().tempo(3), -1);
    emit row.tempo()->sliderMoved(1000);
    EXPECT_DOUBLE_EQ(s.model().tempo(3), 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(row.tempo(), &dbl);
    EXPECT_DOUBLE_EQ(s.model().tempo(3), 0);

    // A narrow column drops the slider first, then the extra buttons.
    using Form = DeckControlsRow::Form;
    EXPECT_EQ(DeckControlsRow::formFor(400, 300, 240), Form::full);
    EXPECT_EQ(DeckControlsRow::formFor(260, 300, 240), Form::noFader);
    EXPECT_EQ(DeckControlsRow::formFor(200, 300, 240), Form::transport);
    row.resize(row.minimumSizeHint().width(), 20);
    row.refresh();
    EXPECT_EQ(row.form(), Form::transport);
    EXPECT_TRUE(row.quantize()->isHidden());
}

TEST(CompactDeckView, EmptyDeckAndProbes) {
    LayoutCheck::setEnabledForTesting(true);
    ProbeRegistry::shared().clear();
    ShellHarness s;
    s.show();
    QWidget host;  // a parent without a layout lets the test give the deck any width
    host.resize(600, 200);
    auto& deck = *new CompactDeck(s.model(), 2, true, &host);
    host.show();
    EXPECT_EQ(deck.title().toStdString(), L("deck.empty"));
    EXPECT_EQ(deck.artist().toStdString(), " ");
    EXPECT_TRUE(deck.bpmText().isEmpty());
    EXPECT_TRUE(deck.keyText().isEmpty());
    EXPECT_EQ(deck.clockText().toStdString(), "00:00.0");  // elapsed time by default
    // The pads show only when both fit side by side.
    deck.resize(300, 100);
    QApplication::processEvents();
    EXPECT_FALSE(deck.padsVisible());
    deck.resize(500, 100);
    QApplication::processEvents();
    EXPECT_TRUE(deck.padsVisible());
    s.model().layout().setPadsShown(false);
    deck.refresh();
    EXPECT_FALSE(deck.padsVisible());

    EXPECT_EQ(ProbeRegistry::shared().text("title2"), QString::fromStdString(L("deck.empty")));
    EXPECT_TRUE(ProbeRegistry::shared().text("deck2").has_value());
    LayoutCheck::setEnabledForTesting(false);
    ProbeRegistry::shared().clear();
    CompactDeck quiet(s.model(), 1, false);
    EXPECT_FALSE(ProbeRegistry::shared().text("title1").has_value());
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(GlobalBarView, ChipsNoticeAndFxButton) {
    ShellHarness s;
    s.show();
    GlobalBar& bar = *s.window().content()->globalBar();
    // Without a grid status only two chips show; the audio chip's help is its text.
    EXPECT_TRUE(bar.chips()->chip(2)->isHidden());
    EXPECT_EQ(bar.chips()->chip(1)->toolTip(), s.model().audioStatus());
    // A shown widget gets its resize event at once; checked before the bar's layout lays it out again.
    // Showing the chips' texts again lays the bar out at once, though: the bar needs room for the
    // full chips beside the feature buttons (a 1360 window makes them compact).
    s.window().resize(1920, 1200);
    QCoreApplication::processEvents();
    bar.chips()->resize(bar.chips()->minimumSizeHint());
    EXPECT_TRUE(bar.chips()->compact());
    bar.chips()->resize(bar.chips()->sizeHint());
    EXPECT_FALSE(bar.chips()->compact());

    const bool fx = s.model().fxPanelShown();
    bar.fxButton()->click();
    bar.fxButton()->click();
    EXPECT_EQ(s.model().fxPanelShown(), fx);
    // The effect panel shows in the smallest window too: the browser's fit may cap the tools area
    // (and rebuild it while it is on screen), never hide it.
    s.window().resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
    s.settle();
    QScrollArea& tools = *s.window().content()->tools();
    ASSERT_FALSE(s.model().fxPanelShown());
    bar.fxButton()->click();
    s.window().refresh();
    EXPECT_TRUE(bar.fxButton()->isOn());
    EXPECT_TRUE(tools.isVisibleTo(&s.window()));
    s.settle();  // the new panel's show and the frames that follow keep it
    EXPECT_TRUE(tools.isVisibleTo(&s.window()));
    EXPECT_GT(tools.maximumHeight(), 0);

    NoticeStrip& notice = *s.window().content()->notice();
    s.model().setNotice(std::nullopt);
    s.window().refresh();
    EXPECT_TRUE(notice.isHidden());
    s.model().setNotice(QStringLiteral("Deck 3: the jog cutter needs a loaded track."));
    s.window().refresh();
    EXPECT_FALSE(notice.isHidden());
    EXPECT_EQ(notice.toolTip().toStdString(), "Deck 3: the jog cutter needs a loaded track.");

    // The layout button names the deck count, or browse.
    s.model().layout().setLayout(DeckLayout::fourVertical);
    s.window().refresh();
    EXPECT_EQ(bar.layoutButton()->text().toStdString(), L("layout.short.decks", {int64_t(4)}));
    s.model().layout().setLayout(DeckLayout::browse);
    s.window().refresh();
    EXPECT_EQ(bar.layoutButton()->text().toStdString(), L("layout.short.browse"));
}

class FakeDriver : public UpdateDriver {
public:
    void observeCanCheck(std::function<void(bool)> report) override { this->report = std::move(report); }
    void checkForUpdates() override { ++checks; }
    std::function<void(bool)> report;
    int checks = 0;
};

TEST(Updater, HoldsTheRelaunchWhileADeckPlays) {
    ShellHarness s;
    s.show();
    AppUpdater idle;
    EXPECT_FALSE(idle.hasDriver());
    EXPECT_FALSE(idle.canCheck());

    auto driver = std::make_unique<FakeDriver>();
    FakeDriver* d = driver.get();
    AppUpdater updater(std::move(driver));
    d->report(true);
    EXPECT_FALSE(updater.canCheck());  // reaches the main thread first
    QApplication::processEvents();
    EXPECT_TRUE(updater.canCheck());

    // Before the model is attached no deck counts as playing.
    EXPECT_FALSE(updater.postponeRelaunch([] {}));
    updater.setModel(&s.model());
    DeckSnapshot playing;
    playing.loaded = playing.playing = true;
    s.h.engine->snapshots[2] = playing;
    s.model().refresh();
    EXPECT_FALSE(updater.showScheduledUpdateNow());
    int first = 0, second = 0;
    EXPECT_TRUE(updater.postponeRelaunch([&] { ++first; }));
    EXPECT_TRUE(updater.postponeRelaunch([&] { ++second; }));  // replaces the first
    updater.relaunchTick();
    EXPECT_EQ(second, 0);
    s.h.engine->snapshots[2] = DeckSnapshot();
    s.model().refresh();
    updater.relaunchTick();
    updater.relaunchTick();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(updater.showScheduledUpdateNow());
}

}  // namespace
}  // namespace shell_controls_test
