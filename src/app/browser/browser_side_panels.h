#pragma once
// The side panel of the browser's row of lists that is still to be built, holding its place at
// the width it will take, and the rule of which side panels show. (The related tracks
// panel is app/browser/related_tracks.h.)
#include <QSize>

#include "app/shell/placeholder.h"

namespace sorvane {

class AppModel;
class BrowserPane;

// The track suggestions: at least 300, ideally 340, at most 400 points.
class SuggestionSidePanel : public Placeholder {
public:
    explicit SuggestionSidePanel(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {340, 200}; }
};

// The playlist palette, the My Tag panel and the information editor are in app/library_panels/.

// Which side panels show, from the library's flags and the main pane's source.
struct SidePanelsShown {
    bool related = false, suggestions = false, sub = false, palette = false, myTag = false, info = false;
    static SidePanelsShown of(AppModel& model, const BrowserPane& main);
    bool operator==(const SidePanelsShown&) const = default;
};

}  // namespace sorvane
