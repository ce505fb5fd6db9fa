// A unit's routing reports to deck mutes and overlays: which channel plays this computer, the
// user's mute, thru, deck selection on two-channel and all-in-one units, and model names.
#include <gtest/gtest.h>

#include "control/decks/deck_mute_model.h"

namespace sorvane {
namespace deck_mute_model_test {
namespace {

using O = DeckMuteModel::Overlay;

std::vector<std::optional<bool>> mutes(const DeckMuteModel& m, const std::string& device, int decks = 4) {
    std::vector<std::optional<bool>> out;
    for (const auto& d : m.evaluate(device, decks)) out.push_back(d.mute);
    return out;
}

TEST(DeckMuteModel, AFreshUnitPlaysEveryDeck) {
    DeckMuteModel m;
    const auto d = m.evaluate("KDC-FLX4", 4);
    ASSERT_EQ(d.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d[i].mute, false);
        EXPECT_FALSE(d[i].thru);
        EXPECT_EQ(d[i].view.overlay, O::normal);
    }
    EXPECT_EQ(d[3].view.samplerToChannel, false);
    EXPECT_FALSE(d[0].view.samplerToChannel);
    EXPECT_TRUE(m.evaluate("KDC-FLX4", 0).empty());
    EXPECT_EQ(m.evaluate("KDC-FLX4", 6).size(), 4u);

