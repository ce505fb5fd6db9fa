// The browser's side panels: the toolbar's switches flip the library's flags, the panels show in
// their order beside the main list, and the row scrolls sideways instead of letting them overlap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>

#include "app/browser/browser_panel.h"
#include "app/browser/browser_side_panels.h"
#include "app/browser/browser_widgets.h"
#include "app/mixer_views/controls.h"
#include "app/track_list/sub_browser.h"
#include "app/track_list/track_table.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"
#include "app/own_application.h"

namespace sorvane {
namespace browser_side_panels_test {
namespace {

using namespace sorvane::test;
using P = LibraryController::Panel;

using App = OwnApplication;

struct SidePanelFixture {
    App app;
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;

    SidePanelFixture() {
        model = &h.start();
        panel = std::make_unique<BrowserPanel>(*model, nullptr, BrowserPane::Seams{&h.clock, &builds});
        panel->resize(1280, 420);
        panel->show();
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    SmallButton* button(P p) { return panel->toolbar()->panelButton(p); }
    std::vector<QWidget*> panels() {
        return {panel->relatedPanel(), panel->suggestionPanel(), panel->subBrowser(),
                panel->palettePanel(), panel->myTagPanel(),      panel->infoPanel()};
    }
};

TEST(BrowserSidePanels, SwitchesFlipTheLibraryFlagsAndLightWhileOn) {
    SidePanelFixture f;
    for (P p : {P::sub, P::relatedSub, P::suggest, P::palette, P::myTag, P::info}) {
        SmallButton* b = f.button(p);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->active());
        b->click();
        f.h.events();
        EXPECT_TRUE(f.model->library().panelShown(p));
        EXPECT_TRUE(b->active());
        b->click();
        EXPECT_FALSE(f.model->library().panelShown(p));
        EXPECT_FALSE(b->active());
    }
    EXPECT_EQ(f.button(P::palette)->text(), QString::fromStdString(L("palette.button")));
    EXPECT_EQ(f.button(P::palette)->toolTip(), QString::fromStdString(L("palette.help")));
}

TEST(BrowserSidePanels, PanelsShowBySwitchRelatedOnceAndSuggestionsOnlyWhenOffered) {
    SidePanelFixture f;
    for (QWidget* w : f.panels()) EXPECT_FALSE(w->isVisible());
    f.model->library().setPanelShown(P::relatedSub, true);
    f.model->library().setPanelShown(P::info, true);
    f.h.events();
    EXPECT_TRUE(f.panel->relatedPanel()->isVisible());
    EXPECT_TRUE(f.panel->infoPanel()->isVisible());
    EXPECT_FALSE(f.panel->palettePanel()->isVisible());
    // The main list showing the related tracks: no second related list beside it.
    f.panel->mainPane().setSource(BrowserSource::related());
    f.h.events();
    EXPECT_FALSE(f.panel->relatedPanel()->isVisible());
    f.panel->mainPane().setSource(BrowserSource::collection());
    f.h.events();
    EXPECT_TRUE(f.panel->relatedPanel()->isVisible());

    // Suggestions need the media browser's suggestion entry: the switch and the panel go with it.
    f.model->library().setPanelShown(P::suggest, true);
    f.h.events();
    EXPECT_TRUE(f.panel->suggestionPanel()->isVisible());
    MediaBrowserVisibility v = f.model->library().mediaBrowser();
    v.trackSuggestion = false;
    f.model->library().setMediaBrowser(v);
    f.panel->toolbar()->refresh();
    f.h.events();
    EXPECT_FALSE(f.panel->sidePanels().suggestions);
    EXPECT_FALSE(f.button(P::suggest)->isVisible());
    EXPECT_TRUE(f.button(P::info)->isVisible());
}

TEST(BrowserSidePanels, AllPanelsOpenSitInOrderWithoutOverlapAndTheRowScrolls) {
    SidePanelFixture f;
    for (P p : {P::sub, P::relatedSub, P::suggest, P::palette, P::myTag, P::info}) f.model->library().setPanelShown(p, true);
    f.h.events();
    QScrollArea* row = f.panel->listRow();
    EXPECT_GT(row->horizontalScrollBar()->maximum(), 0);
    // Left to right: the main list, then related, suggestions, sub-browser, palette, My Tag, info.
    std::vector<QWidget*> order{f.panel->trackList()};
    for (QWidget* w : f.panels()) order.push_back(w);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(order[i]->isVisible()) << i;
        if (i > 0) {
            EXPECT_GE(order[i]->geometry().left(), order[i - 1]->geometry().right() + 1) << i;
        }
    }
    EXPECT_GE(f.panel->trackList()->width(), f.panel->trackList()->minimumWidth());
    EXPECT_EQ(f.panel->palettePanel()->width(), 886);
    EXPECT_EQ(f.panel->myTagPanel()->width(), 230);
    EXPECT_EQ(f.panel->infoPanel()->width(), 250);
    EXPECT_GE(f.panel->relatedPanel()->width(), 300);
    EXPECT_LE(f.panel->relatedPanel()->width(), 420);
    EXPECT_GE(f.panel->subBrowser()->width(), 320);
    // The tree keeps its width whatever is open.
    EXPECT_EQ(f.panel->tree()->width(), BrowserPanel::treeWidth);
}

}  // namespace
}  // namespace browser_side_panels_test
}  // namespace sorvane
