// The effects state model: what it restores from the stored "effectsParity" and "padFxPresets",
// what it keeps aside when they cannot be read, when it saves, and the read-back that follows
// the engine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "model/features/effects_parity.h"
#include "model/model_harness.h"

namespace sorvane {
namespace effects_parity_test {
namespace {

using namespace sorvane::test;

DefaultsArray ints(std::initializer_list<int64_t> values) {
    DefaultsArray a;
    for (int64_t v : values) a.emplace_back(v);
    return a;
}

// The effect commands of a kind that were sent, as their effect arguments.
std::vector<EngineCommand::EffectArgs> effects(const RecordingEngine& e, EffectKind kind) {
    std::vector<EngineCommand::EffectArgs> out;
    for (const auto& c : e.sent)
        if (c.kind == CommandKind::effect && c.p.effect.sub == uint8_t(kind)) out.push_back(c.p.effect);
    return out;
}

void render(RecordingEngine& e, int blocks = 1) {
    std::vector<float> l(512), r(512);
    float* ch[2] = {l.data(), r.data()};
    for (int i = 0; i < blocks; ++i) e.mixEngine()->render(512, ch, 2, nullptr);
}

// Runs the event loop until the model's delayed saves have run.
void waitForSaves(const EffectsParityModel& m) {
    QElapsedTimer t;
    t.start();
    while (m.pendingSaves() > 0 && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

struct Fixture {
    explicit Fixture(std::optional<DefaultsDictionary> stored = std::nullopt) {
        if (stored) defaults->set("effectsParity", *stored);
    }
    EffectsParityModel& start() {
        model = std::make_unique<EffectsParityModel>(*defaults);
        model->onNotice = [this](const QString& text) { notices.push_back(text); };
        model->attach(&engine);
        return *model;
    }
    std::unique_ptr<Defaults> defaults = Defaults::inMemory();
    RecordingEngine engine{44100};
    std::unique_ptr<EffectsParityModel> model;
    std::vector<QString> notices;
};

TEST(EffectsParity, EmptyDefaultsSendOnlyTheMergeSettingsThreeTimes) {
    Fixture f;
    EffectsParityModel& m = f.start();
    const auto settings = effects(f.engine, EffectKind::mergeSettings);
    ASSERT_EQ(settings.size(), 3u);
    for (const auto& s : settings) {
        EXPECT_FALSE(s.flag);
        EXPECT_EQ(s.a, 0);
    }
    for (EffectKind k : {EffectKind::mergePreset, EffectKind::colorMode, EffectKind::colorChannelType, EffectKind::merge})
        EXPECT_TRUE(effects(f.engine, k).empty());
    EXPECT_EQ(m.cfxSingle().mode, ColorFxSingleSetting::Mode::defaultMode);
    EXPECT_TRUE(f.notices.empty());
    // Nothing was saved over the empty store by the restore itself.
    EXPECT_FALSE(f.defaults->object("effectsParity"));
}

TEST(EffectsParity, RestoreFollowsTheReadingRules) {
    Fixture f(DefaultsDictionary{
        {"mfxLocked", ints({1, 9, -2})},
        {"mfxEnabled", true},
        {"mfxStopAfter", "yes"},  // not a boolean: off, and kept aside
        {"cfxMulti", true},
        {"cfxTypes", ints({3, 5, 7, 1, 8})},
        {"mfxPresets", DefaultsArray{ints({0, 1, 2, 3, 4, 17, 200}), ints({1, 2, 3, 4, 5, 6}), ints({4, 0, 0, 0, 0}),
                                     ints({2, 0, 256, 0, 0})}},
        {"mfxDecks", ints({3, 4, 1})},
    });
    f.defaults->set("effects", DefaultsDictionary{{"cfx", int64_t(3)}});
    EffectsParityModel& m = f.start();
    EXPECT_EQ(m.mergeLocked(), std::set<int>{1});
    EXPECT_TRUE(m.mergeEnabled());
    EXPECT_FALSE(m.mergeStopAfter());
    EXPECT_EQ(m.cfxSingle().legacy, ColorEffect::noise);
    // Presets: slot 0 with its slots (200 reads as none), slot 2 from five bytes with its type's
    // default slots; slots 1 (six bytes) and 3 (a byte of 256) skipped.
    const auto presets = effects(f.engine, EffectKind::mergePreset);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].unit, 0);
    EXPECT_EQ(presets[0].c, 17 | 255 << 8);
    EXPECT_EQ(presets[1].unit, 2);
    const MergeFxPreset filterDrop = MergeFxPreset::defaultPreset(MergeFxType::filterDrop);
    EXPECT_EQ(presets[1].c, filterDrop.buildSlotRaw | filterDrop.dropSlotRaw << 8);
    const auto decks = effects(f.engine, EffectKind::merge);
    ASSERT_EQ(decks.size(), 2u);
    EXPECT_EQ(decks[0].unit, 1);
    EXPECT_EQ(decks[0].a, 3);
    EXPECT_EQ(decks[1].unit, 2);
    EXPECT_EQ(decks[1].a, 4);
    // The colour channels: the first four stored types.
    int channelTypes = 0, multi = 0;
    for (const auto& c : f.engine.sent) {
        if (c.kind != CommandKind::effect) continue;
        if (c.p.nested.sub == uint8_t(EffectKind::colorChannelType)) ++channelTypes;
        if (c.p.nested.sub == uint8_t(EffectKind::colorMode) && c.p.nested.flag) ++multi;
    }
    EXPECT_EQ(channelTypes, 4);
    EXPECT_EQ(multi, 1);
}

TEST(EffectsParity, UnreadableStateIsKeptAsideWithOneNoticeAndTheRestStillRestores) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> parity;
        std::optional<DefaultsValue> pads;
        std::vector<std::string> asideParity;
        bool asidePads;
        std::set<int> locked;
    };
    const std::vector<Case> cases{
        {"a whole dictionary of another type", DefaultsValue("garbage"), std::nullopt, {"effectsParity"}, false, {}},
        {"bad entries beside good ones",
         DefaultsValue(DefaultsDictionary{{"mfxLocked", ints({2})}, {"mfxPresets", "junk"}, {"snap1", int64_t(4)}}),
         std::nullopt, {"mfxPresets", "snap1"}, false, {2}},
        {"a pad bank that is no list of numbers", std::nullopt, DefaultsValue(DefaultsArray{"x"}), {}, true, {}},
        {"a pad bank with one bad entry", std::nullopt,
         DefaultsValue(DefaultsArray{DefaultsArray{9.0, 1.0, 1.0, 1.0, 0.0, 0.5}}), {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.parity) f.defaults->set("effectsParity", *c.parity);
        if (c.pads) f.defaults->set("padFxPresets", *c.pads);
        EffectsParityModel& m = f.start();
        EXPECT_EQ(f.notices.size(), 1u);
        EXPECT_EQ(m.mergeLocked(), c.locked);
        const auto aside = f.defaults->dictionaryValue(EffectsParityModel::kUnreadableKey).value_or(DefaultsDictionary{});
        std::vector<std::string> keys;
        for (const auto& [k, v] : aside) keys.push_back(k);
        EXPECT_EQ(keys, c.asideParity);
        if (c.parity && keys.size() == 1 && keys[0] == "effectsParity") {
            EXPECT_EQ(aside.at("effectsParity"), *c.parity);
        }
        const auto padsAside = f.defaults->dictionaryValue(EffectsParityModel::kUnreadablePadsKey);
        EXPECT_EQ(padsAside.has_value(), c.asidePads);
        if (c.asidePads) {
            EXPECT_EQ(padsAside->at("padFxPresets"), *c.pads);
        }
        // The bank's unreadable slots fall back to their defaults.
        EXPECT_EQ(m.padFx()[0], PadFxPreset::defaults()[0]);
    }
}

TEST(EffectsParity, NothingIsSavedBeforeTheStoredStateWasRead) {
    auto defaults = Defaults::inMemory();
    const DefaultsDictionary user{{"mfxLocked", ints({0, 3})}, {"custom", "kept"}};
    defaults->set("effectsParity", user);
    EffectsParityModel m(*defaults);  // never attached: no engine, nothing restored
    m.toggleLock(1);
    m.setMergeEnabled(true);
    m.setPadFx(4, PadFxPreset::defaults()[9]);
    EXPECT_EQ(defaults->dictionaryValue("effectsParity"), user);
    EXPECT_FALSE(defaults->object("padFxPresets"));
}

TEST(EffectsParity, SaveWritesItsKeysAndKeepsTheOthers) {
    Fixture f(DefaultsDictionary{{"cfxOn", true}, {"cfxChannelsOn", int64_t(3)}, {"elsewhere", "stays"}});
    EffectsParityModel& m = f.start();
    m.colorType(2, ColorEffect::space);  // single mode: the engine plays one type for all channels
    render(f.engine);
    m.toggleLock(7);                     // saves at once, no range check
    const auto d = f.defaults->dictionaryValue("effectsParity").value();
    EXPECT_FALSE(d.count("cfxOn"));
    EXPECT_FALSE(d.count("cfxChannelsOn"));
    EXPECT_EQ(d.at("elsewhere"), DefaultsValue("stays"));
    EXPECT_EQ(d.at("mfxLocked"), DefaultsValue(ints({7})));
    const auto* types = dictionaryEntry<DefaultsArray>(d, "cfxTypes");
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 4u);
    for (const auto& t : *types) EXPECT_EQ(t, (*types)[0]);
    waitForSaves(m);
}

TEST(EffectsParity, EachDelayedChangeSavesOnceAfterItsDelay) {
    Fixture f;
    EffectsParityModel& m = f.start();
    m.colorMode(true);
    m.colorType(1, ColorEffect::jet);
    m.colorType(2, ColorEffect::crush);
    EXPECT_EQ(m.pendingSaves(), 3);
    EXPECT_FALSE(f.defaults->object("effectsParity"));  // not before the delay
    render(f.engine);
    waitForSaves(m);
    EXPECT_EQ(m.pendingSaves(), 0);
    // The delayed save read the engine back first: the file holds what the engine plays.
    const auto d = f.defaults->dictionaryValue("effectsParity").value();
    EXPECT_EQ(d.at("cfxMulti"), DefaultsValue(true));
    EXPECT_EQ(d.at("cfxTypes"), DefaultsValue(ints({int64_t(ColorEffect::jet), int64_t(ColorEffect::crush), 0, 0})));
}

TEST(EffectsParity, ReadBackFollowsTheEngineAndTheSingleButtons) {
    Fixture f;
    EffectsParityModel& m = f.start();
    std::vector<ColorEffect> played;
    std::vector<float> params;
    m.onSingleEffect = [&](ColorEffect e) { played.push_back(e); };
    m.onColorParam = [&](float x) { params.push_back(x); };
    int changes = 0;
    QObject::connect(&m, &EffectsParityModel::changed, [&] { ++changes; });
    m.tick();
    EXPECT_EQ(changes, 0);  // nothing changed: nobody is woken
    f.engine.send(EngineCommand::globalFloat(CommandKind::colorFXParam, 0.8f));
    render(f.engine);
    m.tick();
    EXPECT_EQ(params, std::vector<float>{0.8f});
    EXPECT_TRUE(played.empty());
    f.engine.send(EngineCommand::globalInt(CommandKind::colorFXType, int(ColorEffect::space)));
    render(f.engine);
    m.tick();
    // No button carries SPACE: the selection stays, the single effect is still reported.
    EXPECT_EQ(played, std::vector<ColorEffect>{ColorEffect::space});
    EXPECT_EQ(m.selectedSingle(), 0);
    EXPECT_EQ(m.color().singleType, ColorEffect::space);
}

TEST(EffectsParity, MergeButtonStartsReleasesOrCancelsWithShift) {
    Fixture f;
    EffectsParityModel& m = f.start();
    bool shift = false;
    m.shiftHeld = [&] { return shift; };
    f.engine.sent.clear();
    m.mergeToggle(0);
    m.mergeToggle(3);
    EXPECT_TRUE(effects(f.engine, EffectKind::merge).empty());
    m.mergeToggle(1);
    shift = true;
    m.mergeToggle(2);
    const auto sent = effects(f.engine, EffectKind::merge);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].control, uint8_t(MergeFxControl::Kind::on));
    EXPECT_TRUE(sent[0].flag);  // idle: start
    EXPECT_EQ(sent[1].unit, 2);
    EXPECT_EQ(sent[1].control, uint8_t(MergeFxControl::Kind::cancel));
}