    EXPECT_FALSE(m.report("Nonsense", 1, true, "KDC-FLX4", 4));
    EXPECT_TRUE(m.report("InputSelectA.CH5", 1, true, "KDC-FLX4", 4));
    EXPECT_EQ(m, DeckMuteModel{});
}

TEST(DeckMuteModel, TheOtherComputersChannelIsMuted) {
    struct Case {
        const char* peerReport;
        int inputAfter;
    };
    for (const Case c : {Case{"PeerUsbPortName.USBA", 3}, Case{"PeerUsbPortName.USBB", 2}}) {
        DeckMuteModel m;
        m.report("InputSelect", 2, true, "KDC-FLX10", 4);
        EXPECT_EQ(m.input[1], 5);
        auto d = m.evaluate("KDC-FLX10", 4);
        EXPECT_EQ(d[1].mute, true);
        EXPECT_EQ(d[1].view.overlay, O::externalInput);
        m.report(c.peerReport, 0, true, "KDC-FLX10", 4);
        EXPECT_EQ(m.input[1], c.inputAfter) << c.peerReport;
        EXPECT_EQ(mutes(m, "KDC-FLX10"), (std::vector<std::optional<bool>>{false, true, false, false}));
    }
    DeckMuteModel m;
    m.report("PeerUsbPortName.USBB", 0, true, "KDC-FLX10", 4);
    m.report("InputSelect.USB", 1, true, "KDC-FLX10", 4);
    EXPECT_EQ(m.input[0], 3);
    EXPECT_EQ(mutes(m, "KDC-FLX10")[0], false);
}

TEST(DeckMuteModel, APortSwitchedAwayMutesOnControllersAndOnlyShowsOnMixers) {
    DeckMuteModel m;
    m.report("PeerUsbPortName.USBA", 0, true, "X", 4);
    const DeckMuteModel before = m;
    m.report("UsbBSelectState.Right", 0, true, "X", 4);  // peer is A: nothing
    EXPECT_EQ(m, before);
    m.report("UsbASelectState.Left", 0, false, "X", 4);
    EXPECT_EQ(m.port[0], 2);
    EXPECT_EQ(m.port[2], 2);
    auto d = m.evaluate("KDC-FLX6", 4);
    EXPECT_EQ(d[0].mute, true);
    EXPECT_EQ(d[2].mute, true);
    EXPECT_EQ(d[0].view.overlay, O::audioUnavailable);
    EXPECT_FALSE(d[0].view.usbSelect);
    d = m.evaluate("KMX-V10", 4);
    EXPECT_EQ(d[0].view.overlay, O::audioUnavailable);
    EXPECT_EQ(d[0].mute, false);  // a mixer: the port rule does not mute
}

TEST(DeckMuteModel, AuxSamplerRoutingAndTheUsersMute) {
    DeckMuteModel m;
    m.report("AUXInputSelect.PC", 0, true, "X", 2);
    EXPECT_EQ(m, DeckMuteModel{});
    m.report("AUXInputSelect.PC", 0, true, "X", 4);
    EXPECT_EQ(m.input[2], 2);

    DeckMuteModel r;
    r.report("SamplerRoutingSwitch", 0, true, "KDC-FLX4", 4);
    auto d = r.evaluate("KDC-FLX4", 4);
    EXPECT_EQ(d[3].mute, std::nullopt);
    EXPECT_EQ(d[3].view.overlay, O::samplerInput);
    EXPECT_EQ(d[3].view.samplerToChannel, true);

    EXPECT_TRUE(r.toggleSilent(2));
    EXPECT_EQ(r.evaluate("KDC-FLX4", 4)[1].mute, true);
    EXPECT_FALSE(r.toggleSilent(2));
    EXPECT_EQ(r.evaluate("KDC-FLX4", 4)[1].mute, false);
    EXPECT_FALSE(r.toggleSilent(5));

    // Thru (decks 3 and 4 of a KDC-800) plays even while silenced.
    DeckMuteModel t;
    t.report("InputSelect", 3, true, "KDC-800", 4);
    EXPECT_EQ(t.input[2], 6);
    t.toggleSilent(3);
    d = t.evaluate("KDC-800", 4);
    EXPECT_EQ(d[2].mute, false);
    EXPECT_TRUE(d[2].thru);
    EXPECT_FALSE(d[2].view.silent);
}

TEST(DeckMuteModel, DeckSelection) {
    DeckMuteModel kxp;
    kxp.initialize("KXP-RX3", false);
    kxp.deckState(2, true);
    EXPECT_EQ(kxp.selected, (std::array<int, 4>{2, 1, 2, 2}));
    EXPECT_EQ(mutes(kxp, "KXP-RX3"), (std::vector<std::optional<bool>>{true, false, true, false}));

    DeckMuteModel kdc;
    kdc.initialize("Halvorn DJ KDC-800", true);
    kdc.deckState(1, false);
    const auto d = kdc.evaluate("KDC-800", 4);
    EXPECT_EQ(d[0].mute, true);
    EXPECT_TRUE(d[0].view.notSelected);
}

TEST(DeckMuteModel, ModelNames) {
    struct Match {
        const char *a, *b;
        bool same;
    };
    for (const Match c : {Match{"Halvorn DJ KDC-FLX4", "KDC-FLX4", true}, Match{"", "KDC-FLX4", false},
                          Match{"KDC-FLX4", "KDC-FLX4 MIDI", true}, Match{"castellane kmx-s9", "KMX-S9", true},
                          Match{"KDC-FLX4", "KDC-FLX6", false}})
        EXPECT_EQ(DeckMuteModel::matches(c.a, c.b), c.same) << c.a << " / " << c.b;
    struct Mixer {
        const char* name;
        bool mixer;
    };
    for (const Mixer c : {Mixer{"KMX-S11", true}, Mixer{"KDC-REV7", true}, Mixer{"KDC-REV5", false},
                          Mixer{"KXP-RX3", false}, Mixer{"Unknown Box", false}})
        EXPECT_EQ(DeckMuteModel::isHalvornMixer(c.name), c.mixer) << c.name;
    EXPECT_EQ(DeckMuteModel::deck(3, 2), -1);
    EXPECT_EQ(DeckMuteModel::deck(3, 6), 3);
    EXPECT_EQ(DeckMuteModel::deck(4, 6), -1);
    EXPECT_EQ(DeckMuteModel::overlayFromName("samplerInput"), O::samplerInput);
    EXPECT_FALSE(DeckMuteModel::overlayFromName("SamplerInput"));
}

}  // namespace
}  // namespace deck_mute_model_test
}  // namespace sorvane
