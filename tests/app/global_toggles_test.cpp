// The global bar's mode switch and feature toggles, and the content's answer to the mode and to
// the model's browser fit.
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>

#include "app/browser_panel.h"
#include "app/global_bar.h"
#include "app/global_toggles.h"
#include "app_harness.h"
#include "model/ui_text.h"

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

TEST(BrowserFit, TheBrowsersFrameMovesTheFitLevel) {
    ShellHarness s;
    s.show();
    BrowserPanel& browser = *s.window().content()->browser();
    const int before = s.model().fitLevel();
    // Each frame the browser takes goes to the model: a roomy one steps the level back, one far
    // too short steps it up (whichever the window's own size left room for).
    if (before > 0) {
        s.model().setWindowHeight(100000);
        browser.resize(browser.width(), 1000);
        EXPECT_LT(s.model().fitLevel(), before);
    } else {
        s.model().setWindowHeight(300);
        browser.resize(browser.width(), 60);
        EXPECT_GT(s.model().fitLevel(), before);
    }
    EXPECT_GE(s.model().fitChanges(), 1);
}

}  // namespace
}  // namespace global_toggles_test
