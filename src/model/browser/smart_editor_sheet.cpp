#include "model/browser/smart_editor_sheet.h"

#include <QPointer>

#include "model/app/app_model.h"
#include "model/app/prompter.h"

namespace sorvane {

SmartEditorSheet& AppModel::smartEditor() {
    if (!smartEditor_) smartEditor_ = std::make_unique<SmartEditorSheet>(*this);
    return *smartEditor_;
}

SmartEditorSheet::SmartEditorSheet(AppModel& model) : model_(model) {}

bool SmartEditorSheet::show(const SmartEditorTarget& target) {
    if (target_) return false;
    target_ = target;
    emit targetChanged();
    SmartPlaylistEditor editor(target);
    editor.load(model_.library().store());
    QPointer<SmartEditorSheet> self(this);
    model_.prompter().editSmartPlaylist(editor, [self](bool ok, const SmartPlaylistEditor& edited) {
        if (!self) return;
        if (ok && edited.canConfirm()) edited.save(self->model_.library());
        self->target_.reset();
        emit self->targetChanged();
    });
    return true;
}

bool SmartEditorSheet::showNew(const SmartEditorTarget& target) {
    if (target_ || !mayCreateSmartPlaylist()) return false;
    return show(target);
}

bool SmartEditorSheet::mayCreateSmartPlaylist() { return model_.library().mayCreateIntelligentPlaylist21AV(); }

MenuRequests& MenuRequests::shared() {
    static MenuRequests* requests = new MenuRequests;
    return *requests;
}

}  // namespace sorvane
