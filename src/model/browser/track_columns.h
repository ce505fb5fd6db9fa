#pragma once
// The track table's column catalogue and its saved column layout (visibility, order and widths
// keyed by the columns' identifiers), kept as JSON data under "browser.columns".
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/store/library_column.h"

namespace sorvane {

class Defaults;

struct TrackColumn {
    std::string_view id;         // layout identifier, lower case
    std::string_view headerKey;  // "library.col.<name>"
    std::optional<LibraryColumn> sortColumn;  // none: the list position (or not sortable)
    bool sortable = true;
    bool shownByDefault = false;
};

struct TrackColumns {
    static constexpr size_t count = 37;
    // Every column, in table order.
    static const std::array<TrackColumn, count>& all();
    static const TrackColumn* find(std::string_view id);
    // The least row height in points: the whole part of font height x 1.25, plus the line space.
    static int minimumRowHeight(double fontHeight, int lineSpacePixels);
    // Columns whose cells are edited in place (typed text goes to the library).
    static bool editsInPlace(std::string_view id);
    // MyTag names in code-point order, joined with ", ".
    static std::string myTagText(std::vector<std::string> names);
};

// A column layout. A column the layout does not name is automatic: its own default visibility,
// its place in catalogue order, its default width.
struct ColumnLayout {
    enum class Visibility { automatic, visible, hidden };
    std::vector<std::string> order;                 // ids in the user's order; others follow
    std::map<std::string, Visibility> visibility;   // explicit choices only
    std::map<std::string, double> widths;           // points

    static constexpr std::string_view defaultsKey = "browser.columns";

    Visibility visibilityOf(std::string_view id) const;
    bool isShown(const TrackColumn& column) const;
    // All catalogue ids in display order: the layout's known ids first, then the rest.
    std::vector<std::string> displayOrder() const;

    // Visibility, order and widths keyed by the columns' identifiers; none when it cannot be written.
    std::optional<std::string> encode() const;
    // None for data of any other form.
    static std::optional<ColumnLayout> decode(std::string_view text);
    std::string toJSON() const { return encode().value_or("{}"); }
    // Unreadable data gives the empty (all automatic) layout.
    static ColumnLayout fromJSON(std::string_view text) { return decode(text).value_or(ColumnLayout()); }
    static ColumnLayout saved(const Defaults& defaults);
    void save(Defaults& defaults) const;

    // The ids among the first ten columns hidden explicitly, and "tracknumber" unless shown
    // explicitly: what the controller commands read as the hidden columns.
    static std::set<std::string> hiddenColumnIDs(const ColumnLayout& layout);

    bool operator==(const ColumnLayout&) const = default;
};

}  // namespace sorvane
