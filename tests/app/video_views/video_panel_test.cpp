// The TOUCH FX views through the user's road: the View menu opens the video panel in the tools
// area, its buttons and pads act on the video engine's pads, and the choices come back after a
// restart from the video settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>

#include "app/app_harness.h"
#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/fx_widgets.h"
#include "app/fx_views/touch_fx_views.h"
#include "app/shell/app_menus.h"
#include "app/video_views/video_panel.h"
#include "audio/engine/engine_command.h"
#include "model/app/ui_text.h"
#include "model/features/video_lighting_hub.h"

namespace sorvane {
namespace video_panel_test {
namespace {

using namespace sorvane::test;
using T = TouchFxTarget;

VideoPanel* shownPanel(ShellHarness& s) {
    for (QWidget* w : s.window().findChildren<QWidget*>())
        if (auto* p = dynamic_cast<VideoPanel*>(w)) return p;
    return nullptr;
}

VideoPanel* panelOf(ShellHarness& s) {
    s.window().refresh();
    s.settle();
    return shownPanel(s);
}

VideoPanel* openPanel(ShellHarness& s) {
    QAction* item = s.window().menus()->action("view.panel.video");
    EXPECT_TRUE(item->isEnabled());
    item->setCheckable(true);
    item->setChecked(false);
    item->trigger();
    return panelOf(s);
}

bool choose(FxMenuButton* b, const QString& title) {
    for (QAction* a : b->menu()->actions())
        if (a->text() == title) {
            a->trigger();
            return true;
        }
    return false;
}

void mouse(QWidget* w, QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void smartCfx(ShellHarness& s, bool on) {
    s.model().engine().send(EngineCommand::smartCFX(on));
    std::vector<float> l(512), r(512);
    float* ch[2] = {l.data(), r.data()};
    s.h.engine->mixEngine()->render(512, ch, 2, nullptr);
}

TEST(VideoPanel, TouchFxButtonsAndPadsDriveTheEnginesPads) {
    ShellHarness s;
    s.show();
    EXPECT_EQ(shownPanel(s), nullptr);
    EXPECT_EQ(s.model().lighting().video(), nullptr) << "no engine before the panel first opens";
    VideoPanel* panel = openPanel(s);
    ASSERT_NE(panel, nullptr);
    VideoLightingHub& hub = s.model().lighting();
    ASSERT_NE(hub.video(), nullptr);
    EXPECT_TRUE(s.window().menus()->action("view.panel.video")->isChecked());

    // SMART CFX refuses a deck pad with the notice, never the master; HOLD is ignored silently.
    smartCfx(s, true);
    panel->control(0)->onToggle()->click();
    EXPECT_FALSE(panel->control(0)->onToggle()->on());
    EXPECT_FALSE(hub.video()->touchFx().control(T::deck1).on);
    ASSERT_TRUE(s.model().notice());
    EXPECT_EQ(*s.model().notice(), ui("r21u.touchFx.smartCfx"));
    s.model().setNotice(std::nullopt);
    panel->control(0)->holdToggle()->click();
    EXPECT_FALSE(panel->control(0)->holdToggle()->on());
    EXPECT_FALSE(s.model().notice());
    panel->control(2)->onToggle()->click();
    EXPECT_TRUE(panel->control(2)->onToggle()->on());
    EXPECT_FALSE(s.model().notice());
    smartCfx(s, false);

    // A drag on a pad that is off draws nothing, nor do its moves.
    TouchFxPad* pad2 = panel->pad(1);
    mouse(pad2, QEvent::MouseButtonPress, {10, 10});
    mouse(pad2, QEvent::MouseMove, {40, 40});
    EXPECT_FALSE(pad2->marker());
    mouse(pad2, QEvent::MouseButtonRelease, {40, 40});

    // On: the marker follows the drag and stays on the pad's border when the drag leaves it.
    panel->control(0)->onToggle()->click();
    ASSERT_TRUE(panel->control(0)->onToggle()->on());
    TouchFxPad* pad = panel->pad(0);
    const double w = pad->width(), h = pad->height();
    mouse(pad, QEvent::MouseButtonPress, {w / 4, h / 2});
    ASSERT_TRUE(pad->marker());
    EXPECT_NEAR(pad->marker()->x(), w / 4, 1e-9);
    EXPECT_TRUE(hub.video()->touchFx().control(T::deck1).drawing());
    ASSERT_TRUE(hub.video()->touchFx().control(T::deck1).sound) << "AV sync links the sound";
    mouse(pad, QEvent::MouseMove, {w + 50, -20});
    EXPECT_EQ(*pad->marker(), QPointF(w, 0));
    mouse(pad, QEvent::MouseButtonRelease, {w + 50, -20});
    EXPECT_FALSE(pad->marker());
    EXPECT_FALSE(pad->pressed());

    // Held, a release keeps the touch; letting go of HOLD ends it.
    panel->control(0)->holdToggle()->click();
    mouse(pad, QEvent::MouseButtonPress, {w / 2, h / 2});
    mouse(pad, QEvent::MouseButtonRelease, {w / 2, h / 2});
    EXPECT_TRUE(pad->marker());
    panel->control(0)->holdToggle()->click();
    EXPECT_FALSE(pad->marker());
    EXPECT_FALSE(hub.video()->touchFx().control(T::deck1).touching);
}

TEST(VideoPanel, TouchFxChoicesAreStoredRepairedAndComeBackAfterARestart) {
    ShellHarness s;
    s.show();
    VideoLightingHub& hub = s.model().lighting();
    // Before the engine exists the choices still edit and store.
    EXPECT_EQ(hub.video(), nullptr);
    hub.editTouchFx(VideoLightingHub::TouchFxOwner::control, [](TouchFxSettings& st) { st.y[2] = 3; });
    EXPECT_EQ(hub.touchFxSettings().yEffect(T::master), TouchFxY::filter);

    VideoPanel* panel = openPanel(s);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->control(2)->yPicker()->text(), QStringLiteral("FILTER"));
    ASSERT_TRUE(choose(panel->control(1)->xPicker(), QStringLiteral("KALEIDO")));
    EXPECT_EQ(panel->control(1)->xPicker()->text(), QStringLiteral("KALEIDO"));
    EXPECT_EQ(hub.video()->touchFx().settings.xEffect(T::deck2), TouchFxX::kaleido) << "the engine has them";

    // The settings group opens (the tools area grows) and its links edit the stored links.
    EXPECT_FALSE(panel->settings()->open());
    panel->settings()->header()->click();
    panel = panelOf(s);
    ASSERT_TRUE(panel->settings()->open());
    EXPECT_TRUE(panel->settings()->avSync()->isVisible());
    panel->settings()->avSync()->click();
    EXPECT_FALSE(hub.touchFxSettings().avSync);
    FxMenuButton* zoom = panel->settings()->beatPicker(TouchFxX::zoom);
    EXPECT_EQ(zoom->text(), QStringLiteral("REVERB"));
    ASSERT_TRUE(choose(zoom, QStringLiteral("ECHO")));
    EXPECT_EQ(hub.touchFxSettings().beat[0], 2);
    ASSERT_TRUE(choose(panel->settings()->colourPicker(TouchFxY::sharpen), QStringLiteral("GATE/COMP")));
    EXPECT_EQ(hub.touchFxSettings().colour[5], 9);

    // Each view repairs only the arrays it owns before it writes.
    {
        VideoSettings v = hub.videoSettings();
        v.touchFx->x = {7};
        v.touchFx->beat = {3, 3};
        hub.setVideoSettings(v);
    }
    panel->settings()->increaseToRight()->click();
    EXPECT_EQ(hub.touchFxSettings().beat, TouchFxAudio::defaultBeat());
    EXPECT_EQ(hub.touchFxSettings().x, std::vector<int>{7});
    ASSERT_TRUE(choose(panel->control(0)->yPicker(), QStringLiteral("SATURATION")));
    EXPECT_EQ(hub.touchFxSettings().x, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(hub.touchFxSettings().y, (std::vector<int>{4, 0, 3})) << "a y of the right length is kept";
    hub.editTouchFx(VideoLightingHub::TouchFxOwner::control, [](TouchFxSettings& st) { st.x[1] = 21; });

    s.restart();
    s.show();
    panel = openPanel(s);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->control(1)->xPicker()->text(), QStringLiteral("MOSAIC"));
    EXPECT_EQ(panel->control(0)->yPicker()->text(), QStringLiteral("SATURATION"));
    const TouchFxSettings back = s.model().lighting().touchFxSettings();
    EXPECT_FALSE(back.avSync);
    EXPECT_FALSE(back.increaseToRight);
    EXPECT_EQ(back.colour[5], 9);
    EXPECT_EQ(s.model().lighting().video()->touchFx().settings, back);
}

}  // namespace
}  // namespace video_panel_test
}  // namespace sorvane
