// The effect views through the user's road: clicks on the real panels of the window go to the
// engine, the engine renders them offline, and what the master plays differs from the dry signal
// while an effect sounds; the panels then show what the engine published.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

#include "app/app_harness.h"
#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/color_fx_controls.h"
#include "app/fx_views/effect_panel.h"
#include "app/fx_views/effect_preferences.h"
#include "app/fx_views/fx_widgets.h"
#include "app/fx_views/merge_fx_views.h"
#include "app/fx_views/pad_fx_editor.h"
#include "app/fx_views/slide_fx_panel.h"
#include "app/mixer_views/controls.h"
#include "app/pad_views/pad_widgets.h"
#include "app/pad_views/pads_panel.h"
#include "app/shell/probes.h"
#include "control/decks/effects_store.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {
namespace effect_panel_test {
namespace {

using namespace sorvane::test;

template <class T>
T* find(QWidget& root) {
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

// Chooses the menu entry titled `title`.
bool chooseIn(FxMenuButton* b, const QString& title) {
    for (QAction* a : b->menu()->actions())
        if (a->text() == title) {
            a->trigger();
            return true;
        }
    return false;
}

QStringList entries(FxMenuButton* b) {
    QStringList out;
    for (QAction* a : b->menu()->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// Deck 1 plays a click track; the test renders the master by hand.
struct Playing {
    explicit Playing(bool performanceEffects = false) : s(nullptr, performanceEffects) {
        s.show();
        s.model().setFxPanelShown(true);
        s.model().load(trackAt(s.h.addTrack("clicks.wav", 40, 120)), 1);
        s.h.drain();
        s.model().engine().send(EngineCommand::deckOnly(CommandKind::playPause, 1));
        // The units start in multi mode on a first start; these tests begin from single mode.
        s.model().engine().send(EngineCommand::fxMode(1, false));
        s.model().engine().send(EngineCommand::fxMode(2, false));
        render(1);
    }
    // The master's left channel over `seconds` from deck 1's position `at` (after a short settle).
    std::vector<float> master(double at, double seconds = 1.0) {
        s.model().engine().send(EngineCommand::deckDouble(CommandKind::seek, 1, at));
        std::vector<float> out;
        std::vector<float> l(512), r(512);
        float* ch[2] = {l.data(), r.data()};
        const int blocks = int(std::ceil(seconds * s.model().engine().sampleRate() / 512));
        for (int i = 0; i < blocks + 4; ++i) {
            s.h.engine->mixEngine()->render(512, ch, 2, nullptr);
            if (i >= 4) out.insert(out.end(), l.begin(), l.end());
        }
        publish();
        return out;
    }
    // The master's left channel over the next `seconds`, from where the deck is.
    std::vector<float> playOn(double seconds) {
        std::vector<float> out;
        std::vector<float> l(512), r(512);
        float* ch[2] = {l.data(), r.data()};
        const int blocks = int(std::ceil(seconds * s.model().engine().sampleRate() / 512));
        for (int i = 0; i < blocks; ++i) {
            s.h.engine->mixEngine()->render(512, ch, 2, nullptr);
            out.insert(out.end(), l.begin(), l.end());
        }
        publish();
        return out;
    }
    void render(int blocks) {
        std::vector<float> l(512), r(512);
        float* ch[2] = {l.data(), r.data()};
        for (int i = 0; i < blocks; ++i) s.h.engine->mixEngine()->render(512, ch, 2, nullptr);
        publish();
    }
    void publish() {
        s.model().refresh();
        s.settle();
    }
    EffectPanel& panel() {
        auto* p = find<EffectPanel>(s.window());
        EXPECT_NE(p, nullptr);
        return *p;
    }
    ShellHarness s;
};

// The difference of two renders, relative to the first's level.
double difference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0, e = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
        e += a[i] * a[i];
    }
    return e > 0 ? std::sqrt(d / e) : std::sqrt(d);
}

TEST(EffectPanel, ABeatEffectTurnedOnFromThePanelIsHeardAndComesBackAfterARestart) {
    Playing p;
    const auto dry = p.master(4.0);
    ASSERT_GT(difference(dry, std::vector<float>(dry.size(), 0.0f)), 0.5) << "the deck plays";
    BeatFxUnitView* unit = p.panel().unit(1);
    ASSERT_TRUE(chooseIn(unit->effectMenu(), QStringLiteral("ECHO")));
    unit->onToggle()->click();
    p.render(1);
    EXPECT_TRUE(unit->onToggle()->on());
    EXPECT_EQ(unit->effectMenu()->text(), QStringLiteral("ECHO"));
    const auto echo = p.master(4.0);
    EXPECT_GT(difference(dry, echo), 0.05);

    // A longer beat and a higher level: the engine takes both, the panel shows them, the sound changes.
    const int beat = unit->state().beatIndex;
    unit->beatUp()->click();
    unit->levelKnob()->onChange(0.9f);
    p.render(1);
    EXPECT_EQ(unit->state().beatIndex, beat + 1);
    EXPECT_FLOAT_EQ(p.s.model().engine().fxState(1).depth, 0.9f);
    EXPECT_EQ(unit->beatText()->text(), QString::fromStdString(FxBeats::label(beat + 1, BeatEffect::echo)));
    EXPECT_GT(difference(echo, p.master(4.0)), 0.05);

    // The release menu offers the lengths the engine and the release lever take: 1/16 to 32.
    const QStringList release = entries(unit->releaseMenu());
    ASSERT_EQ(release.size(), 3 + 11);
    EXPECT_EQ(release.last(), QStringLiteral("32"));
    ASSERT_TRUE(chooseIn(unit->releaseMenu(), QStringLiteral("32")));
    p.render(1);
    EXPECT_EQ(p.s.model().engine().fxState(1).releaseBeatIndex, 10);

    // Without beats (NOISE) the beat controls keep their place but cannot be used.
    ASSERT_TRUE(chooseIn(p.panel().unit(2)->effectMenu(), QStringLiteral("NOISE")));
    p.render(1);
    EXPECT_FALSE(p.panel().unit(2)->beatUp()->isEnabled());
    EXPECT_TRUE(p.panel().unit(2)->levelKnob()->isEnabled());

    for (int i = 0; i < 150; ++i) p.s.model().refresh();  // the units are saved every 30 ticks
    p.s.model().shutdown();                               // and as the application quits
    p.s.restart();
    p.s.show();
    p.render(2);
    BeatFxUnitView* again = p.panel().unit(1);
    EXPECT_EQ(again->state().releaseBeatIndex, 10);
    EXPECT_EQ(again->releaseMenu()->text(), QStringLiteral("VINYL BRAKE  32"));
}

TEST(EffectPanel, TheUnitRowFollowsTheLayoutAndTheMultiMode) {
    LayoutCheck::setEnabledForTesting(true);
    {
        Playing p;
        BeatFxUnitView* unit = p.panel().unit(1);
        EXPECT_TRUE(ProbeRegistry::shared().probes().count("fx"));
        // Two decks: buttons 1, 2, M; S only while the sampler is the target.
        EXPECT_TRUE(unit->targetButtons()->isVisible());
        EXPECT_FALSE(unit->targetButton(-1)->isVisible());
        unit->targetButton(0)->click();
        p.render(1);
        EXPECT_EQ(unit->state().target, 0);
        EXPECT_TRUE(unit->targetButton(0)->active());
        EXPECT_TRUE(unit->autoButton()->active());
        // The tempo line: one decimal, or a dash while the engine gives no tempo.
        for (const auto& [bpm, text] : std::vector<std::pair<double, QString>>{{128, QStringLiteral("128.0")},
                                                                               {0, QStringLiteral("\u2014")}}) {
            FxState st = p.s.model().engine().fxState(1);
            st.bpm = bpm;
            p.s.h.engine->fx[1] = st;
            p.publish();
            EXPECT_EQ(p.panel().unit(1)->bpmText()->text(), text);
        }
        p.s.h.engine->fx.clear();
        p.publish();
        unit = p.panel().unit(1);
        // The slot row shows once the engine publishes multi mode, with the new panel height.
        EXPECT_FALSE(unit->slotRow()->isVisible());
        const int height = p.panel().height();
        unit->multiButton()->click();
        EXPECT_FALSE(unit->slotRow()->isVisible());
        p.render(1);
        EffectPanel& panel = p.panel();
        EXPECT_TRUE(panel.unit(1)->slotRow()->isVisible());
        EXPECT_GT(panel.height(), height);
        // Multi mode takes the unit's parameter button away.
        EXPECT_FALSE(panel.colorStrip()->paramButton(1)->isVisible());
        EXPECT_TRUE(panel.colorStrip()->paramButton(2)->isVisible());
        // The release button sends one press and one let-go however long it is held.
        p.s.h.engine->sent.clear();
        HoldButton* hold = panel.unit(2)->releaseButton();
        hold->press();
        hold->press();
        hold->release();
        int holds = 0;
        for (const auto& c : p.s.h.engine->sent)
            if (c.kind == CommandKind::fx && c.p.fx.control.kind == FxControl::Kind::releaseHold) ++holds;
        EXPECT_EQ(holds, 2);
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(EffectPanel, ColourStripSmartPresetSweepAndTheColourControls) {
    LayoutCheck::setEnabledForTesting(true);
    {
        Playing p(true);
        ColorStrip* strip = p.panel().colorStrip();
        ASSERT_NE(strip, nullptr);
        const auto dry = p.master(6.0);
        ASSERT_TRUE(chooseIn(strip->presetMenu(), QStringLiteral("TWISTER")));
        strip->smartButton()->click();
        p.render(1);
        EXPECT_TRUE(strip->smartButton()->active());
        EXPECT_EQ(strip->presetMenu()->text(), QStringLiteral("TWISTER"));
        EXPECT_DOUBLE_EQ(strip->controlsOpacity(), 0.35);
        // The sweep: deck 1's colour knob turned up plays the preset.
        p.s.model().engine().send(EngineCommand::deckFloat(CommandKind::colorFX, 1, 0.95f));
        EXPECT_GT(difference(dry, p.master(6.0)), 0.05);
        p.s.model().engine().send(EngineCommand::deckFloat(CommandKind::colorFX, 1, 0.5f));
        strip->smartButton()->click();
        p.render(1);
        EXPECT_DOUBLE_EQ(strip->controlsOpacity(), 1.0);

        // Multi mode: a channel group per shown deck; a channel's effect and switch.
        ColorFxControls* c = strip->controls();
        EXPECT_TRUE(c->hintShown());
        c->multiButton()->click();
        p.render(1);
        EXPECT_FALSE(c->hintShown());
        ASSERT_NE(c->channelMenu(2), nullptr);
        EXPECT_TRUE(ProbeRegistry::shared().text("cfxOn1"));
        EXPECT_EQ(ProbeRegistry::shared().text("cfxMulti"), ui("fx.multi"));
        ASSERT_TRUE(chooseIn(c->channelMenu(2), QStringLiteral("SPACE")));
        c->channelToggle(2)->click();
        p.render(1);
        EXPECT_EQ(ProbeRegistry::shared().text("cfx2"), QStringLiteral("SPACE"));
        EXPECT_FALSE(c->channelToggle(2)->on());
        // Single mode again: one FILTER button for a unit without buttons of its own, lit.
        c->multiButton()->click();
        p.render(1);
        ASSERT_EQ(c->effectButtons().size(), 1u);
        EXPECT_TRUE(static_cast<SmallButton*>(c->effectButtons()[0])->active());
        // The parameter pop-over of unit 1 for REVERB: two knobs, two buttons, a snapshot.
        p.s.model().engine().send(EngineCommand::fx(1, FxControl::select(int(BeatEffect::reverb))));
        p.render(1);
        BeatFxParamButton* params = strip->paramButton(1);
        params->button()->click();
        ASSERT_TRUE(params->row());
        EXPECT_TRUE(params->row()->knob(0) && params->row()->knob(1) && params->row()->button(0) && params->row()->button(1));
        EXPECT_EQ(params->row()->noneText(), nullptr);
        p.s.h.engine->sent.clear();
        params->row()->knob(1)->onChange(0.25f);
        ASSERT_FALSE(p.s.h.engine->sent.empty());
        EXPECT_EQ(p.s.h.engine->sent.back().p.fx.control.kind, FxControl::Kind::param);
        EXPECT_FLOAT_EQ(p.s.h.engine->sent.back().p.fx.control.amount, 0.25f);
        params->toggle();
        EXPECT_FALSE(params->shown());
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(EffectPanel, AMergeEffectBuildsAndItsReleaseGivesTheDryBack) {
    LayoutCheck::setEnabledForTesting(true);
    {
        Playing p(true);
        MergeFxRows* rows = p.panel().mergeRows();
        EXPECT_FALSE(rows->isVisible());
        EffectPreferenceSections prefs(p.s.model());
        prefs.mergeFx()->enable()->click();
        p.render(1);
        rows = p.panel().mergeRows();
        ASSERT_TRUE(rows->isVisible());
        EXPECT_TRUE(ProbeRegistry::shared().text("mfx"));
        EXPECT_EQ(ProbeRegistry::shared().text("mfx1"), QStringLiteral("SNARE RISER"));
        EXPECT_EQ(entries(rows->slotMenu(1)).last(), ui("fx.mfx.slot", {int64_t(4)}) + QStringLiteral("  ECHO DROP"));
        EXPECT_TRUE(rows->deckButton(1, 1)->active());
        EXPECT_TRUE(rows->deckButton(2, 2)->active());

        const auto dry = p.master(10.0, 2.0);
        // The same stretch again, the unit started just before it (a seek is not made while it plays).
        p.master(10.0, 0.0);
        rows->onToggle(1)->click();
        const auto built = p.playOn(2.0);
        EXPECT_TRUE(rows->onToggle(1)->on());
        EXPECT_TRUE(rows->unitKnob(1)->enabledKnob());
        EXPECT_GT(difference(dry, built), 0.05);
        rows->onToggle(1)->click();  // release
        // Play on until the unit is idle again.
        for (int i = 0; i < 200 && p.s.model().fxParity().merge()[0].phase != MergeFxState::Phase::idle; ++i) p.render(20);
        EXPECT_EQ(p.s.model().fxParity().merge()[0].phase, MergeFxState::Phase::idle);
        EXPECT_FALSE(rows->onToggle(1)->on());
        p.render(400);  // the release's tails die away
        EXPECT_LT(difference(dry, p.master(10.0, 2.0)), 0.02);

        // The settings: a new type puts its default parts back; a locked slot cannot be edited.
        rows->toggleSettings();
        MergeFxSettingsView* view = rows->settingsView();
        ASSERT_NE(view, nullptr);
        QComboBox* type = view->slot(1).type;
        type->setCurrentIndex(type->findData(int(MergeFxType::zipDrop)));
        emit type->activated(type->currentIndex());
        p.render(1);
        EXPECT_EQ(p.s.model().fxParity().mergeSettings().slot1, MergeFxPreset::defaultPreset(MergeFxType::zipDrop));
        view->slot(1).lock->click();
        EXPECT_FALSE(view->slot(1).type->isEnabled());
        EXPECT_TRUE(view->slot(1).lock->isEnabled());
        EXPECT_EQ(view->slot(3).drop->count(), 6);
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(EffectPanel, TouchingTheSlideStripPlaysTheLitEffect) {
    LayoutCheck::setEnabledForTesting(true);
    {
        Playing p(true);
        p.s.model().setSlideFxShown(true);
        p.s.settle();
        auto* panel = find<SlideFxPanel>(p.s.window());
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(ProbeRegistry::shared().probes().count("slideFx"));
        EXPECT_EQ(ProbeRegistry::shared().text("slideDecks1"), QStringLiteral("1"));
        const auto dry = p.master(12.0);
        panel->effectButton(1, 0)->click();
        p.render(1);
        EXPECT_EQ(p.s.model().fxFeed().slide()[0].lit, 0);
        SlideFxTouchStrip* strip = panel->strip(1);
        strip->dragTo(strip->width() * 0.8);
        p.render(1);
        EXPECT_EQ(ProbeRegistry::shared().text("slideStrip1"), QStringLiteral("touched"));
        EXPECT_TRUE(strip->highlighted());
        EXPECT_GT(difference(dry, p.master(12.0)), 0.01);
        // A drag that is already touching sends positions only; letting go sends the touch alone.
        p.s.h.engine->sent.clear();
        strip->dragTo(strip->width() * 2);
        strip->endDrag();
        std::vector<std::pair<int, float>> sent;
        for (const auto& c : p.s.h.engine->sent)
            if (c.kind == CommandKind::effect && c.p.effect.sub == uint8_t(EffectKind::slideFx))
                sent.push_back({c.p.effect.control, c.p.effect.control == uint8_t(SlideFxControl::Kind::slider) ? c.p.effect.f
                                                                                                               : float(c.p.effect.flag)});
        const std::vector<std::pair<int, float>> want{{int(SlideFxControl::Kind::slider), 1.0f},
                                                      {int(SlideFxControl::Kind::touch), 0.0f}};
        EXPECT_EQ(sent, want);
        p.render(1);
        EXPECT_FALSE(strip->highlighted());
        EXPECT_EQ(SlideFxTouchStrip::position(-3, 140), 0.0f);
        EXPECT_EQ(SlideFxTouchStrip::position(0.5, 0.5), 0.5f);  // narrower than a point: x itself
        EXPECT_EQ(SlideFxTouchStrip::position(200, 140), 1.0f);
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(EffectPanel, APadGetsItsEffectInTheEditorAndPlaysIt) {
    LayoutCheck::setEnabledForTesting(true);
    {
        Playing p(true);
        p.s.model().setPadMode("PadFx1", 1);
        PadsPanel panel(p.s.model(), 1, 2, 196);
        panel.resize(196, 200);
        panel.show();
        p.s.settle();
        panel.refresh();
        auto* pad = dynamic_cast<PadFxPadView*>(panel.shown()->pads()[2]);
        ASSERT_NE(pad, nullptr);
        auto* edit = find<PadFxEditButton>(panel);
        ASSERT_NE(edit, nullptr);
        edit->click();
        ASSERT_TRUE(p.s.model().fxParity().padFxEditing());
        auto click = [](QWidget* w, QEvent::Type type) {
            QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        click(pad, QEvent::MouseButtonPress);
        click(pad, QEvent::MouseButtonRelease);
        auto* editor = dynamic_cast<PadFxEditor*>(pad->editor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(ProbeRegistry::shared().text("padFxEditorTitle"), ui("padfx.editor.title", {int64_t(1), int64_t(3)}));
        editor->setGroup(PadFxGroup::beatFx);
        SmallButton* echo = nullptr;
        for (SmallButton* b : editor->effectButtons())
            if (b->text() == QStringLiteral("ECHO")) echo = b;
        ASSERT_NE(echo, nullptr);
        echo->click();
        ASSERT_TRUE(p.s.model().fxParity().padFxPreset(2));
        EXPECT_EQ(p.s.model().fxParity().padFxPreset(2)->beatEffect(), BeatEffect::echo);
        EXPECT_TRUE(echo->active());
        // Typed values: without the locale, refused when not finite, clamped.
        struct Typed {
            const char* text;
            std::optional<int> value;
        };
        for (const Typed& t : {Typed{" 45 %", 45}, Typed{"+12.5", 13}, Typed{"inf", std::nullopt}, Typed{"nan", std::nullopt},
                               Typed{"1,5", std::nullopt}, Typed{"-20", 0}, Typed{"150", 100}}) {
            SCOPED_TRACE(t.text);
            const auto before = editor->shown();
            editor->valueField()->setText(QString::fromLatin1(t.text));
            editor->submitValue();
            const auto par = editor->shown().parameter();
            ASSERT_TRUE(par);
            if (t.value) {
                EXPECT_EQ(par->value, std::clamp(*t.value, par->low, par->high));
            } else {
                EXPECT_EQ(editor->shown(), before);
            }
            EXPECT_EQ(editor->valueField()->text(), QString::number(par->value));
        }
        editor->closeButton()->click();
        EXPECT_FALSE(pad->editing());
        edit->click();
        ASSERT_FALSE(p.s.model().fxParity().padFxEditing());

        const auto dry = p.master(14.0);
        p.master(14.0, 0.0);
        click(pad, QEvent::MouseButtonPress);
        const auto held = p.playOn(1.0);
        EXPECT_NE(p.s.h.engine->mixEngine()->padFxHeld(1) & (1u << 2), 0u);  // the engine holds pad slot 2
        click(pad, QEvent::MouseButtonRelease);
        int presses = 0;
        for (const auto& c : p.s.h.engine->sent)
            if (c.kind == CommandKind::padFx && c.p.deckSlot.flag) ++presses;
        EXPECT_EQ(presses, 1);
        (void)dry;
        (void)held;
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

TEST(EffectPanel, PadEditorKnownAnswers) {
    ShellHarness s;
    EffectsParityModel& m = s.model().fxParity();
    struct Case {
        PadFxPreset preset;
        const char* text;
        bool level;
        float stored;
    };
    PadFxPreset filter;
    filter.kind = PadFxPreset::Kind::color;
    filter.effect = int(ColorEffect::filter);
    filter.value = -0.6f;
    PadFxPreset noise;
    noise.kind = PadFxPreset::Kind::beat;
    noise.effect = 3;
    for (const Case& c : {Case{filter, "30", false, -0.3f}, Case{noise, "150", true, 1.0f}}) {
        m.setPadFx(7, c.preset);
        PadFxEditor editor(m, 7, [] {});
        if (c.level) {
            ASSERT_TRUE(editor.levelRow()->isVisibleTo(&editor));
            editor.levelField()->setText(QString::fromLatin1(c.text));
            editor.submitLevel();
            EXPECT_FLOAT_EQ(m.padFxPreset(7)->level, c.stored);
            EXPECT_EQ(editor.levelField()->text(), QStringLiteral("100"));
        } else {
            editor.valueField()->setText(QString::fromLatin1(c.text));
            editor.submitValue();
            EXPECT_FLOAT_EQ(m.padFxPreset(7)->value, c.stored);
        }
    }
    EXPECT_EQ(PadFxEditor::beatsLabel(3), QStringLiteral("3"));
    EXPECT_EQ(PadFxEditor::beatsLabel(0.3), QStringLiteral("1/3"));
    EXPECT_EQ(PadFxEditor::beatsLabel(0.75), QStringLiteral("3/4"));
    PadFxEditor fallback(m, 40, [] {});
    EXPECT_EQ(fallback.shown().effect, 1);
}

TEST(EffectPanel, ReleaseLeverPreferencesReadAndWriteTheStoredLengths) {
    LayoutCheck::setEnabledForTesting(true);
    {
        ShellHarness s;
        EffectPreferenceSections prefs(s.model());
        EXPECT_EQ(ProbeRegistry::shared().text("prefReleaseFx0"), QStringLiteral("10,8,5"));
        EXPECT_EQ(ProbeRegistry::shared().text("prefReleaseFx1"), QStringLiteral("6,4,3"));
        EXPECT_EQ(ProbeRegistry::shared().text("prefReleaseFx2"), QStringLiteral("9,7,6"));
        ReleaseFxBeatRow* echo = prefs.releaseFx()->row(ReleaseEffect::echo);
        EXPECT_EQ(echo->picker(1)->count(), 6);
        EXPECT_EQ(echo->picker(2)->count(), 11);
        Defaults& d = s.model().fxParity().defaults();
        d.set("kVinylBreakBeatValue1", int64_t(2));
        ReleaseFxBeatRow* vinyl = prefs.releaseFx()->row(ReleaseEffect::vinylBrake);
        vinyl->refresh();
        EXPECT_EQ(vinyl->picker(0)->currentText(), QStringLiteral("-"));
        vinyl->picker(0)->setCurrentIndex(vinyl->picker(0)->findData(8));
        emit vinyl->picker(0)->activated(vinyl->picker(0)->currentIndex());
        EXPECT_EQ(d.intValue("kVinylBreakBeatValue1"), 8);
        EXPECT_EQ(vinyl->picker(0)->currentText(), QStringLiteral("4/1"));
        // The colour effect on the sampler is stored for the controller side.
        prefs.cfxOnSampler()->toggle()->click();
        EXPECT_EQ(d.boolValue(CfxOnSamplerSetting::key), true);
    }
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

}  // namespace
}  // namespace effect_panel_test
}  // namespace sorvane
