#include <gtest/gtest.h>

#include "app/mixer_views/mixer_panel.h"
#include "app/shell/probes.h"
#include "app/app_harness.h"
#include "app/mixer_views_support.h"
#include "platform/strings.h"

namespace mixer_panel_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

std::vector<const EngineCommand*> sentOf(RecordingEngine& e, CommandKind kind) {
    std::vector<const EngineCommand*> out;
    for (const auto& c : e.sent)
        if (c.kind == kind) out.push_back(&c);
    return out;
}

TEST(MixerPanelView, ArrangementsWidthsAndStripOrder) {
    LayoutCheck::setEnabledForTesting(true);
    ProbeRegistry::shared().clear();
    ShellHarness s;
    s.show();
    MixerPanel two(s.model(), {1, 2}, false);
    EXPECT_TRUE(two.twoChannels());
    EXPECT_EQ(two.width(), 196);
    ASSERT_EQ(two.strips().size(), 2u);
    two.resize(196, two.minimumHeight());
    two.show();
    QApplication::processEvents();
    // Deck 1 reads knobs-fader, deck 2 fader-knobs, mirrored around the centre.
    const auto& a = two.strips()[0];
    const auto& b = two.strips()[1];
    EXPECT_LT(a.knobColumn->x(), a.faderColumn->x());
    EXPECT_GT(b.knobColumn->x(), b.faderColumn->x());
    EXPECT_LE(b.knobColumn->geometry().right(), two.width() - 8);
    EXPECT_TRUE(ProbeRegistry::shared().probes().count(QStringLiteral("mixer")));

    MixerPanel four(s.model(), {3, 1, 2, 4}, true);
    EXPECT_FALSE(four.twoChannels());
    EXPECT_EQ(four.width(), 290);
    four.resize(290, four.minimumHeight());
    four.show();
    QApplication::processEvents();
    std::vector<int> order;
    int lastX = -1;
    for (const auto& strip : four.strips()) {
        order.push_back(strip.deck);
        EXPECT_FALSE(strip.knobsOutside);
        EXPECT_LT(strip.knobColumn->x(), strip.faderColumn->x());
        EXPECT_GT(strip.knobColumn->x(), lastX);
        lastX = strip.faderColumn->x();
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 4}));
    std::vector<int> assignDecks;
    for (AssignButton* btn : four.assignButtons()) assignDecks.push_back(btn->deck());
    EXPECT_EQ(assignDecks, (std::vector<int>{3, 1, 2, 4}));
    EXPECT_LT(four.assignButtons()[1]->x(), four.crossfader()->x());
    EXPECT_GT(four.assignButtons()[2]->x(), four.crossfader()->x());
    EXPECT_GE(four.crossfader()->width(), 40);
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(MixerPanelView, ChannelControlsShowAndSetTheModelsValues) {
    ShellHarness s;
    s.show();
    MixerPanel panel(s.model(), {3, 1, 2, 4}, false);
    // Nothing stored yet: trim and colour effect centred, fader up.
    for (const auto& strip : panel.strips()) {
        EXPECT_FLOAT_EQ(strip.trim->value(), 0.5f);
        EXPECT_FLOAT_EQ(strip.cfx->value(), 0.5f);
        EXPECT_FLOAT_EQ(strip.fader->value(), 1.0f);
        EXPECT_FLOAT_EQ(strip.eq->knobs()[0]->value(), 0.5f);
    }
    // Deck 3's trim, moved up 30 points from the centre.
    const auto& deck3 = panel.strips()[0];
    ASSERT_EQ(deck3.deck, 3);
    s.h.engine->sent.clear();
    const QPointF at = deck3.trim->faceRect().center();
    press(deck3.trim, at);
    moveTo(deck3.trim, at - QPointF(0, 30));
    release(deck3.trim, at - QPointF(0, 30));
    const auto& decks = s.model().decks();
    EXPECT_NEAR(decks[2].mixer.at("Gain"), 0.7f, 1e-6);
    EXPECT_FALSE(decks[0].mixer.count("Gain"));
    const auto gains = sentOf(*s.h.engine, CommandKind::gain);
    ASSERT_FALSE(gains.empty());
    for (const auto* c : gains) EXPECT_EQ(c->deck(), 3);
    EXPECT_NEAR(gains.back()->p.deckFloat.value, 0.7f, 1e-6);
    panel.refresh();
    EXPECT_NEAR(deck3.trim->value(), 0.7f, 1e-6);

    // The channel fader and an EQ knob go through the same setter.
    press(deck3.fader, QPointF(11, 60));
    release(deck3.fader, QPointF(11, 60));
    EXPECT_FLOAT_EQ(s.model().decks()[2].mixer.at("ChannelFader"), 0.5f);
    Knob* low = deck3.eq->knobs()[2];
    doubleClick(low, low->faceRect().center());
    EXPECT_FLOAT_EQ(s.model().decks()[2].mixer.at("EQLow"), 0.5f);
    // Its caption switches the low band off.
    s.h.engine->sent.clear();
    const QPointF caption = low->captionRect().center();
    press(low, caption);
    release(low, caption);
    const auto off = sentOf(*s.h.engine, CommandKind::bandOff);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0]->p.deckSlot.slot, 0);
    EXPECT_TRUE(off[0]->p.deckSlot.flag);
}

