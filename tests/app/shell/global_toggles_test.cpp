// The global bar's mode switch and feature toggles, and the content's answer to the mode and to
// the model's browser fit.
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>

#include "app/fx_views/slide_fx_panel.h"
#include "app/browser/browser_panel.h"
#include "app/deck_views/deck_view_placeholders.h"
#include "app/shell/global_bar.h"
#include "app/shell/global_toggles.h"
#include "app/app_harness.h"
#include "model/features/groove_model.h"
#include "model/app/ui_text.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

namespace global_toggles_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

TEST(GlobalToggles, ModeMenuSwitchesToTheExportScreenAndBack) {
    ShellHarness s;
    s.show();
    ContentView& c = *s.window().content();
    AppModeMenu& menu = *c.globalBar()->modeMenu();
    EXPECT_EQ(menu.text(), AppModeMenu::name(AppMode::performance));
    ASSERT_EQ(menu.popup()->actions().size(), 4);
    menu.popup()->actions()[0]->trigger();  // EXPORT
    s.settle();
    EXPECT_EQ(s.h.modes.mode(), AppMode::exportMode);
    EXPECT_TRUE(c.exportScreen()->isVisible());
    EXPECT_FALSE(c.globalBar()->isVisible());
    EXPECT_FALSE(c.browser()->isVisible());
    // The EXPORT screen's own switch leads back.
    auto* back = static_cast<AppModeMenu*>(c.exportScreen()->findChild<QToolButton*>(QStringLiteral("appModeMenu")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), AppModeMenu::name(AppMode::exportMode));
    back->choose(AppMode::lighting);
    s.settle();
    // The other modes show the performance screen.
    EXPECT_FALSE(c.exportScreen()->isVisible());
    EXPECT_TRUE(c.globalBar()->isVisible());
    EXPECT_EQ(menu.text(), AppModeMenu::name(AppMode::lighting));
    EXPECT_EQ(s.shell->extraWindow("edit-mode"), nullptr);
    menu.choose(AppMode::edit);
    ASSERT_NE(s.shell->extraWindow("edit-mode"), nullptr);
    EXPECT_TRUE(s.shell->extraWindow("edit-mode")->isVisible());
}

TEST(GlobalToggles, SlideFxButtonTogglesThePanelChoice) {
    ShellHarness s;
    s.show();
    SlideFxGlobalButton& b = *s.window().content()->globalBar()->slideFxButton();
    EXPECT_FALSE(b.isOn());
    b.click();
    EXPECT_TRUE(s.model().slideFxShown());
    EXPECT_TRUE(b.isOn());
    b.click();
    EXPECT_FALSE(s.model().slideFxShown());
}

TEST(GlobalToggles, MonoSplitShowsOnlyWhereOfferedAndPressingAsksForTheOpposite) {
    ShellHarness s;
    s.show();
    MonoSplitToggle& t = *s.window().content()->globalBar()->monoSplit();
    ASSERT_EQ(s.model().monoSplitStatus(), 2);
    EXPECT_FALSE(t.isVisible());
    // An output device and a controller that offer it (named as the self-check names them).
    AudioDeviceDescription box;
    box.key = box.name = "Box";
    box.outputChannels = 4;
    box.nominalRate = 48000;
    box.rateRanges = {{48000, 48000}};
    box.periodRange = std::make_pair(64, 2048);
    s.h.backend.addDevice(box);
    const auto info = DeviceOutput::pick(s.h.backend, "Box");
    ASSERT_TRUE(info);
    s.model().selectOutput(*info);
    s.model().setMonoSplitNamesForCheck(std::string("KDC-200"), std::string("Box"));
    s.settle();
    ASSERT_EQ(s.model().monoSplitStatus(), 1);
    EXPECT_TRUE(t.isVisible());
    const bool wasOn = t.isOn();
    t.click();
    s.settle();
    EXPECT_EQ(s.model().monoSplitStatus(), wasOn ? 1 : 0);
    EXPECT_EQ(t.isOn(), !wasOn);
}

