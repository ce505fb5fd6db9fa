#pragma once
// The browser's smart playlist editor sheet: while a target is set the editor shows, through the
// model's prompter (the application's sheet, or a script in tests and offscreen runs). OK saves
// the edit into the library; closing the sheet either way clears the target. One sheet at a time.
#include <QObject>

#include <optional>

#include "library/store/library_store.h"
#include "model/browser/smart_playlist_editor.h"

namespace sorvane {

class AppModel;

class SmartEditorSheet : public QObject {
    Q_OBJECT
public:
    explicit SmartEditorSheet(AppModel& model);

    // What the sheet edits while it shows.
    const std::optional<SmartEditorTarget>& target() const { return target_; }
    // Opens the editor on the target; false (nothing opens) while another editor shows.
    bool show(const SmartEditorTarget& target);
    // A new smart playlist: only while the library may hold another one (otherwise the limit
    // alert shows), then the editor. True when the editor opened.
    bool showNew(const SmartEditorTarget& target);
    // A request from the menus for a new smart playlist at a place.
    bool request(const LibraryStore::NewItemPlace& place) { return showNew(SmartEditorTarget::create(place.parent, place.index)); }

signals:
    void targetChanged();

private:
    // Whether the library may take another smart playlist; shows the limit alert when not.
    bool mayCreateSmartPlaylist();

    AppModel& model_;
    std::optional<SmartEditorTarget> target_;
};

// The process-wide channel on which the menus ask for a new smart playlist at a place of the
// playlist tree; the browser panel receives it.
class MenuRequests : public QObject {
    Q_OBJECT
public:
    static MenuRequests& shared();
    void requestNewSmartPlaylist(const LibraryStore::NewItemPlace& place) { emit newSmartPlaylist(place); }

signals:
    void newSmartPlaylist(const LibraryStore::NewItemPlace& place);
};

}  // namespace sorvane
