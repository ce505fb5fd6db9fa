#pragma once
// The EXPORT screen's layout, one state for the process; the screen sets it, and `layoutChanged`
// runs after each change. Main thread.
#include <functional>

namespace sorvane {

enum class ExportLayout { twoPlayer, dualPlayer, onePlayer, simplePlayer, fullBrowser };

class ExportScreenState {
public:
    static ExportScreenState& shared() {
        static ExportScreenState* state = new ExportScreenState;  // lives as long as the process
        return *state;
    }
    ExportLayout layout() const { return layout_; }
    void setLayout(ExportLayout layout) {
        if (layout == layout_) return;
        layout_ = layout;
        if (layoutChanged) layoutChanged();
    }
    std::function<void()> layoutChanged;

private:
    ExportLayout layout_ = ExportLayout::twoPlayer;
};

}  // namespace sorvane
