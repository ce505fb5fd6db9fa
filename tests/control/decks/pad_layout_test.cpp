// User pad layouts: sixteen cells always, pad effect combinations found in a bank, the upgrade of
// untouched older defaults, and the stored form.
#include <gtest/gtest.h>

#include "control/decks/pad_layout.h"

namespace sorvane {
namespace pad_layout_test {
namespace {

using F = PadFunction;
using K = PadFunction::Kind;

TEST(PadLayout, CellsAndCombinations) {
    EXPECT_EQ(PadLayout({F(K::hotCue, 0), F(K::hotCue, 1), F(K::hotCue, 2)}).cells.size(), 16u);
    EXPECT_EQ(PadLayout(std::vector<F>(20, F(K::keySync, 0))).cells.size(), 16u);
    EXPECT_EQ(PadLayout({F(K::hotCue, 0)}).cells[15], F());
    for (const auto& l : PadLayout::defaults()) EXPECT_EQ(l.cells.size(), 16u);
    ASSERT_EQ(PadFxCombination::presets().size(), 16u);

    EXPECT_EQ(F::padFxCombination(0).value, 32);
    EXPECT_EQ(F::padFxCombination(99).value, 47);
    struct Number {
        F cell;
        std::optional<int> number;
    };
    for (const Number& n : {Number{F(K::padFx, 31), std::nullopt}, Number{F(K::padFx, 32), 1}, Number{F(K::padFx, 47), 16},
                            Number{F(K::padFx, 48), std::nullopt}, Number{F(K::hotCue, 32), std::nullopt},
                            Number{F(K::padFx, std::nan("")), std::nullopt}})
        EXPECT_EQ(n.cell.combinationNumber(), n.number) << n.cell.value;
    EXPECT_FALSE(F(K::transport, 12).available());
    EXPECT_TRUE(F(K::transport, 11).available());
    EXPECT_EQ(F::appFunction(F::Transport::bpmUp), "TempoIncMedium");

    // Combination 8 is an echo of a quarter beat: of a half and an eighth, equally far, the first.
    const PadFxPreset echo = PadFxCombination::presets()[7];
    EXPECT_DOUBLE_EQ(echo.beats, 0.25);
    PadFxPreset half = echo, eighth = echo;
    half.beats = 0.5;
    eighth.beats = 0.125;
    EXPECT_EQ(PadFxCombination::slot(8, {PadFxPreset{}, half, eighth}), 1);
    EXPECT_EQ(PadFxCombination::slot(8, {eighth, half}), 0);
    EXPECT_EQ(PadFxCombination::slot(8, {half, echo}), 1);  // an equal preset first
    EXPECT_FALSE(PadFxCombination::slot(2, {half}));
    EXPECT_FALSE(PadFxCombination::slot(17, {echo}));
}

TEST(PadLayout, UntouchedOldDefaultsMoveToTheNewOnes) {
    const auto& now = PadLayout::defaults();
    const auto& old = PadLayout::previousDefaults();
    EXPECT_EQ(PadLayout::upgraded(old), now);
    EXPECT_EQ(PadLayout::upgraded({}), now);
    auto edited = old;
    edited[1].cells[0] = F(K::beatJump, 2);
    const auto up = PadLayout::upgraded(edited);
    EXPECT_EQ(up[0], now[0]);
    EXPECT_EQ(up[1], edited[1]);
    EXPECT_EQ(up[7], now[7]);
    const auto three = PadLayout::upgraded({edited[1], edited[1], edited[1]});
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(three[3], now[0]);
    EXPECT_EQ(three[7], now[4]);
}

TEST(PadLayout, StoredForm) {
    const PadLayout l({F(K::beatJump, -4), F::padFxCombination(3)});
    const auto j = l.toJson();
    EXPECT_EQ(j.dump().rfind(R"({"cells":[{"kind":"beatJump","value":-4.0},)", 0), 0u) << j.dump();
    auto back = PadLayout::fromJson(Json::parse(j.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l);
    EXPECT_FALSE(PadLayout::fromJson(Json::parse(R"({"cells":[{"kind":"BeatJump","value":-4}]})")));
    EXPECT_FALSE(PadLayout::fromJson(Json::parse(R"({"cells":[{"kind":"beatJump"}]})")));
    const auto short_ = PadLayout::fromJson(Json::parse(R"({"cells":[{"kind":"hotCue","value":2}]})"));
    ASSERT_TRUE(short_);
    EXPECT_EQ(short_->cells.size(), 1u);  // decoding keeps the stored count
    const auto list = PadLayout::listFromJson(Json::parse(R"([{"cells":[]},{"cells":[{"kind":"keySync","value":0}]}])"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
}

}  // namespace
}  // namespace pad_layout_test
}  // namespace sorvane
