// The settings window through the user's road: the gear opens it, the audio page restarts the
// output at the picked rate and buffer, the metronome and automatic cue rows reach the engine and
// the load pipeline, the categories follow the mode, and the search shows live sections.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include "analysis/analysis_cache.h"
#include "analysis/track_analysis.h"
#include "app/preferences/preference_sections.h"
#include "app/preferences/preferences_window.h"
#include "app/shell/global_bar.h"
#include "app/shell/probes.h"
#include "app/app_harness.h"
#include "audio/engine/engine_command.h"
#include "model/app/ui_text.h"

namespace sorvane {
namespace preferences_window_test {
namespace {

using namespace sorvane::test;

// Opens the window the way the user does: the gear of the global bar.
PreferencesWindow* openByGear(ShellHarness& s) {
    QToolButton* gear = nullptr;
    for (auto* b : s.window().findChildren<QToolButton*>())
        if (b->accessibleName() == ui("pref.open")) gear = b;
    EXPECT_TRUE(gear);
    if (!gear) return nullptr;
    gear->click();
    QApplication::processEvents();
    return s.shell->preferencesWindow();
}

QWidget* probeWidget(const char* name) {
    const auto probes = ProbeRegistry::shared().probes();
    const auto it = probes.find(QString::fromLatin1(name));
    return it == probes.end() ? nullptr : it->second.widget.data();
}

QString probeText(const char* name) { return ProbeRegistry::shared().text(QString::fromLatin1(name)).value_or(QString()); }

// Picks the entry of a pop-up picker whose text starts with `text`, as a click on it does.
bool pick(QComboBox* combo, const QString& text) {
    if (!combo) return false;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(text)) {
            combo->setCurrentIndex(i);
            emit combo->activated(i);
            return true;
        }
    return false;
}

QComboBox* comboOf(const char* probe) {
    QWidget* w = probeWidget(probe);
    if (!w) return nullptr;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c;
    return w->findChild<QComboBox*>();
}

struct ProbesOn {
    ProbesOn() {
        LayoutCheck::setEnabledForTesting(true);
        ProbeRegistry::shared().clear();
    }
    ~ProbesOn() { LayoutCheck::setEnabledForTesting(std::nullopt); }
};

TEST(PreferencesWindow, TheAudioMetronomeAndAutoCueRowsReachTheOutputTheEngineAndTheLoads) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    AudioDeviceDescription studio;
    studio.key = studio.name = "Studio Out";
    studio.outputChannels = 2;
    studio.nominalRate = 44100;
    studio.rateRanges = {{44100, 44100}, {48000, 48000}};
    studio.periodRange = std::make_pair(64, 2048);
    s.h.backend.addDevice(studio);
    // The watchdog's look at the devices finds it.
    s.model().watchdog();
    for (int i = 0; i < 400 && s.model().audioDevices().empty(); ++i) {
        s.settle();
        QThread::msleep(5);
    }

    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->selectedKey(), "pref.cat.audio");
    EXPECT_EQ(w->tabs()->currentIndex(), 2);

    // The device list holds the test device; picking it starts the output there.
    ASSERT_TRUE(pick(comboOf("prefAudioDevice"), QStringLiteral("Studio Out")));
    s.settle();
    ASSERT_TRUE(s.model().currentOutput());
    EXPECT_EQ(s.model().currentOutput()->name, "Studio Out");
    EXPECT_EQ(probeText("prefAudioDevice"), QStringLiteral("Studio Out"));

    // The other rate and a 512-frame buffer: the output restarts and the readouts say so.
    ASSERT_TRUE(pick(comboOf("prefAudioRate"), QStringLiteral("48000")));
    ASSERT_TRUE(pick(comboOf("prefAudioBuffer"), QStringLiteral("512")));
    s.settle();
    w->refreshForms();
    EXPECT_EQ(s.model().outputSampleRate(), 48000);
    EXPECT_EQ(s.model().outputBufferFrames(), 512);
    EXPECT_EQ(probeText("prefAudioRate"), QStringLiteral("48000"));
    EXPECT_EQ(probeText("prefAudioBuffer"), QStringLiteral("512"));
    EXPECT_TRUE(s.h.backend.pump(512));