TEST(GlobalToggles, PcMasterOutShowsForAUnitBesideABuiltInOutput) {
    ShellHarness s;
    s.show();
    PcMasterOutToggle& t = *s.window().content()->globalBar()->pcMasterOut();
    EXPECT_FALSE(t.isVisible());
    auto add = [&](const std::string& name, AudioDeviceKind kind) {
        AudioDeviceDescription d;
        d.key = d.name = name;
        d.id = uint32_t(std::hash<std::string>{}(name));
        d.outputChannels = 2;
        d.nominalRate = 48000;
        d.rateRanges = {{48000, 48000}};
        d.periodRange = std::make_pair(64, 2048);
        d.kind = kind;
        s.h.backend.addDevice(d);
    };
    add("Built-in Audio", AudioDeviceKind::builtIn);
    add("Halvorn KDC-RB", AudioDeviceKind::other);
    s.model().selectOutput(*DeviceOutput::pick(s.h.backend, "Halvorn KDC-RB"));
    s.settle();
    ASSERT_TRUE(t.isVisible());
    EXPECT_TRUE(t.isOn());
    EXPECT_EQ(t.toolTip(), ui("pcMaster.help.on"));
    t.click();
    s.settle();
    EXPECT_FALSE(s.model().missing().pcMasterOut());
    EXPECT_FALSE(t.isOn());
    EXPECT_EQ(t.toolTip(), ui("pcMaster.help.off"));
}

std::vector<ToolPanel::Kind> toolPanels(ShellHarness& s) {
    std::vector<ToolPanel::Kind> out;
    // ToolPanel has no meta-object of its own: look through the widgets.
    for (auto* w : s.window().content()->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<ToolPanel*>(w)) out.push_back(p->kind());
        else if (dynamic_cast<SlideFxPanel*>(w)) out.push_back(ToolPanel::Kind::slideFx);
    return out;
}

TEST(GlobalToggles, PanelButtonsShowTheirPanelsInTheToolsAreaAndHideThemAgain) {
    ShellHarness s;
    s.show();
    GlobalBar& bar = *s.window().content()->globalBar();
    QScrollArea& tools = *s.window().content()->tools();
    using K = ToolPanel::Kind;
    struct Case {
        GlobalToggle* button;
        K panel;
        std::function<bool()> flag;
    } cases[] = {
        {bar.vovi7Buttons()->button(1), K::recording, [&] { return s.model().vovi7().recPanelShown(); }},
        {bar.micButton(), K::microphone, [&] { return s.model().missing().micPanelShown(); }},
        {bar.slideFxButton(), K::slideFx, [&] { return s.model().slideFxShown(); }},
        {bar.samplerButton(), K::sampler, [&] { return s.model().wave4().samplerShown(); }},
        {bar.mplButton(), K::mixPointLink, [&] { return s.model().mixPointLink().shown(); }},
        {bar.grooveButton(), K::groove, [&] { return s.model().groove().settings().shown; }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.button->isVisible());
        EXPECT_FALSE(c.flag());
        c.button->click();
        s.settle();
        EXPECT_TRUE(c.flag());
        EXPECT_TRUE(c.button->isOn());
        EXPECT_EQ(toolPanels(s), std::vector<K>{c.panel});
        // In the window's own (smallest) size too the area is on screen with room for the panel.
        EXPECT_TRUE(tools.isVisibleTo(&s.window())) << int(c.panel);
        EXPECT_GT(tools.maximumHeight(), 0) << int(c.panel);
        c.button->click();
        s.settle();
        EXPECT_FALSE(c.flag());
        EXPECT_FALSE(c.button->isOn());
        EXPECT_TRUE(toolPanels(s).empty());
    }
    // The mixer button follows the mixer panel of the deck area; the link button never acts.
    GlobalToggle* mixer = bar.vovi7Buttons()->button(0);
    EXPECT_EQ(mixer->isOn(), s.model().vovi7().mixerShown());
    mixer->click();
    EXPECT_EQ(mixer->isOn(), s.model().vovi7().mixerShown());
    EXPECT_FALSE(bar.vovi7Buttons()->button(3)->isEnabled());
}

