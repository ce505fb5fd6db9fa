// The settings window's own store and its categories and search: stored values read back made
// valid, the dictionary written whole only after a change, the pushes to the engine, and which
// sections the user's words find in each mode.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/preview_voice.h"
#include "model/app/enlarged_waveform_order.h"
#include "model/app/preference_search.h"
#include "model/app/sampler_keys.h"
#include "model/model_harness.h"

namespace sorvane {
namespace preferences16_test {
namespace {

using namespace sorvane::test;

std::vector<EngineCommand> previewControls(const RecordingEngine& e, PreviewControlKind kind) {
    std::vector<EngineCommand> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::audioPrefs && c.p.nested.sub == uint8_t(AudioPrefsKind::preview) &&
            c.p.nested.i0 == int32_t(kind) && !c.p.nested.object)
            out.push_back(c);
    return out;
}

std::vector<EngineCommand> metronomeSettings(const RecordingEngine& e) {
    std::vector<EngineCommand> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::audioPrefs && c.p.nested.sub == uint8_t(AudioPrefsKind::metronome)) out.push_back(c);
    return out;
}

AudioDeviceDescription device(const std::string& name, int channels) {
    AudioDeviceDescription d;
    d.key = name;
    d.name = name;
    d.outputChannels = channels;
    d.nominalRate = 44100;
    d.rateRanges = {{44100, 48000}};
    d.periodRange = std::make_pair(64, 2048);
    return d;
}

TEST(Preferences16Store, StoredValuesAreMadeValidWhenRead) {
    struct Case {
        const char* what;
        DefaultsDictionary stored;
        std::function<void(const Preferences16&)> check;
    };
    const std::vector<Case> cases = {
        {"level above", {{"metronomeLevel", int64_t(7)}}, [](auto& p) { EXPECT_EQ(p.metronomeLevel(), 2); }},
        {"level below", {{"metronomeLevel", int64_t(-3)}}, [](auto& p) { EXPECT_EQ(p.metronomeLevel(), 0); }},
        {"volume above", {{"previewVolume", 1.7}}, [](auto& p) { EXPECT_EQ(p.previewVolume(), 1.0); }},
        {"volume NaN", {{"previewVolume", std::nan("")}}, [](auto& p) { EXPECT_EQ(p.previewVolume(), 0.5); }},
        {"volume infinite", {{"previewVolume", INFINITY}}, [](auto& p) { EXPECT_EQ(p.previewVolume(), 0.5); }},
        {"range 0", {{"bpmRange", int64_t(0)}}, [](auto& p) { EXPECT_EQ(p.bpmRange(), AnalysisBPMRange::r70to180); }},
        {"range 11", {{"bpmRange", int64_t(11)}}, [](auto& p) { EXPECT_EQ(p.bpmRange(), AnalysisBPMRange::r70to180); }},
        {"range 10", {{"bpmRange", int64_t(10)}}, [](auto& p) { EXPECT_EQ(p.bpmRange(), AnalysisBPMRange::r128to255); }},
        {"three decks", {{"autoCueDecks", DefaultsArray{true, true, true}}},
         [](auto& p) { EXPECT_EQ(p.autoCueDecks(), (std::array<bool, 4>{})); }},
        {"five decks", {{"autoCueDecks", DefaultsArray{true, true, true, true, true}}},
         [](auto& p) { EXPECT_EQ(p.autoCueDecks(), (std::array<bool, 4>{})); }},
        {"unknown value, older level", {{"autoCueValue", int64_t(9)}, {"autoCueLevel", int64_t(3)}},
         [](auto& p) { EXPECT_EQ(p.autoCueLevel(), 4); }},
        {"older level out of range", {{"autoCueLevel", int64_t(8)}}, [](auto& p) { EXPECT_EQ(p.autoCueLevel(), 5); }},
        {"value wins", {{"autoCueValue", int64_t(2)}, {"autoCueLevel", int64_t(6)}},
         [](auto& p) { EXPECT_EQ(p.autoCueLevel(), 2); }},
        {"wrong type", {{"tooltips", int64_t(0)}, {"showBpmSyncRate", "no"}}, [](auto& p) {
             EXPECT_TRUE(p.tooltips());
             EXPECT_TRUE(p.displaySyncRate());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Defaults::inMemory();
        d->set("prefs16", c.stored);
        Preferences16 p(*d);
        c.check(p);
        // Reading never writes back.
        EXPECT_EQ(d->dictionaryValue("prefs16")->size(), c.stored.size());
    }
}

TEST(Preferences16Store, TheFirstChangeWritesAllFourteenEntries) {
    auto d = Defaults::inMemory();
    d->set("prefs16", DefaultsDictionary{{"bpmRange", int64_t(4)}});
    Preferences16 p(*d);
    EXPECT_EQ(d->dictionaryValue("prefs16")->size(), 1u);
    p.setMetronomeLevel(5);  // clamped
    const auto saved = *d->dictionaryValue("prefs16");
    EXPECT_EQ(saved.size(), 14u);
    EXPECT_EQ(std::get<int64_t>(saved.at("metronomeLevel").v), 2);
    EXPECT_EQ(std::get<int64_t>(saved.at("bpmRange").v), 4);
    EXPECT_EQ(std::get<int64_t>(saved.at("autoCueValue").v), 5);
    EXPECT_TRUE(std::get<bool>(saved.at("showBpmSyncRate").v));
    EXPECT_EQ(AnalysisOptions::current().bpmRange, AnalysisBPMRange::r68to135);

    p.setBpmRange(AnalysisBPMRange::r70to180);
    EXPECT_EQ(std::get<int64_t>(d->dictionaryValue("prefs16")->at("bpmRange").v), 1);
    p.setAutoCueDecks({false, true, false, false});
    p.setAutoCueLevel(6);
    EXPECT_EQ(p.autoCue(0), std::nullopt);
    EXPECT_EQ(p.autoCue(5), std::nullopt);
    EXPECT_EQ(p.autoCue(1), std::nullopt);
    EXPECT_EQ(p.autoCue(2), std::optional<int>(6));
    Preferences16 again(*d);
    EXPECT_EQ(again.autoCue(2), std::optional<int>(6));
}

TEST(Preferences16Store, TooltipsOffHoldTheDelayOfADay) {
    auto d = Defaults::inMemory();
    Preferences16 p(*d);
    p.setTooltips(false);
    EXPECT_EQ(d->integerForKey(Preferences16::tooltipDelayKey), 86400000);
    p.setTooltips(true);
    EXPECT_FALSE(d->object(Preferences16::tooltipDelayKey));
}

TEST(Preferences16Store, MetronomeAndPreviewFollowTheRoutingAndTheMode) {
    Harness h;
    h.backend.addDevice(device("Four", 4));
    AppModel& m = h.start();
    Preferences16& p = m.prefs16();
    ASSERT_EQ(m.outputRouting().headphones, 2);
    EXPECT_TRUE(p.headphonesAvailable());
    ASSERT_FALSE(metronomeSettings(*h.engine).empty());
    EXPECT_TRUE(metronomeSettings(*h.engine).back().p.nested.flag);
    ASSERT_FALSE(previewControls(*h.engine, PreviewControlKind::toHeadphones).empty());
    EXPECT_TRUE(previewControls(*h.engine, PreviewControlKind::toHeadphones).back().p.nested.flag);

    // The sound reaches the engine with the headphones flag; the level reaches the decks on.
    m.setMetronome(1, 1);
    h.engine->sent.clear();
    p.setMetronomeSound(2);
    p.setMetronomeLevel(2);  // shown as level 3
    const auto sent = metronomeSettings(*h.engine);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().p.nested.i0, 2);
    EXPECT_EQ(sent.back().p.nested.f0, 1.0f);
    // Every deck hears its level: deck 1 the new one, deck 2 (its metronome off) none.
    auto lastLevel = [&](int deck) {
        std::optional<int> level;
        for (const auto& c : h.engine->sent)
            if (c.kind == CommandKind::deckAnalysis && c.deck() == deck) level = c.p.nested.i0;
        return level;
    };
    EXPECT_EQ(lastLevel(1), 3);
    EXPECT_EQ(lastLevel(2).value_or(0), 0);
    EXPECT_EQ(m.gridEdit().decks()[0].metronome, 3);

    p.setPreviewVolume(0.25);
    ASSERT_FALSE(previewControls(*h.engine, PreviewControlKind::volume).empty());
    EXPECT_EQ(previewControls(*h.engine, PreviewControlKind::volume).back().p.nested.f0, 0.25f);

    // An outside mixer: no headphones for the metronome, the preview leaves them too.
    h.engine->sent.clear();
    p.setExternalMixer(true);
    EXPECT_TRUE(m.outputRouting().external);
    EXPECT_FALSE(p.headphonesAvailable());
    ASSERT_FALSE(metronomeSettings(*h.engine).empty());
    EXPECT_FALSE(metronomeSettings(*h.engine).back().p.nested.flag);
    EXPECT_FALSE(previewControls(*h.engine, PreviewControlKind::toHeadphones).back().p.nested.flag);
    // The decks had no output: the device's outside-mixer defaults fill them.
    EXPECT_EQ(m.outputRouting().decks, OutputRouting::externalDefaults("Four", 4).decks);
    p.setDeckOutput(2, 0);
    EXPECT_EQ(m.outputRouting().decks[1], 0);
    // Back to the internal mixer: only the flag changes.
    const auto decks = m.outputRouting().decks;
    p.setExternalMixer(false);
    EXPECT_EQ(m.outputRouting().decks, decks);
    EXPECT_TRUE(previewControls(*h.engine, PreviewControlKind::toHeadphones).back().p.nested.flag);
    h.engine->sent.clear();
    h.modes.setMode(AppMode::exportMode);
    ASSERT_FALSE(previewControls(*h.engine, PreviewControlKind::toHeadphones).empty());
    EXPECT_FALSE(previewControls(*h.engine, PreviewControlKind::toHeadphones).back().p.nested.flag);
}

TEST(Preferences16Store, APreviewStartedTwiceReachesTheEngineOnceForTheNewestFile) {
    Harness h;
    h.backend.addDevice(device("Two", 2));
    const auto first = h.addTrack("first.wav", 2);
    const auto second = h.addTrack("second.wav", 2);
    AppModel& m = h.start();
    m.prefs16().startPreview(first, 0);
    m.prefs16().startPreview(second, 1);
    h.drain();
    ASSERT_TRUE(m.browserPreview().url());
    EXPECT_EQ(*m.browserPreview().url(), second);

    // A file that cannot be read is said, not swallowed.
    m.setNotice(std::nullopt);
    m.prefs16().startPreview(h.musicFolder() / "missing.wav", 0);
    h.drain();
    EXPECT_TRUE(m.notice());
}

TEST(OutputChoice, ADeviceThatFailsToStartNeverBecomesTheSavedChoice) {
    Harness h;
    h.backend.addDevice(device("Desk", 2));
    h.backend.addDevice(device("Party", 2));
    AppModel& m = h.start();
    const auto devices = DeviceOutput::outputDevices(h.backend);
    ASSERT_EQ(devices.size(), 2u);
    m.selectOutput(devices[0]);
    EXPECT_EQ(h.defaults().stringValue("audioOutput"), std::optional<std::string>("Desk"));
    h.backend.failStartStatus = -16;
    m.selectOutput(devices[1]);
    EXPECT_EQ(h.defaults().stringValue("audioOutput"), std::optional<std::string>("Desk"));
    EXPECT_TRUE(m.notice());
}

TEST(SamplerKeysSplit, TheOldSharedKeyGoesOnceToTheLoopCaptureOnly) {
    struct Case {
        std::optional<bool> old;
        bool loopCapture, panel;
    };
    for (const Case& c : {Case{std::nullopt, true, false}, Case{false, false, false}, Case{true, true, false}}) {
        auto d = Defaults::inMemory();
        if (c.old) d->set(SamplerKeys::sharedOldKey, *c.old);
        EXPECT_EQ(SamplerKeys::loopCaptureIfEmpty(*d), c.loopCapture);
        EXPECT_EQ(SamplerKeys::panelAutoOpen(*d), c.panel);
        // Read once: a later change of the old key no longer moves the loop capture.
        d->set(SamplerKeys::sharedOldKey, !c.loopCapture);
        if (c.old) {
            EXPECT_EQ(SamplerKeys::loopCaptureIfEmpty(*d), c.loopCapture);
        }
        SamplerKeys::setPanelAutoOpen(true, *d);
        EXPECT_EQ(SamplerKeys::loopCaptureIfEmpty(*d), c.old ? c.loopCapture : !c.loopCapture);
    }
}

TEST(EnlargedOrder, StoredChoicesAndTheDecksTheyGive) {
    namespace E = EnlargedWaveformOrders;
    using O = EnlargedWaveformOrder;
    auto d = Defaults::inMemory();
    EXPECT_EQ(E::stored(E::verticalKey, *d), O::automatic);
    d->set(E::horizontalKey, int64_t(3));
    d->set(E::verticalKey, int64_t(1));
    EXPECT_EQ(E::stored(E::horizontalKey, *d), O::threeOneTwoFour);
    const auto [h, v] = E::radioClicked(false, E::stored(E::horizontalKey, *d), E::stored(E::verticalKey, *d));
    EXPECT_EQ(h, O::threeOneTwoFour);
    EXPECT_EQ(v, O::oneTwoThreeFour);
    EXPECT_EQ(E::decks(false, O::automatic, std::string(" kdc-rzx ")), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(E::decks(false, O::automatic, std::nullopt), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(E::decks(true, O::automatic, std::nullopt), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(E::name(O::threeOneTwoFour), "3-1-2-4");
}

TEST(PreferenceCategories, EachModeOffersItsCategoriesInTableOrder) {
    using C = PreferenceCategory;
    const std::vector<std::pair<AppMode, std::vector<C>>> cases = {
        {AppMode::exportMode, {C::cloud, C::view, C::audio, C::analysis, C::keyboard, C::advanced, C::djSystem}},
        {AppMode::performance,
         {C::cloud, C::view, C::audio, C::analysis, C::controller, C::keyboard, C::dvs, C::advanced, C::extensions}},
        {AppMode::lighting, {C::cloud, C::view, C::audio, C::analysis, C::advanced, C::extensions}},
        {AppMode::edit, {C::cloud, C::view, C::audio, C::analysis, C::keyboard, C::advanced}},
    };
    for (const auto& [mode, want] : cases) EXPECT_EQ(PreferenceCategories::shown(mode), want);
    EXPECT_EQ(PreferenceCategories::key(C::djSystem), "pref.cat.djSystem");
}

TEST(PreferenceSearchTable, WordsFindTheirSectionsInTheModesThatOfferThem) {
    const auto ids = [](const std::string& text, AppMode mode) {
        std::vector<std::string> out;
        for (const auto& e : PreferenceSearch::results(PreferenceSearch::entries(), text, mode,
                                                       [](const std::string& k) { return k; }))
            out.push_back(e.id);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(" ", AppMode::performance), V{});
    EXPECT_EQ(ids("", AppMode::performance), V{});
    EXPECT_EQ(ids("loadLock", AppMode::performance), V{"controller.deck"});
    EXPECT_EQ(ids("loadlock LOADLOCK loadLock", AppMode::performance), V{"controller.deck"});
    EXPECT_EQ(ids("loadLock", AppMode::exportMode), V{});
    // Any word may match; the table's order holds whatever the words' order.
    EXPECT_EQ(ids("stems quantize", AppMode::performance), (V{"controller.quantize", "extensions.stems"}));
    EXPECT_EQ(ids("sampleRate", AppMode::edit), V{"audio"});
    EXPECT_EQ(PreferenceSearch::words("a  A b\t "), (V{"a", "b\t"}));
    EXPECT_EQ(PreferenceSearch::entries().size(), 42u);

    // The search reads the texts the user sees, whatever their case.
    const auto translated = PreferenceSearch::results(
        PreferenceSearch::entries(), "tempo", AppMode::performance,
        [](const std::string& k) { return k == "pref.quantize" ? std::string("Snap to the TEMPO") : k; });
    ASSERT_EQ(translated.size(), 1u);
    EXPECT_EQ(translated[0].id, "controller.quantize");
}

}  // namespace
}  // namespace preferences16_test
}  // namespace sorvane