    // Deck 1's metronome sounds; the level picked on the page reaches the engine with the sound.
    s.model().setMetronome(1, 1);
    QWidget* metronome = probeWidget("prefMetronome");
    ASSERT_TRUE(metronome);
    const auto pickers = metronome->findChildren<QComboBox*>();
    ASSERT_EQ(pickers.size(), 2);
    ASSERT_TRUE(pick(pickers[1], ui("pref16.metronome.level", {int64_t(1)})));
    s.h.engine->sent.clear();
    ASSERT_TRUE(pick(pickers[1], ui("pref16.metronome.level", {int64_t(2)})));
    EXPECT_EQ(probeText("prefMetronome"), QStringLiteral("1 2"));
    bool settings = false, level = false;
    for (const auto& c : s.h.engine->sent) {
        if (c.kind == CommandKind::audioPrefs && c.p.nested.sub == uint8_t(AudioPrefsKind::metronome)) settings = true;
        if (c.kind == CommandKind::deckAnalysis && c.deck() == 1 &&
            c.p.nested.sub == uint8_t(DeckAnalysisKind::metronome) && c.p.nested.i0 == 2)
            level = true;
    }
    EXPECT_TRUE(settings);
    EXPECT_TRUE(level);

    // Automatic cue on deck 1, from the controller page: a load of deck 1 cues where the music starts.
    w->selectKey("pref.cat.controller");
    QWidget* autoCue = probeWidget("prefAutoCueDecks");
    ASSERT_TRUE(autoCue);
    autoCue->findChildren<QCheckBox*>().at(0)->click();
    EXPECT_EQ(probeText("prefAutoCueDecks"), QStringLiteral("1000"));
    EXPECT_EQ(w->selectedKey(), "pref.cat.controller");
    const auto url = s.h.addTrack("cue.wav");  // its first click sounds at 0.1 s
    ASSERT_TRUE(AnalysisCache(AnalysisCache::defaultDirectory())
                    .store(TrackAnalysis::make(8, 120, 0.1, 0.1, MusicalKey(9, true), -12), url));
    s.h.engine->sent.clear();
    s.model().load(trackAt(url), 1);
    s.model().load(trackAt(url), 2);
    s.h.drain();
    std::optional<double> cue;
    for (const auto& c : s.h.engine->sent)
        if (c.kind == CommandKind::loadCue && c.deck() == 1) cue = c.p.deckDouble.value;
    ASSERT_TRUE(cue);
    EXPECT_NEAR(*cue, 0.1, 0.011);
    EXPECT_EQ(s.h.engine->count(CommandKind::loadCue, 2), 0u);
}

TEST(PreferencesWindow, TheTabsFollowTheModeAndAStoredCategoryItDoesNotOffer) {
    ShellHarness s;
    s.show();
    s.h.defaults().set("preferencesCategory", "pref.cat.controller");
    s.h.modes.setMode(AppMode::exportMode);
    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tabKeys(), (std::vector<std::string>{"pref.cat.cloud", "pref.cat.view", "pref.cat.audio",
                                                      "pref.cat.analysis", "pref.cat.keyboard", "pref.cat.advanced",
                                                      "pref.cat.djSystem"}));
    EXPECT_EQ(w->selectedKey(), "pref.cat.cloud");
    EXPECT_EQ(s.h.defaults().stringValue("preferencesCategory"), std::optional<std::string>("pref.cat.cloud"));

    // Back to performance with the keyboard chosen, then lighting: the first shown category.
    s.h.modes.setMode(AppMode::performance);
    w->selectKey("pref.cat.keyboard");
    s.h.modes.setMode(AppMode::lighting);
    EXPECT_EQ(w->tabKeys(), (std::vector<std::string>{"pref.cat.cloud", "pref.cat.view", "pref.cat.audio",
                                                      "pref.cat.analysis", "pref.cat.advanced", "pref.cat.extensions"}));
    EXPECT_EQ(w->selectedKey(), "pref.cat.cloud");
    s.h.modes.setMode(AppMode::performance);
    EXPECT_EQ(w->selectedKey(), "pref.cat.cloud");
    EXPECT_EQ(w->size(), QSize(800, 500));
}

