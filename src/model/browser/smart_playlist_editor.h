#pragma once
// The smart playlist editor without its widgets: what a sheet edits (a new smart playlist at a
// place, or an existing one), the name, match mode and conditions being edited, how each
// condition row behaves, and the save into the library. The editor only edits values; nothing
// reaches the library before OK. Main thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/rules/smart_playlist.h"

namespace sorvane {

class LibraryController;
struct LibraryStore;
struct MyTagCategory;

// What the editor edits: an existing smart playlist, or a new one under `parent` (none: the top
// level) at `index` among its children (none: where the library appends).
struct SmartEditorTarget {
    std::optional<std::string> playlistID;
    std::optional<std::string> parent;
    std::optional<int64_t> index;

    static SmartEditorTarget edit(std::string playlistID) { return {std::move(playlistID), std::nullopt, std::nullopt}; }
    static SmartEditorTarget create(std::optional<std::string> parent, std::optional<int64_t> index = std::nullopt) {
        return {std::nullopt, std::move(parent), index};
    }
    // The edited playlist's id; for a new one "new-" followed by the parent's id (nothing at the
    // top level).
    std::string identity() const;
    bool operator==(const SmartEditorTarget&) const = default;
};

// One entry of the MyTag picker: "Category / Tag", valued with the tag's id.
struct SmartTagChoice {
    std::string id;
    std::string label;
    bool operator==(const SmartTagChoice&) const = default;
};

// What a condition row shows after its two pickers.
struct SmartValueEditor {
    enum class Kind {
        text,         // a text field
        number,       // a number field; `second` adds "smart.to" and a second one
        lastCount,    // a count and the days/months picker (in the last, not in the last)
        date,         // a date picker; `second` adds "smart.to" and a second one
        color,        // the colour picker
        tag           // the MyTag picker
    };
    Kind kind = Kind::text;
    bool second = false;   // inRange: a second value after "smart.to"
    bool seconds = false;  // the time field: "smart.seconds" after the number
    bool operator==(const SmartValueEditor&) const = default;
};

class SmartPlaylistEditor {
public:
    // The colour picker's entries: "color.none" (0), then the track colours 1 to 8.
    static constexpr std::array<const char*, 9> colourKeys = {"color.none", "color.pink",  "color.red",
                                                              "color.orange", "color.yellow", "color.green",
                                                              "color.aqua", "color.blue", "color.purple"};

    explicit SmartPlaylistEditor(SmartEditorTarget target);

    // The first condition of a new editor (genre contains) and a condition added with the add
    // button (artist contains); each with a new id.
    static SmartRule initialCondition();
    static SmartRule addedCondition();

    const SmartEditorTarget& target() const { return target_; }
    // "playlist.editSmart" for an existing playlist, "playlist.newSmart" otherwise.
    const char* titleKey() const;

    std::string name;    // as typed; empty shows the "playlist.untitled" placeholder
    SmartPlaylist smart; // match all, one initial condition until loaded
    // The MyTag picker's entries, as the library held them when the editor loaded.
    std::vector<SmartTagChoice> tagChoices;

    // Reads the edited playlist's name and rules and the MyTag entries, on the first call only.
    // A playlist that no longer exists leaves the editor as it is.
    void load(const LibraryStore& store);
    bool loaded() const { return loaded_; }

    SmartRule& addCondition();
    // Removes every condition with this id; the last one too.
    void removeCondition(const std::string& ruleID);
    SmartRule* condition(const std::string& ruleID);
    // OK needs at least one condition; nothing else holds it back.
    bool canConfirm() const { return !smart.rules.empty(); }

    // The name stored: as typed, unless only blanks (spaces and tabs; line breaks are content),
    // then `untitled`.
    static std::string storedName(const std::string& typed, const std::string& untitled);
    // Writes the edit through the library's edit path; true when the library changed (an OK
    // without changes, or for a playlist that is gone, changes nothing). A new playlist gets a
    // fresh UUID.
    bool save(LibraryController& library) const;

    // ---- One condition row ----
    // Sets the field; keeps the operator when the new field's kind offers it, else takes the
    // kind's first. The values stay as they were.
    static void setField(SmartRule& rule, SmartRule::Field field);
    static SmartValueEditor valueEditor(const SmartRule& rule);
    // "Category / Tag" for every tag, categories and tags in stored order.
    static std::vector<SmartTagChoice> tags(const std::vector<MyTagCategory>& categories);
    // The colour entry shown for a number: its fraction dropped, 0 to 8; none otherwise (also for
    // numbers that are not finite).
    static std::optional<int> colourChoice(double number);
    // The MyTag entry shown: the place of the rule's text among the choices; none when no tag
    // has that id.
    static std::optional<size_t> tagChoice(const std::vector<SmartTagChoice>& choices, const std::string& text);

private:
    SmartEditorTarget target_;
    bool loaded_ = false;
};

}  // namespace sorvane