TEST(EffectsParity, LockedOrUnknownPresetSlotsAreLeftAlone) {
    Fixture f;
    EffectsParityModel& m = f.start();
    m.toggleLock(2);
    f.engine.sent.clear();
    for (int slot : {2, 4, -1}) m.setPreset(slot, MergeFxPreset::defaultPreset(MergeFxType::zipDrop));
    m.resetPreset(2);
    EXPECT_TRUE(effects(f.engine, EffectKind::mergePreset).empty());
    EXPECT_EQ(m.pendingSaves(), 0);
    m.setPreset(1, MergeFxPreset::defaultPreset(MergeFxType::zipDrop));
    EXPECT_EQ(effects(f.engine, EffectKind::mergePreset).size(), 1u);
    waitForSaves(m);
}

TEST(EffectsParity, PadPresetsEditSendSaveAndComeBack) {
    Fixture f;
    f.defaults->set("padFxPresets", DefaultsArray{DefaultsArray{0.0, 3.0, 2.0, 0.4, 0.0}});
    EffectsParityModel& m = f.start();
    ASSERT_TRUE(m.padFxPreset(0));
    EXPECT_EQ(m.padFxPreset(0)->effect, 3);
    EXPECT_FLOAT_EQ(m.padFxPreset(0)->level, 0.5f);  // a five-number entry
    EXPECT_EQ(m.padFxPreset(1), PadFxPreset::defaults()[1]);  // beyond the stored entries
    EXPECT_FALSE(m.padFxPreset(-1));
    EXPECT_FALSE(m.padFxPreset(32));
    f.engine.sent.clear();
    m.setPadFx(5, *m.padFxPreset(5));  // unchanged: nothing sent or written
    EXPECT_TRUE(f.engine.sent.empty());
    PadFxPreset p = *m.padFxPreset(5);
    p.level = 0.25f;
    m.setPadFx(5, p);
    ASSERT_EQ(f.engine.sent.size(), 1u);
    EXPECT_EQ(f.engine.sent[0].kind, CommandKind::padFxPreset);
    EffectsParityModel again(*f.defaults);
    again.attach(&f.engine);
    EXPECT_FLOAT_EQ(again.padFxPreset(5)->level, 0.25f);
}