TEST(PreferencesWindow, TheSearchShowsLiveSectionsOfTheOfferedCategories) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);
    w->selectKey("pref.cat.view");

    // A single space: the results view, with nothing found.
    w->setSearchText(QStringLiteral(" "));
    EXPECT_TRUE(w->showsResults());
    EXPECT_TRUE(w->showsNoneRow());
    EXPECT_TRUE(w->resultIds().empty());
    EXPECT_TRUE(w->clearButton()->isVisibleTo(w));

    // Part of a key without a text of its own finds its entry; the controller's are absent in EXPORT.
    w->setSearchText(QStringLiteral("loadLock"));
    EXPECT_EQ(w->resultIds(), std::vector<std::string>{"controller.deck"});
    EXPECT_FALSE(w->showsNoneRow());
    s.h.modes.setMode(AppMode::exportMode);
    EXPECT_TRUE(w->resultIds().empty());
    EXPECT_TRUE(w->showsNoneRow());
    s.h.modes.setMode(AppMode::performance);

    // A section found is the section itself: it shows the value the model holds now, and a change
    // made elsewhere shows at the next look.
    w->setSearchText(ui("pref.adv.hotCue"));
    ASSERT_FALSE(w->resultIds().empty());
    EXPECT_EQ(probeText("prefSmartCue"), QStringLiteral("off"));
    s.model().setSmartCue(true);
    w->refreshForms();
    EXPECT_EQ(probeText("prefSmartCue"), QStringLiteral("on"));
    QCheckBox* smartCue = qobject_cast<QCheckBox*>(probeWidget("prefSmartCue"));
    ASSERT_TRUE(smartCue);
    EXPECT_TRUE(smartCue->isChecked());
    smartCue->click();
    EXPECT_FALSE(s.model().smartCue());

    // Clearing brings the tabs back on the category chosen before.
    w->clearButton()->click();
    EXPECT_FALSE(w->showsResults());
    EXPECT_FALSE(w->clearButton()->isVisibleTo(w));
    EXPECT_EQ(w->selectedKey(), "pref.cat.view");
}

TEST(PreferencesWindow, SettingsCommandOpensOneWindow) {
    ShellHarness s;
    s.show();
    QAction* settings = nullptr;
    for (auto* a : s.window().findChildren<QAction*>())
        if (a->text() == ui("menu.settings")) settings = a;
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->trigger();
    PreferencesWindow* first = s.shell->preferencesWindow();
    ASSERT_TRUE(first);
    first->close();
    settings->trigger();
    EXPECT_EQ(s.shell->preferencesWindow(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST(PreferenceRows, TextsAndChoicesWithKnownAnswers) {
    using V = std::vector<int>;
    EXPECT_EQ(PreferenceSections::busChoices(8, false), (V{0, 2, 4, 6}));
    EXPECT_EQ(PreferenceSections::busChoices(5, false), (V{0, 2}));
    EXPECT_EQ(PreferenceSections::busChoices(1, false), V{});
    EXPECT_EQ(PreferenceSections::busChoices(2, true), (V{0, 1}));
    EXPECT_TRUE(PreferenceSections::bufferItem(256, 48000).contains(QStringLiteral("5.333")));
    EXPECT_TRUE(PreferenceSections::bufferItem(256, 0).contains(QStringLiteral("256000")));
    EXPECT_TRUE(PreferenceSections::cutLagText(0).startsWith(QStringLiteral("0.3")));
    EXPECT_TRUE(PreferenceSections::cutLagText(52).startsWith(QStringLiteral("5.5")));
    EXPECT_TRUE(PreferenceSections::cutLagText(7).startsWith(QStringLiteral("1.0")));
}

TEST(PreferenceRows, StoredUnitSettingsShowAsValidValues) {
    ProbesOn probes;
    ShellHarness s;
    s.h.defaults().set("controllerUnitSettings",
                       DefaultsDictionary{{"backSpin", int64_t(5)}, {"cutLag", int64_t(-4)}, {"jogLedBrightness", int64_t(7)}});
    const ControllerUnitSettings u = AppModel::loadControllerUnit(s.h.defaults());
    EXPECT_EQ(u.backSpinLength, 3);
    EXPECT_EQ(u.cutLag, 0);
    EXPECT_EQ(u.jogLedBrightness, 4);
    s.model().setControllerUnit(u);
    s.show();
    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);
    w->selectKey("pref.cat.controller");
    EXPECT_EQ(probeText("prefUnitBackSpin"), QStringLiteral("3"));
    EXPECT_TRUE(probeText("prefUnitCutLag").startsWith(QStringLiteral("0.3")));
    EXPECT_EQ(probeText("prefUnitJogLed"), QStringLiteral("4"));
    EXPECT_EQ(probeText("prefUnitSlipLED"), QStringLiteral("on"));
}

}  // namespace
}  // namespace preferences_window_test
}  // namespace sorvane