TEST(MixerPanelView, HeadphoneKnobsResetAndSave) {
    ShellHarness s;
    s.show();
    s.model().setHeadphones(0.6f, 0.3f);
    MixerPanel panel(s.model(), {1, 2}, false);
    EXPECT_FLOAT_EQ(panel.headphoneMix()->value(), 0.6f);
    doubleClick(panel.headphoneMix(), panel.headphoneMix()->faceRect().center());
    EXPECT_FLOAT_EQ(s.model().headphoneMix(), 0.0f);
    doubleClick(panel.headphoneLevel(), panel.headphoneLevel()->faceRect().center());
    EXPECT_FLOAT_EQ(s.model().headphoneLevel(), 1.0f);
    const auto saved = s.h.defaults().object("headphoneMixLevel");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, DefaultsValue(DefaultsArray{0.0, 1.0}));
}

TEST(MixerPanelView, CueButtonSendsTheOppositeOfWhatItShows) {
    ShellHarness s;
    s.show();
    MixerPanel panel(s.model(), {1, 2}, false);
    HeadphoneCueButton* cue = panel.strips()[1].cue;
    EXPECT_FALSE(cue->isOn());
    s.h.engine->sent.clear();
    cue->click();
    auto sent = sentOf(*s.h.engine, CommandKind::headphoneCue);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->deck(), 2);
    EXPECT_TRUE(sent[0]->p.deckBool.on);
    EXPECT_FALSE(cue->isOn());  // not lit by its own click

    DeckSnapshot snap;
    snap.headphoneCue = true;
    s.h.engine->snapshots[2] = snap;
    s.model().refresh();
    panel.refresh();
    EXPECT_TRUE(cue->isOn());
    s.h.engine->sent.clear();
    cue->click();
    sent = sentOf(*s.h.engine, CommandKind::headphoneCue);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0]->p.deckBool.on);
}

TEST(MixerPanelView, CrossfaderSendsOneCommandAndAssignButtonsCycle) {
    ShellHarness s;
    s.show();
    MixerPanel panel(s.model(), {1, 2}, false);
    HorizontalFader* xf = panel.crossfader();
    xf->resize(100, 18);
    s.h.engine->sent.clear();
    press(xf, QPointF(32, 9));
    release(xf, QPointF(32, 9));
    EXPECT_DOUBLE_EQ(s.model().crossfader(), 27.0 / 90.0);
    const auto sent = sentOf(*s.h.engine, CommandKind::crossfader);
    ASSERT_EQ(sent.size(), 1u);  // the model's setter sends; the binding adds nothing
    EXPECT_EQ(sent[0]->p.f, float(27.0 / 90.0));  // the nearest 32-bit float

    EXPECT_EQ(AssignButton::label(-1), QStringLiteral("A"));
    EXPECT_EQ(AssignButton::label(1), QStringLiteral("B"));
    EXPECT_EQ(AssignButton::label(0), QString::fromStdString(L("mixer.assignThru")));
    AssignButton* deck1 = panel.assignButtons()[0];
    EXPECT_EQ(deck1->deck(), 1);
    EXPECT_EQ(deck1->side(), s.model().crossfaderAssign()[0]);
    const int before = deck1->side();
    deck1->click();
    EXPECT_NE(s.model().crossfaderAssign()[0], before);
    EXPECT_EQ(deck1->side(), s.model().crossfaderAssign()[0]);
    EXPECT_EQ(deck1->toolTip().toStdString(), L("mixer.assign.help", {int64_t(1)}));
}

TEST(MixerPanelView, MetersFollowTheLiveFeed) {
    ShellHarness s;
    s.show();
    MixerPanel panel(s.model(), {1, 2}, false);
    EXPECT_FLOAT_EQ(panel.strips()[0].meter->level(), 0.0f);
    DeckSnapshot snap;
    snap.loaded = true;
    snap.playing = true;
    snap.prePeak = 0.8f;
    s.h.engine->snapshots[1] = snap;
    s.model().refresh();
    panel.refreshLive();
    EXPECT_FLOAT_EQ(panel.strips()[0].meter->level(), 0.8f);
    EXPECT_FLOAT_EQ(panel.strips()[1].meter->level(), 0.0f);
}

}  // namespace
}  // namespace mixer_panel_test