TEST(EffectsParity, ASnapshotTheEngineTakesIsKeptUnderItsEffect) {
    Fixture f;
    EffectsParityModel& m = f.start();
    f.defaults->set("effectsParity", DefaultsDictionary{{"snap1", DefaultsDictionary{{"3", DefaultsArray{5.0, 0.1, 0.2, 0.0, 1.0}}}}});
    f.engine.send(EngineCommand::fx(2, FxControl::select(10)));
    render(f.engine);
    FxState st = f.engine.fxState(2);
    m.snapshot(2, st);
    render(f.engine);
    QElapsedTimer t;
    t.start();
    std::optional<DefaultsDictionary> snaps;
    while (t.elapsed() < 2000) {
        QCoreApplication::processEvents();
        const auto d = f.defaults->dictionaryValue("effectsParity").value_or(DefaultsDictionary{});
        if (const auto* s = dictionaryEntry<DefaultsDictionary>(d, "snap2")) {
            snaps = *s;
            break;
        }
        QThread::msleep(5);
    }
    ASSERT_TRUE(snaps);
    EXPECT_TRUE(snaps->count("10"));
    const auto d = f.defaults->dictionaryValue("effectsParity").value();
    EXPECT_TRUE(dictionaryEntry<DefaultsDictionary>(d, "snap1")->count("3"));  // the other unit's stay
    // In multi mode nothing is asked.
    st.multi = true;
    f.engine.sent.clear();
    m.snapshot(1, st);
    EXPECT_TRUE(f.engine.sent.empty());
}

}  // namespace
}  // namespace effects_parity_test
}  // namespace sorvane