TEST(GlobalToggles, AutomixAndMidiOpenTheirWindowsOnceEach) {
    ShellHarness s;
    s.show();
    GlobalBar& bar = *s.window().content()->globalBar();
    const struct {
        int button;
        const char* id;
        const char* title;
    } cases[] = {{2, "automix", "automix.window"}, {4, "midi-settings", "midi.window"}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.shell->extraWindow(c.id), nullptr);
        bar.vovi7Buttons()->button(c.button)->click();
        QWidget* window = s.shell->extraWindow(c.id);
        ASSERT_NE(window, nullptr) << c.id;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), ui(c.title));
        window->close();
        bar.vovi7Buttons()->button(c.button)->click();
        EXPECT_EQ(s.shell->extraWindow(c.id), window);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST(GlobalToggles, TheMixPointLinkPanelNeedsAHorizontalLayoutAndFollowsTheShownDecks) {
    ShellHarness s;
    s.show();
    MixPointLinkGlobalButton& b = *s.window().content()->globalBar()->mplButton();
    s.model().layout().setLayout(DeckLayout::twoVertical);
    s.settle();
    b.click();
    s.settle();
    EXPECT_TRUE(s.model().mixPointLink().shown());
    EXPECT_FALSE(b.isOn());
    EXPECT_EQ(b.toolTip(), ui("mpl.button.horizontalOnly"));
    EXPECT_TRUE(toolPanels(s).empty());
    s.model().layout().setLayout(DeckLayout::fourHorizontal);
    s.settle();
    EXPECT_TRUE(b.isOn());
    EXPECT_EQ(b.toolTip(), ui("mpl.button.help"));
    ToolPanel* panel = nullptr;
    for (auto* w : s.window().content()->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<ToolPanel*>(w)) panel = p;
    ASSERT_TRUE(panel);
    EXPECT_EQ(toolPanels(s).size(), 1u);
    EXPECT_EQ(panel->height(), ToolPanel::heightFor(ToolPanel::Kind::mixPointLink, 4));
    EXPECT_EQ(ToolPanel::heightFor(ToolPanel::Kind::mixPointLink, 4) - ToolPanel::heightFor(ToolPanel::Kind::mixPointLink, 2), 44);
}

TEST(GlobalToggles, TheGrooveButtonSavesItsPanelAndHidesWhileTheCircuitIsOff) {
    ShellHarness s;
    s.show();
    GrooveGlobalButton& b = *s.window().content()->globalBar()->grooveButton();
    // Short of room the short title takes over, and gives way again.
    b.resize(b.minimumSizeHint());
    EXPECT_EQ(b.text(), ui("groove.button.short"));
    b.resize(b.sizeHint());
    EXPECT_EQ(b.text(), ui("groove.button"));
    b.click();
    auto text = readFile(s.model().groove().file());
    ASSERT_TRUE(text);
    const Json j = Json::parse(text.value());
    EXPECT_EQ(j.at("shown"), true);
    EXPECT_EQ(j.at("enabled"), true);

    // A record whose circuit is off: neither the button nor the panel shows; the slots it holds stay.
    Json off = j;
    off["enabled"] = false;
    off["decks"] = Json::array({Json{{"bank", 1}}});
    ASSERT_TRUE(writeFileAtomically(s.model().groove().file(), off.dump()));
    GrooveModel reread(s.model().groove().file().parent_path());
    EXPECT_FALSE(reread.settings().enabled);
    EXPECT_TRUE(reread.settings().shown);
    reread.setShown(false);
    const Json kept = Json::parse(readFile(reread.file()).value());
    ASSERT_EQ(kept.at("decks").size(), 4u);  // written whole: the deck read, then the defaults
    EXPECT_EQ(kept.at("decks")[0].at("bank"), 1);
    EXPECT_EQ(kept.at("shown"), false);
}

TEST(GrooveSettings, AnUnreadableRecordIsMovedAsideBeforeTheFirstSave) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path() / "settings.json", std::string("{not json")));
    GrooveModel m(dir.path());
    EXPECT_EQ(m.settings(), GrooveModel::Settings{});
    auto desk = std::make_shared<GrooveDesk>();
    m.attach(desk);
    EXPECT_EQ(desk->state().loadLock, true);  // the stored default, not the desk's own
    m.setShown(true);
    EXPECT_EQ(readFile(dir.path() / "settings.unreadable.json").value(), "{not json");
    EXPECT_EQ(Json::parse(readFile(m.file()).value()).at("shown"), true);
}

TEST(BrowserFit, TheBrowsersFrameMovesTheFitLevel) {
    ShellHarness s;
    s.show();
    BrowserPanel& browser = *s.window().content()->browser();
    const int before = s.model().fitLevel();
    // Each frame the browser takes goes to the model at once, measured against the window as it
    // is then: growing the window never steps the level up (the layout reports the browser's
    // new frame before the content's own resize handler runs).
    s.window().resize(1920, 1200);
    EXPECT_LE(s.model().fitLevel(), before);
    const int roomy = s.model().fitLevel();
    ASSERT_LT(roomy, 3);
    // One far too short steps it up.
    browser.resize(browser.width(), 60);
    EXPECT_GT(s.model().fitLevel(), roomy);
    EXPECT_GE(s.model().fitChanges(), 1);
}

}  // namespace
}  // namespace global_toggles_test
