// Kept per-deck settings with their stored names and values, and the transport unit.
#include <gtest/gtest.h>

#include "audio/deck/deck_settings.h"
#include "audio/engine/transport_unit.h"
#include "platform/defaults.h"

namespace sorvane {
namespace deck_settings_test {
namespace {

TEST(DeckSettings, KeysAndStoredValues) {
    auto d = Defaults::inMemory();
    EXPECT_EQ(*MasterTempoKeep::key(1), "Player0_MasterTempo");
    EXPECT_FALSE(MasterTempoKeep::key(5));
    MasterTempoKeep::save(2, true, *d);
    MasterTempoKeep::save(7, true, *d);
    EXPECT_EQ(MasterTempoKeep::launch(*d), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(MasterTempoKeep::exportLayout(ExportSyncKeep::LayoutAction::restoreSync, 2, *d), true);
    EXPECT_FALSE(MasterTempoKeep::exportLayout(ExportSyncKeep::LayoutAction::pauseOthers, 2, *d));

    EXPECT_EQ(AutoBeatLoopKeep::key(3), "Player2_AutoBeatLoopID_PlayerControllPanel");
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::saved(1, *d), 4);
    AutoBeatLoopKeep::save(1, 0.5, *d);
    EXPECT_EQ(d->intValue("Player0_AutoBeatLoopID_PlayerControllPanel"), 6);
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::saved(1, *d), 0.5);
    EXPECT_FALSE(AutoBeatLoopKeep::index(5));
    EXPECT_EQ(AutoBeatLoopKeep::index(10), 8);
    EXPECT_EQ(AutoBeatLoopKeep::index(15), 0);
    EXPECT_EQ(AutoBeatLoopKeep::index(99), 8);
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::step(4, true), 8);
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::step(512, true), 512);
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::step(3, true), 6);
    EXPECT_DOUBLE_EQ(AutoBeatLoopKeep::step(1.0 / 100, false), 1.0 / 64);

    EXPECT_EQ(SamplerCaptureSettings::bank(*d), 4);
    SamplerCaptureSettings::setBank(2, *d);
    EXPECT_EQ(SamplerCaptureSettings::bank(*d), 2);
    EXPECT_EQ(SamplerCaptureSettings::slicerTarget(2, true), 24);
    EXPECT_EQ(FxPanelLayoutKeep::saved(*d), FxPanelLayout::both);
    EXPECT_EQ(ExportSyncKeep::action(ExportWindowLayout::dualPlayer), ExportSyncKeep::LayoutAction::restoreSync);
    EXPECT_EQ(playerHeight(ExportWindowLayout::simplePlayer), 61);
    EXPECT_DOUBLE_EQ(ExportBeatJump::beats(2), 4);
    EXPECT_DOUBLE_EQ(ExportBeatJump::beats(1), 0);
}

TEST(TransportUnit, MuteBits) {
    TransportUnit t;
    t.setMute(17, true);
    EXPECT_EQ(t.muteBits, 0);
    t.setMute(3, true);
    EXPECT_EQ(t.mutePublished.load(), 4);
    EXPECT_EQ(t.muteTarget[2], 0.0f);
    t.setMute(3, false);
    EXPECT_EQ(t.muteBits, 0);
}

}  // namespace
}  // namespace deck_settings_test
}  // namespace sorvane

#include "audio/engine/engine_settings_store.h"

namespace sorvane {
namespace deck_settings_test {
namespace {

TEST(EngineSettingsStore, RoundTripAndLenientReads) {
    auto d = Defaults::inMemory();
    EXPECT_EQ(loadMixerSettings(*d), MixerSettings());
    MixerSettings m;
    m.isolator = true;
    m.channelFaderCurve = 2;
    m.crossfaderCurve = 0.25f;
    m.outputLevelDB = -3;
    m.limiter = false;
    saveMixerSettings(m, *d);
    EXPECT_EQ(loadMixerSettings(*d), m);
    DefaultsDictionary wrong;
    wrong["isolator"] = "yes";
    wrong["faderCurve"] = 0;
    wrong["outputLevel"] = int64_t(-6);
    d->set("mixerSettings", wrong);
    const auto read = loadMixerSettings(*d);
    EXPECT_FALSE(read.isolator);  // a value of the wrong type takes the default
    EXPECT_EQ(read.channelFaderCurve, 0);
    EXPECT_FLOAT_EQ(read.outputLevelDB, -6);
    QuantizeSettings q;
    q.snapBeats = 0.5;
    q.allDecks = true;
    saveQuantizeSettings(q, *d);
    EXPECT_EQ(loadQuantizeSettings(*d), q);
    EXPECT_TRUE(savedRecommendedCurve(*d));
    d->set("smartFaderRecommendedCurve", false);
    EXPECT_FALSE(defaultSmartFaderSettings(*d).recommendedCurve);
    d->set("smartFaderRecommendedCurve", 3);
    EXPECT_TRUE(savedRecommendedCurve(*d));
}

}  // namespace
}  // namespace deck_settings_test
}  // namespace sorvane
