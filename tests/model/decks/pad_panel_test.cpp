#include <gtest/gtest.h>

#include "model/decks/pad_content.h"
#include "model/decks/pad_panel.h"
#include "platform/strings.h"

namespace sorvane {
namespace pad_panel_test {
namespace {

PadRowItem item(double w, double h = 20, bool header = false) {
    return {[w, h](std::optional<double>) { return RowSize{w, h}; }, header};
}

std::vector<std::vector<size_t>> lineItems(const PadControlRow::Arrangement& a) {
    std::vector<std::vector<size_t>> out;
    for (const auto& l : a.lines) out.push_back(l.items);
    return out;
}

using Lines = std::vector<std::vector<size_t>>;

TEST(PadControlRowTest, OneLineWhileItFitsWithinHalfAPoint) {
    PadControlRow row;  // spacing 6
    const std::vector<PadRowItem> items = {item(40, 20, true), item(30), item(30)};  // 112 wide
    auto a = row.arrange(111.5, items);
    EXPECT_EQ(lineItems(a), (Lines{{0, 1, 2}}));
    EXPECT_DOUBLE_EQ(a.lines[0].width, 112);
    a = row.arrange(111.4, items);
    EXPECT_EQ(a.lines.size(), 2u);
    // Without a width, or with an infinite one, the row never wraps.
    EXPECT_EQ(lineItems(row.arrange(std::nullopt, items)), (Lines{{0, 1, 2}}));
    EXPECT_EQ(lineItems(row.arrange(std::numeric_limits<double>::infinity(), items)), (Lines{{0, 1, 2}}));
    EXPECT_EQ(row.sizeThatFits(std::nullopt, items), (RowSize{112, 20}));
    EXPECT_TRUE(row.arrange(100, {}).lines.empty());
    EXPECT_EQ(row.sizeThatFits(100, {}), (RowSize{0, 0}));
}

TEST(PadControlRowTest, HeaderWrappingWinsTiesAndOrderWinsWithFewerLines) {
    PadControlRow row;
    // The menu and a fit, a and b fit, all three do not: both breakings give two lines.
    const std::vector<PadRowItem> tie = {item(50, 20, true), item(40), item(40)};
    EXPECT_EQ(lineItems(row.arrange(100, tie)), (Lines{{0}, {1, 2}}));
    // One header above six small controls that fit together.
    std::vector<PadRowItem> six = {item(60, 20, true)};
    for (int i = 0; i < 6; ++i) six.push_back(item(20));
    EXPECT_EQ(lineItems(row.arrange(150, six)), (Lines{{0}, {1, 2, 3, 4, 5, 6}}));
    // Keeping the order needs two lines where the header wrapping needs three.
    const std::vector<PadRowItem> order = {item(30), item(30), item(30, 20, true), item(30), item(30)};
    EXPECT_EQ(lineItems(row.arrange(102, order)), (Lines{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(lineItems(row.arrange(100, order)), (Lines{{2}, {0, 1}, {3, 4}}));  // three each: headers first
}

TEST(PadControlRowTest, WideChildIsMeasuredAgainAndSitsAlone) {
    PadControlRow row;
    std::optional<double> askedWith;
    PadRowItem wide{[&](std::optional<double> w) {
                        if (w) askedWith = w;
                        return w ? RowSize{*w, 40} : RowSize{300, 20};
                    },
                    false};
    const std::vector<PadRowItem> items = {item(30, 20, true), wide, item(30)};
    const auto a = row.arrange(120, items);
    EXPECT_EQ(askedWith, 120);
    EXPECT_EQ(a.sizes[1], (RowSize{120, 40}));
    EXPECT_EQ(lineItems(a), (Lines{{0}, {1}, {2}}));
    // Height: 20 + 40 + 20 and two gaps of 2.
    EXPECT_EQ(row.sizeThatFits(120, items), (RowSize{120, 84}));
}

TEST(PadControlRowTest, ReportedWidthNeverExceedsTheProposal) {
    PadControlRow row;
    const std::vector<PadRowItem> items = {item(200)};  // its ideal width measured again stays 200
    EXPECT_EQ(row.sizeThatFits(100, items).width, 100);
}

TEST(PadControlRowTest, EachLineIsCentredOnItsOwn) {
    PadControlRow row;
    const std::vector<PadRowItem> items = {item(50, 10, true), item(40, 20), item(40, 16)};
    const auto f = row.place({10, 5, 100, 60}, items);
    EXPECT_EQ(f[0], (PadControlRow::Rect{35, 5, 50, 10}));  // line 1: 50 wide, centred
    // Line 2 (86 wide) starts at 10 + 7 and 2 below line 1; the shorter child is centred on it.
    EXPECT_EQ(f[1], (PadControlRow::Rect{17, 17, 40, 20}));
    EXPECT_EQ(f[2], (PadControlRow::Rect{63, 19, 40, 16}));
    // A line wider than the bounds starts at the left edge.
    const auto over = row.place({10, 0, 30, 60}, {item(50)});
    EXPECT_EQ(over[0].x, 10);
}

TEST(PadPanelStateTest, FollowsTheDecksPages) {
    PadPanelState s;
    s.keyPage = 2;
    s.memoryShown = true;
    s.follow({8, 0, 8, 2, 12}, "PadFx2");
    EXPECT_EQ(s.hotCueBank, 1);  // I-P
    EXPECT_EQ(s.padFxPage, 1);
    EXPECT_EQ(s.loopFirst, 2);
    EXPECT_EQ(s.jumpFirst, 8);
    EXPECT_EQ(s.keyPage, 2);
    EXPECT_TRUE(s.memoryShown);
    s.follow({7, 8, 0, -3, 4}, "PadFx1");
    EXPECT_EQ(s.hotCueBank, 0);
    EXPECT_EQ(s.padFxPage, 1);  // PadFx1 reads padFx1
    EXPECT_EQ(s.loopFirst, 0);
}

TEST(PadPanelStateTest, PublishesTheOtherPadFxPageAsTheDeckHasIt) {
    PadPanelState s;
    s.hotCueBank = 1;
    s.padFxPage = 1;
    s.loopFirst = 0;
    s.jumpFirst = 8;
    const PadView current{0, 8, 0, 4, 4};
    EXPECT_EQ(s.published("PadFx2", current), (PadView{8, 8, 8, 0, 8}));
    s.padFxPage = 0;
    EXPECT_EQ(s.published("PadFx2", current), (PadView{8, 8, 0, 0, 8}));
    EXPECT_EQ(s.published("PadFx1", {0, 0, 8, 4, 4}), (PadView{8, 0, 8, 0, 8}));
}

TEST(PadPanelStateTest, PageButtonsClampAndPublishExceptKeyShift) {
    using St = PadPanelState::Step;
    PadPanelState s;
    EXPECT_TRUE(s.step(St::jumpSmaller));
    EXPECT_EQ(s.jumpFirst, 0);
    EXPECT_TRUE(s.step(St::jumpSmaller));  // unchanged, still published
    EXPECT_EQ(s.jumpFirst, 0);
    s.jumpFirst = 8;
    EXPECT_TRUE(s.step(St::jumpLarger));
    EXPECT_EQ(s.jumpFirst, 8);
    EXPECT_TRUE(s.step(St::loopDown));
    EXPECT_EQ(s.loopFirst, 8);
    EXPECT_EQ(PadTables::lastKeyPage(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(s.step(St::keyDown));
    EXPECT_EQ(s.keyPage, 3);
    EXPECT_FALSE(s.step(St::keyUp));
    EXPECT_EQ(s.keyPage, 2);
    EXPECT_TRUE(s.step(St::bank));
    EXPECT_EQ(s.hotCueBank, 1);
    EXPECT_TRUE(s.step(St::fxPage));
    EXPECT_EQ(s.padFxPage, 1);
}

TEST(PadPanelStateTest, ModeTitlesAndRowControls) {
    PadPanelState s;
    EXPECT_EQ(PadTables::modes().size(), 21u);
    EXPECT_EQ(PadTables::modes()[13].id, "User1");
    EXPECT_EQ(PadTables::modes()[20].key, "pads.mode.user8");
    struct Case {
        std::string mode, key;
        PadRowControls controls;
    };
    for (const Case& c : {Case{"HotCue", "pads.mode.hotCue", PadRowControls::bank},
                          Case{"PadFx2", "pads.mode.hotCue", PadRowControls::padFx},
                          Case{"PadFx1", "pads.mode.padFx", PadRowControls::padFx},
                          Case{"VelocitySampler", "pads.mode.sampler", PadRowControls::sampler},
                          Case{"SlicerLoop", "pads.mode.slicerLoop", PadRowControls::sampler},
                          Case{"User3", "pads.mode.user3", PadRowControls::sampler},
                          Case{"Keyboard", "pads.mode.keyboard", PadRowControls::keyboard},
                          Case{"Stems", "pads.mode.stems", PadRowControls::stems},
                          Case{"KeyShift", "pads.mode.keyShift", PadRowControls::keyShift},
                          Case{"Mystery", "pads.mode.hotCue", PadRowControls::none}}) {
        EXPECT_EQ(s.modeTitleKey(c.mode), c.key) << c.mode;
        EXPECT_EQ(padRowControls(s, c.mode), c.controls) << c.mode;
    }
    s.memoryShown = true;
    EXPECT_EQ(s.modeTitleKey("BeatLoop"), "pads.mode.memoryCue");
    EXPECT_EQ(padRowControls(s, "BeatLoop"), PadRowControls::memorySave);
}

TEST(PadGridTest, CellsByMode) {
    PadPanelState s;
    s.hotCueBank = 1;
    EXPECT_EQ(padCell(s, "HotCue", 0).index, 8);
    EXPECT_EQ(padCell(s, "HotCue", 7).index, 15);

    struct Jump {
        int first;
        double beats0, beats2, beats4, beats6;
        bool fine;
    };
    for (const Jump& j : {Jump{0, 1, 1.0 / 8, 1.0 / 4, 1.0 / 2, true}, Jump{4, 1, 2, 4, 8, false},
                          Jump{8, 16, 32, 64, 128, false}}) {
        s.jumpFirst = j.first;
        EXPECT_EQ(padCell(s, "BeatJump", 0).jump, (PadTables::JumpSize{-j.beats0, j.fine}));
        EXPECT_EQ(padCell(s, "BeatJump", 1).jump, (PadTables::JumpSize{j.beats0, j.fine}));
        EXPECT_EQ(padCell(s, "BeatJump", 2).jump->beats, -j.beats2);
        EXPECT_EQ(padCell(s, "BeatJump", 5).jump->beats, j.beats4);
        EXPECT_EQ(padCell(s, "BeatJump", 7).jump->beats, j.beats6);
    }

    using K = PadTables::KeyPad::Kind;
    s.keyPage = 0;
    EXPECT_EQ(padCell(s, "KeyShift", 0).key, (PadTables::KeyPad{K::down, 0}));
    EXPECT_EQ(padCell(s, "KeyShift", 4).key, (PadTables::KeyPad{K::shift, -1}));
    s.keyPage = 3;
    EXPECT_EQ(padCell(s, "KeyShift", 0).key, (PadTables::KeyPad{K::shift, -11}));
    EXPECT_EQ(padCell(s, "KeyShift", 3).key, (PadTables::KeyPad{K::shift, 12}));
    for (int i = 4; i < 8; ++i) EXPECT_FALSE(padCell(s, "KeyShift", i).key);

    s.padFxPage = 1;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(padCell(s, "PadFx2", i).kind, PadCell::Kind::padFx);
        EXPECT_EQ(padCell(s, "PadFx2", i).slot, 24 + i);
        EXPECT_EQ(padCell(s, "PadFx1", i).slot, 8 + i);
    }
    s.loopFirst = 0;
    EXPECT_EQ(padCell(s, "BeatLoop", 3).loopFirst, 0);
    EXPECT_EQ(padCell(s, "HotCue", 3).loopFirst, 4);
    EXPECT_EQ(padCell(s, "Keyboard", 2).kind, PadCell::Kind::keyboard);
    EXPECT_EQ(padCell(s, "SampleScratch", 2).kind, PadCell::Kind::sampler);
    EXPECT_EQ(padCell(s, "Stems", 2).kind, PadCell::Kind::stems);
    const PadCell other = padCell(s, "Mystery", 5);
    EXPECT_EQ(other.kind, PadCell::Kind::pad);
    EXPECT_EQ(other.mode, "Mystery");
    EXPECT_EQ(other.index, 5);
}

TEST(PadGridTest, MemoryListKeepsTheGridsHeight) {
    EXPECT_EQ(padGridHeight(2, false), 124);
    EXPECT_EQ(padGridHeight(2, true), 100);
    EXPECT_EQ(padGridHeight(4, false), 60);
    EXPECT_EQ(padGridHeight(4, true), 48);
}

TEST(MemoryRowsTest, LoopsArmingColoursAndComments) {
    DeckDisplay d;
    EXPECT_TRUE(memoryRows(d).empty());
    DeckSnapshot s;
    s.memoryCues = {10, 20, 30, 83.4567, 40};
    s.memoryLoopEnds = {12, 20, 31.0005};  // plain cue, end not after, loop; the rest have none
    s.activeLoop = true;
    s.loopStart = 30.0009;
    s.loopEnd = 31;
    d.snapshot = s;
    d.memoryColors[83457] = CueColor{1, 2, 3};
    d.memoryComments[83457] = "drop";
    auto rows = memoryRows(d);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].loopEnd, 12);
    EXPECT_FALSE(rows[0].armed);
    EXPECT_FALSE(rows[1].loopEnd);
    EXPECT_EQ(rows[2].loopEnd, 31.0005);
    EXPECT_TRUE(rows[2].armed);  // both bounds within 1 ms
    EXPECT_FALSE(rows[4].loopEnd);
    EXPECT_EQ(rows[3].color, (CueColor{1, 2, 3}));
    EXPECT_EQ(rows[3].comment, "drop");
    EXPECT_EQ(rows[3].index, 3);

    s.loopStart = 30.0015;  // over 1 ms off: not armed
    d.snapshot = s;
    EXPECT_FALSE(memoryRows(d)[2].armed);
    s.loopStart = 30;
    s.activeLoop = false;  // set but not active
    d.snapshot = s;
    EXPECT_FALSE(memoryRows(d)[2].armed);
}

TEST(PadContentTest, KeyboardPadTexts) {
    const auto plus0 = KeyboardScreen::Entry::shift(0);
    auto c = keyboardPadContent(plus0, std::nullopt, std::nullopt);
    EXPECT_EQ(c.text, QStringLiteral("+0"));
    EXPECT_TRUE(c.dim);
    EXPECT_FALSE(c.active);
    EXPECT_EQ(keyboardPadContent(plus0, 20, std::nullopt).text, QStringLiteral("P +0"));
    DeckSnapshot s;
    s.loaded = true;
    s.keyShift = -12;
    c = keyboardPadContent(KeyboardScreen::Entry::shift(-12), 2, s);
    EXPECT_EQ(c.text, QStringLiteral("C -12"));
    EXPECT_FALSE(c.dim);
    EXPECT_TRUE(c.active);
    s.keyShift = 0;
    EXPECT_TRUE(keyboardPadContent({KeyboardScreen::Entry::Kind::keyReset, 0}, 2, s).dim);  // loaded, no shift
    EXPECT_TRUE(keyboardPadContent({KeyboardScreen::Entry::Kind::blank, 0}, 2, s).dim);
}

TEST(PadContentTest, PadLabelsByMode) {
    DeckSnapshot s;
    s.loaded = true;
    s.gridBPM = 120;
    s.hotCues[2] = 65.4;
    PadPanelState state;
    // Hot cue: the slot letter, the time or the comment; empty slots are dim.
    auto c = padContent(padCell(state, "HotCue", 2), s, false, std::nullopt);
    EXPECT_EQ(c.badge, QStringLiteral("C"));
    EXPECT_EQ(c.label, QStringLiteral("1:05"));
    EXPECT_FALSE(c.dim);
    EXPECT_EQ(padContent(padCell(state, "HotCue", 2), s, false, std::string("drop")).label, QStringLiteral("drop"));
    c = padContent(padCell(state, "HotCue", 3), s, false, std::nullopt);
    EXPECT_TRUE(c.dim);
    EXPECT_DOUBLE_EQ(c.badgeOpacity, 0.25);
    // Beat jump: minus sign, amount, beats word; without a grid only the fine pads stay lit.
    c = padContent(padCell(state, "BeatJump", 0), s, false, std::nullopt);
    EXPECT_EQ(c.label.toStdString(), "\u22121 " + L("pads.beats"));
    EXPECT_FALSE(c.hasBadge);
    state.jumpFirst = 0;
    c = padContent(padCell(state, "BeatJump", 1), std::nullopt, false, std::nullopt);
    EXPECT_EQ(c.label.toStdString(), "+" + L("pads.jumpFine"));
    EXPECT_FALSE(c.dim);
    EXPECT_TRUE(padContent(padCell(state, "BeatJump", 2), std::nullopt, false, std::nullopt).dim);
    // Beat loop: the table entry at place + first; lit while that loop runs.
    state.loopFirst = 4;
    s.loopActive = true;
    s.loopBeats = 0.25;
    c = padContent(padCell(state, "BeatLoop", 0), s, false, std::nullopt);
    EXPECT_EQ(c.label, QStringLiteral("1/4"));
    EXPECT_TRUE(c.active);
    // Key shift: zero with a plus sign, lit at the deck's shift.
    state.keyPage = 0;
    PadCell zero = padCell(state, "KeyShift", 4);
    zero.key = PadTables::KeyPad{PadTables::KeyPad::Kind::shift, 0};
    c = padContent(zero, s, false, std::nullopt);
    EXPECT_EQ(c.label, QStringLiteral("+0"));
    EXPECT_TRUE(c.active);
    EXPECT_TRUE(padContent(padCell(state, "KeyShift", 3), s, false, std::nullopt).dim);  // reset at shift 0
}

}  // namespace
}  // namespace pad_panel_test
}  // namespace sorvane
