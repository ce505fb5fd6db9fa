#pragma once
// The playlist palette and the tag list palette, model side, on the main thread: the palette
// slot carried in a drag, one palette list (its slot, its sort and a browser pane of its own), and
// what the tag list's rows do. Every change goes through the library controller; the lists keep
// only their sort choice.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/browse/library_track.h"
#include "library/store/library_column.h"
#include "model/browser/browser_pane.h"

namespace sorvane {

class AppModel;
struct PlaylistNode;

// A palette list's title dragged onto another: plain text, the prefix and the slot in decimal.
struct PaletteSlotDrag {
    static constexpr const char* prefix = "sorvane-palette-slot:";
    int64_t slot = 0;
    std::string text() const;
    // The prefix (exact case) and a whole decimal number with an optional sign, nothing else,
    // within 64 bits; any other text gives none.
    static std::optional<PaletteSlotDrag> from(std::string_view text);
    bool operator==(const PaletteSlotDrag&) const = default;
};

// Loads a file onto the model's free deck by the load rules; true when a load started.
bool loadOnFreeDeck(AppModel& model, const LibraryTrack& track, std::vector<std::filesystem::path> from);

class PaletteListModel : public QObject {
    Q_OBJECT
public:
    // The columns the sort menu offers after the playlist's own order.
    static const std::vector<LibraryColumn>& sortColumns();

    PaletteListModel(AppModel& model, int64_t slot, BrowserPane::Seams panes = {}, QObject* parent = nullptr);
    int64_t slot() const { return slot_; }
    BrowserPane& pane() { return *pane_; }
    const std::optional<LibraryColumn>& sort() const { return sort_; }
    bool ascending() const { return ascending_; }

    // The slot's identifier (possibly naming nothing any more) and its playlist.
    std::optional<std::string> heldID() const;
    const PlaylistNode* playlist() const;
    // The playlist's name, or none for the blank title.
    std::optional<std::string> title() const;

    // Keeps the pane's source and sort in line with the slot and the sort choice.
    void sync();
    // The sort menu: none is the playlist's own order; the same column again flips the direction.
    void chooseSort(std::optional<LibraryColumn> column);
    void assign(const std::string& playlistID);
    void remove();
    void rename();
    // A dropped text; true when it was a slot of this bank and was taken.
    bool dropSlot(std::string_view text);
    bool dropFiles(const std::vector<std::filesystem::path>& files);
    // Rows moved in the list (shown positions); only in the playlist's own order.
    void reorder(const std::set<int64_t>& offsets, int64_t destination);
    void load(size_t row);

signals:
    void changed();

private:
    QPointer<AppModel> model_;
    int64_t slot_;
    BrowserPane* pane_;
    std::optional<LibraryColumn> sort_;
    bool ascending_ = true;
};

// The tag list palette's rows and actions.
struct TagListPalette {
    struct Entry {
        std::filesystem::path url;
        std::string name;
    };
    static std::vector<Entry> entries(AppModel& model);
    static void load(AppModel& model, const std::filesystem::path& url);
    static void remove(AppModel& model, const std::filesystem::path& url);
    // Shown positions moved; the library maps them onto its stored entries.
    static void reorder(AppModel& model, const std::set<int64_t>& offsets, int64_t destination);
    static bool dropFiles(AppModel& model, const std::vector<std::filesystem::path>& files);
};

}  // namespace sorvane
