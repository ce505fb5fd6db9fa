#pragma once
// What the gestures of a track list do, on the main thread: loading a row onto a deck, deleting
// the selected rows, dropping files on the list or on a deck, and bringing rows into the
// collection. Views call these; they decide nothing themselves.
//
// Library protection holds on every road: with it on, a row from outside the collection or a
// file dropped on a deck is loaded without joining the collection, and drops on a list are
// refused. Actions that hold the model weakly refuse when it is gone.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "control/desks/library_desk.h"
#include "library/browse/browser_drop.h"
#include "library/browse/track_record.h"
#include "model/browser/browser_pane.h"
#include "model/browser/browser_rows.h"

namespace sorvane {

class AppModel;
class LibraryController;
class ModelClock;

struct TrackListActions {
    // The scheme of sampler sequence links dropped on a deck.
    static constexpr const char* sequenceScheme = "sorvane-sequence";

    // The library-protection switch of the user defaults.
    static bool protectionOn();
    // Wall time in seconds since 2001 (dates added).
    static double wallNow();

    static LibraryDesk::LoadContext loadContext(AppModel& model);
    // Asks the load rules about `track` on `deck` and carries out the answer: a load (not
    // playing, with `from` as the deck's list), a double of the deck that holds the same file,
    // the refusal notice, or nothing. A load marked `notUndoable` is told to the track-load undo
    // first, so its arrival clears the undo history instead of becoming the step to undo.
    static void load(AppModel& model, const LibraryTrack& track, int deck,
                     std::optional<std::vector<std::filesystem::path>> from, bool notUndoable = false);
    // A row onto a deck, with the pane's rows as the deck's list. A row from outside the
    // collection joins it first, unless the library is protected. Loads from the file-system
    // folder and the related tracks cannot be undone.
    static void loadRow(AppModel& model, BrowserPane& pane, const BrowserRow& row, int deck);
    // The first row with this id onto the free deck; false when no row has it.
    static bool loadRowOnFreeDeck(AppModel& model, BrowserPane& pane, const std::string& id);
    // The first row of the pane (in row order) whose id is in `ids`.
    static const BrowserRow* firstRow(const BrowserPane& pane, const std::set<std::string>& ids);

    // The delete command: the selected rows leave the shown plain playlist (nothing asked) or
    // the collection (asked first); other lists ignore it.
    static void deleteSelected(AppModel& model, BrowserPane& pane);

    // Files dropped on the list, before the row `before` (none: outside the rows). True when the
    // drop changed or started changing the library.
    static bool drop(AppModel& model, BrowserPane& pane, const std::vector<DropLocation>& urls,
                     const std::optional<std::string>& before);

    // Files or a sequence link dropped on a deck; true when the drop was taken.
    static bool deckDrop(AppModel& model, int deck, const std::vector<DropLocation>& urls);

    // Rows from outside the collection join it (in the background); rows already in it are
    // ignored.
    static void addToCollection(const std::vector<BrowserRow>& rows, LibraryController& library);
};

// Type-to-find of one list sorted by a column: letters and digits typed within half a second of
// each other select the first row whose text in that column begins with them (case ignored).
// A list in its own order takes no keys.
class TypeToFind : public QObject {
public:
    TypeToFind(BrowserPane& pane, ModelClock& clock, QObject* parent = nullptr)
        : QObject(parent), pane_(&pane), clock_(clock) {}
    // True when the key press was taken.
    bool key(std::string_view characters);

private:
    QPointer<BrowserPane> pane_;
    ModelClock& clock_;
    AlphabetSearch alphabet_;
    int64_t turn_ = 0;
};

}  // namespace sorvane
