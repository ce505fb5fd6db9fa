#include "app/browser/browser_side_panels.h"

#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/app/ui_text.h"

namespace sorvane {

SuggestionSidePanel::SuggestionSidePanel(QWidget* parent) : Placeholder(ui("suggest.button"), parent) {
    setMinimumWidth(300);
    setMaximumWidth(400);
}

SidePanelsShown SidePanelsShown::of(AppModel& model, const BrowserPane& main) {
    using P = LibraryController::Panel;
    const LibraryController& library = model.library();
    SidePanelsShown s;
    // The related list shows once: as the main list when that is its source.
    s.related = library.panelShown(P::relatedSub) && !(main.source() == BrowserSource::related());
    s.suggestions = library.panelShown(P::suggest) && library.mediaBrowser().trackSuggestion;
    s.sub = library.panelShown(P::sub);
    s.palette = library.panelShown(P::palette);
    s.myTag = library.panelShown(P::myTag);
    s.info = library.panelShown(P::info);
    return s;
}

}  // namespace sorvane
