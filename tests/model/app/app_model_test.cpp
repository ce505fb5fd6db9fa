#include <gtest/gtest.h>

#include <csignal>

#include "library/store/library_store_file.h"
#include "model/app/quit_signals.h"
#include "model/model_harness.h"

namespace app_model_test {

using namespace sorvane;
using namespace sorvane::test;

TEST(AppModelStart, SendsTheSavedSettingsToTheEngineInOrder) {
    Harness h;
    h.defaults().set("smartCue", true);
    h.defaults().set("crossfaderAssign", DefaultsArray{int64_t(5), int64_t(-3)});
    AppModel& m = h.start();
    EXPECT_EQ(m.crossfaderAssign(), (std::array<int, 4>{1, -1, 0, 0}));
    std::vector<CommandKind> kinds;
    for (const auto& c : h.engine->sent) kinds.push_back(c.kind);
    const std::vector<CommandKind> expected = {
        CommandKind::crossfader, CommandKind::fader, CommandKind::fader, CommandKind::fader, CommandKind::fader,
        CommandKind::setSmartCue, CommandKind::setGateCue, CommandKind::extras, CommandKind::quantizeSettings,
        CommandKind::smartFader, CommandKind::setSyncType, CommandKind::setOctaveSync, CommandKind::mixerSettings,
        CommandKind::masterLevel, CommandKind::headphoneMix, CommandKind::crossfaderAssign,
        CommandKind::crossfaderAssign, CommandKind::crossfaderAssign, CommandKind::crossfaderAssign};
    ASSERT_GE(kinds.size(), expected.size());
    EXPECT_EQ(std::vector<CommandKind>(kinds.begin(), kinds.begin() + long(expected.size())), expected);
    EXPECT_TRUE(h.engine->sent[5].p.b);
    EXPECT_EQ(h.engine->sent[16].deck(), 2);
    EXPECT_EQ(h.engine->sent[16].p.deckInt.value, -1);  // deck 2 on side A
    // No device: the audio status says so and the null device drains the engine.
    EXPECT_FALSE(m.audioRunning());
    EXPECT_EQ(m.audioStatus().toStdString(), L("status.audio.none"));
    EXPECT_EQ(h.null.pump(512), 512);
}

TEST(AppModelSettings, DamagedOrMissingValuesFallBackEntryByEntry) {
    Harness h;
    auto& d = h.defaults();
    d.set("quantizeSettings", DefaultsDictionary{{"snap", 0.5}, {"loop", "two"}});
    d.set("mixerSettings", DefaultsDictionary{{"limiter", false}, {"faderCurve", "x"}});
    d.set("headphoneMixLevel", DefaultsArray{0.7});
    d.set("jogRotationSpeed", 3);
    d.set("waveformZoom", 2);
    d.set("waveformZoomDeck3", 9);
    d.set("waveformZoomDeck4", -1);
    d.set("exportWaveRatio", 50);
    d.set("jogDisplay", "HotCueCountdown");
    d.set("allowOctaveSync", "yes");  // a text under a truth value counts as missing
    AppModel& m = h.start();
    EXPECT_DOUBLE_EQ(m.quantize().snapBeats, 0.5);
    EXPECT_DOUBLE_EQ(m.quantize().loopBeats, 1);
    EXPECT_TRUE(m.quantize().immediate);
    EXPECT_FALSE(m.mixerSettings().limiter);
    EXPECT_EQ(m.mixerSettings().channelFaderCurve, 1);
    EXPECT_FLOAT_EQ(m.headphoneMix(), 0.7f);
    EXPECT_FLOAT_EQ(m.headphoneLevel(), 0.7f);
    EXPECT_EQ(m.jogRotationSpeed(), 1);
    EXPECT_EQ(m.deckZoom(), (std::array<int, 4>{2, 2, 6, 0}));
    EXPECT_DOUBLE_EQ(m.waveformSeconds(1), 3);
    EXPECT_EQ(m.exportWaveRatio(), 20);
    // On the EXPORT screen every deck shows the export span, and a reset sets that span alone.
    h.modes.setMode(AppMode::exportMode);
    EXPECT_DOUBLE_EQ(m.waveformSeconds(3), 20);
    m.resetZoom();
    EXPECT_EQ(m.exportWaveRatio(), 8);
    EXPECT_EQ(m.deckZoom(), (std::array<int, 4>{2, 2, 6, 0}));
    h.modes.setMode(AppMode::performance);
    m.resetZoom();
    EXPECT_EQ(m.deckZoom(), (std::array<int, 4>{4, 4, 4, 4}));
    EXPECT_EQ(m.jogDisplay(), AppModel::JogDisplay::cueSlip);
    EXPECT_TRUE(m.allowOctaveSync());
    EXPECT_FLOAT_EQ(m.masterLevel(), 0.5f);
}

TEST(AppModelSettings, AssignmentsStoreAndReachTheEngine) {
    Harness h;
    AppModel& m = h.start();
    h.engine->sent.clear();
    m.setCrossfaderAssign({2, 0, 0, 0, 1});
    EXPECT_EQ(m.crossfaderAssign(), (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(h.engine->sent.size(), 4u);
    EXPECT_EQ(h.defaults().arrayValue("crossfaderAssign")->size(), 4u);
    m.cycleAssign(1);
    EXPECT_EQ(m.crossfaderAssign()[0], -1);
    m.cycleAssign(5);  // no such deck
    EXPECT_EQ(m.crossfaderAssign()[0], -1);

    h.engine->sent.clear();
    m.setGateCue(true);
    m.setMasterLevel(0.8f);
    m.setStemsEnabled(false);  // unchanged: nothing stored
    EXPECT_EQ(h.engine->kinds(0), (std::vector<CommandKind>{CommandKind::setGateCue, CommandKind::masterLevel}));
    EXPECT_EQ(h.defaults().boolValue("gateCue"), true);
    EXPECT_FALSE(h.defaults().object("stemsEnabled"));
    m.setDeckZoom({1, 2, 3, 4});
    EXPECT_EQ(h.defaults().intValue("waveformZoomDeck4"), 4);
}

TEST(AppModelRefresh, PublishesMovingDecksEveryTickButTheSteadyFeedOnlyOnRealChanges) {
    Harness h;
    AppModel& m = h.start();
    int published = 0, steadyPublished = 0;
    QObject::connect(&m.feed(), &DeckFeed::decksChanged, [&] { ++published; });
    QObject::connect(&m.feed().steady(), &SteadyDeckFeed::decksChanged, [&] { ++steadyPublished; });
    m.refresh();  // the first snapshots
    published = steadyPublished = 0;
    m.refresh();
    EXPECT_EQ(published, 0);  // nothing moved

    DeckSnapshot s;
    s.loaded = true;
    s.playing = true;
    for (int tick = 0; tick < 3; ++tick) {
        s.position = 1.0 + tick * 0.033;
        h.engine->snapshots[2] = s;
        m.refresh();
    }
    EXPECT_EQ(published, 3);
    EXPECT_EQ(steadyPublished, 1);
    EXPECT_DOUBLE_EQ(m.decks()[1].snapshot->position, 1.066);

    // A refusal with a new serial becomes a notice once.
    s.refusal = DeckRefusal::keyResetNeedsMasterTempo;
    s.refusalSerial = 1;
    h.engine->snapshots[2] = s;
    m.refresh();
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("deck.refused.keyReset", {int64_t(2)}));
    m.setNotice(std::nullopt);
    m.refresh();
    EXPECT_FALSE(m.notice());
}

TEST(AppModelLibrary, AnOlderScanNeverPublishesOverANewerOne) {
    Harness h;
    h.addTrack("a.wav");
    AppModel& m = h.start();
    h.drain();
    ASSERT_EQ(m.tracks().size(), 1u);
    m.scanLibrary();  // older: will see one more track
    h.addTrack("b.wav");
    std::filesystem::remove(h.musicFolder() / "a.wav");
    m.scanLibrary();  // newer
    EXPECT_TRUE(m.scanning());
    h.loads.runNewest();  // the newer walk finishes first
    h.events();
    ASSERT_EQ(m.tracks().size(), 1u);
    EXPECT_EQ(m.tracks()[0].url.filename(), "b.wav");
    EXPECT_FALSE(m.scanning());
    h.addTrack("c.wav");
    h.loads.runOne();  // the older walk now sees b and c and ends last
    h.events();
    ASSERT_EQ(m.tracks().size(), 1u);
    EXPECT_EQ(m.tracks()[0].url.filename(), "b.wav");
}

TEST(AppModelLibrary, AFolderThatIsGoneListsNothingAndTheStartSaysBothWhatIsMissingAndWhatToDo) {
    Harness h;  // no sound card either
    const auto gone = h.home / "gone";
    h.defaults().set("libraryFolder", gone.string());
    AppModel& m = h.start();
    EXPECT_TRUE(m.scanning());
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("notice.audio.none"));
    h.drain();
    EXPECT_FALSE(m.scanning());
    EXPECT_TRUE(m.tracks().empty());
    ASSERT_TRUE(m.notice());
    EXPECT_EQ(m.notice()->toStdString(), L("library.folderMissing", {gone.string()}) + " " + L("notice.audio.none"));
    EXPECT_EQ(m.noticeTone(), AppModel::NoticeTone::warning);  // no sound is a problem
}

TEST(AppModelQuit, ShutdownWritesThePendingLibrarySaveAndTheSettings) {
    Harness h;
    AppModel& m = h.start();
    h.drain();
    LibraryStore store = m.library().store();
    store.tagList.push_back("track-1");
    m.library().setStore(store);
    EXPECT_TRUE(m.library().savePending());
    m.setDeckLoadLock(true);
    m.shutdown();
    EXPECT_FALSE(m.library().savePending());
    auto [back, outcome] = LibraryStoreFile::load(m.library().folder());
    EXPECT_EQ(outcome.kind, LibraryStoreFile::Outcome::Kind::loaded);
    EXPECT_EQ(back.tagList, store.tagList);
    EXPECT_EQ(Defaults(h.defaults().file()).boolValue("deckLoadLock"), true);
}

TEST(AppModelQuit, TerminationSignalsLeadToTheOrderlyQuit) {
    int quits = 0;
    QuitSignals quitSignals([&] { ++quits; });
    ASSERT_TRUE(quitSignals.installed());
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        std::raise(s);
        for (int i = 0; i < 20 && quits == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(quits, 1) << s;
        quits = 0;
    }
}

TEST(RelatedReferences, EachModeKeepsItsOwnAndBadTextsGiveTheDefault) {
    for (const char* bad : {"7", "0", "deck", ""}) {
        Harness h;
        h.defaults().set("related.reference", bad);
        AppModel& m = h.start();
        EXPECT_EQ(m.relatedReference(), RelatedReference::master()) << bad;
    }
    Harness h;
    h.defaults().set("related.reference.sub", "list");
    h.defaults().set("related.condition", "c1");
    AppModel& m = h.start();
    EXPECT_EQ(m.relatedSubReference(), RelatedReference::list());
    EXPECT_EQ(m.relatedConditionID(), std::optional<std::string>("c1"));

    m.restoreRelatedReference(AppModel::AppMode::lighting);
    EXPECT_EQ(m.relatedReference(), RelatedReference::ofDeck(1));
    EXPECT_EQ(m.relatedSubReference(), RelatedReference::ofDeck(1));
    const int updates = m.suggestionUpdates();
    m.setRelatedReference(RelatedReference::ofDeck(3));  // the lighting mode stores no main reference
    EXPECT_EQ(m.suggestionUpdates(), updates + 1);
    m.setRelatedSubReference(RelatedReference::ofDeck(2));
    EXPECT_EQ(h.defaults().stringValue("related.reference.lighting.sub"), std::optional<std::string>("2"));
    m.restoreRelatedReference(AppModel::AppMode::performance);
    EXPECT_EQ(m.relatedReference(), RelatedReference::master());
    EXPECT_EQ(m.relatedSubReference(), RelatedReference::list());
    m.restoreRelatedReference(AppModel::AppMode::lighting);
    EXPECT_EQ(m.relatedReference(), RelatedReference::ofDeck(1));
    EXPECT_EQ(m.relatedSubReference(), RelatedReference::ofDeck(2));

    m.setRelatedConditionID(std::nullopt);
    EXPECT_FALSE(h.defaults().object("related.condition"));
}

}  // namespace app_model_test
