#include "library/browse/list_columns.h"

#include <algorithm>
#include <tuple>

#include "library/store/library_store.h"

namespace sorvane {

std::string_view ListColumnSets::name(ListColumnSet s) {
    switch (s) {
    case ListColumnSet::collection: return "collection";
    case ListColumnSet::intelligent: return "intelligent";
    case ListColumnSet::ordered: return "ordered";
    case ListColumnSet::appleAll: return "appleAll";
    case ListColumnSet::applePlaylist: return "applePlaylist";
    case ListColumnSet::xmlAll: return "xmlAll";
    case ListColumnSet::xmlPlaylist: return "xmlPlaylist";
    case ListColumnSet::folder: return "folder";
    }
    return "";
}

std::optional<ListColumnSet> ListColumnSets::fromName(std::string_view n) {
    for (ListColumnSet s : allCases) {
        if (name(s) == n) return s;
    }
    return std::nullopt;
}

ListColumnSet ListColumnSets::of(const BrowserSource& source, const NodeKindLookup& nodeKind) {
    using K = BrowserSource::Kind;
    switch (source.kind) {
    case K::collection:
    case K::collectionFilter:
    case K::missing:
    case K::playlistsAllTracks: return ListColumnSet::collection;
    case K::folder: return ListColumnSet::folder;
    case K::related: return ListColumnSet::intelligent;
    case K::cratelineAll: return ListColumnSet::xmlAll;
    case K::crateline: return ListColumnSet::xmlPlaylist;
    case K::playlist: {
        const auto kind = nodeKind ? nodeKind(source.payload) : std::nullopt;
        return kind == PlaylistNode::Kind::smart ? ListColumnSet::intelligent : ListColumnSet::ordered;
    }
    case K::history: return ListColumnSet::ordered;
    case K::appleAll: return ListColumnSet::appleAll;
    case K::apple: return ListColumnSet::applePlaylist;
    case K::treeFolder: return source.payload.starts_with("h:") ? ListColumnSet::ordered : ListColumnSet::collection;
    }
    return ListColumnSet::collection;
}

const std::map<int64_t, std::string>& ListColumnSets::sorvaneColumn() {
    static const std::map<int64_t, std::string> m = {
        {1, "added"},       {21, "title"},       {22, "artist"},       {23, "album"},         {24, "genre"},
        {25, "comment"},    {26, "year"},        {27, "rating"},       {28, "playcount"},     {29, "bpm"},
        {30, "tracknumber"}, {31, "remixer"},    {32, "composer"},     {33, "label"},         {34, "key"},
        {35, "color"},      {36, "filetype"},    {37, "bitrate"},      {38, "location"},      {39, "datecreated"},
        {41, "filename"},   {42, "filesize"},    {43, "samplerate"},   {44, "time"},          {46, "albumartist"},
        {47, "discnumber"}, {48, "mixname"},     {49, "originalartist"}, {52, "bitdepth"},    {53, "releasedate"},
        {60, "artwork"},    {65, "hotcue"},      {68, "preview"},      {69, "grouping"},      {70, "mytag"},
        {72, "lyricist"}};
    return m;
}

const std::vector<std::string>& ListColumnSets::sorvaneColumns() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        for (const auto& [n, id] : sorvaneColumn()) out.push_back(id);
        std::sort(out.begin(), out.end());
        return out;
    }();
    return v;
}

namespace {

using Entry = ListColumnSets::Entry;

std::vector<Entry> parse(std::initializer_list<int64_t> signedIDs) {
    // Positive numbers are shown by default, negative ones hidden.
    std::vector<Entry> out;
    for (int64_t v : signedIDs) out.push_back({v < 0 ? -v : v, v < 0 ? 0 : 1});
    return out;
}

const std::vector<Entry>& collectionTable() {
    static const auto t = parse({20, 68, 60, 21, 22, 23, 24, -25, -42, -47, -46, -30, 29, 27, -32, -72, 44, -36, -26,
                                 -48, -31, -33, -49, 34, -53, -43, -37, -52, -41, -38, 1, -39, -65, -66, -67, -35,
                                 -28, -70});
    return t;
}
const std::vector<Entry>& folderTable() {
    static const auto t = [] {
        auto v = collectionTable();
        for (auto& e : v) {
            if (e.id == 41) e.flags = 1;
            if (e.id == 1) e.flags = 0;
        }
        return v;
    }();
    return t;
}
const std::vector<Entry>& appleAllTable() {
    static const auto t = parse({20, 68, 60, 21, 22, 23, 24, -25, -42, -47, -46, -30, 29, 27, -32, -72, 44, -36, -26,
                                 -48, -31, -33, 69, -49, -34, -53, -43, -37, -52, -41, -38, 1, -39, -65, -66, -67,
                                 -35, -28, -70});
    return t;
}
const std::vector<Entry>& xmlAllTable() {
    static const auto t = parse({20, 21, 22, 23, -24, -25, -42, -47, -30, 29, -27, -32, -72, 44, -36, -26, -48, -31,
                                 -33, -69, -34, -43, -37, -38, -1, -28, -35});
    return t;
}
std::vector<Entry> withOrderColumn(const std::vector<Entry>& base) {
    std::vector<Entry> v = {{58, 1}};
    v.insert(v.end(), base.begin(), base.end());
    return v;
}

}  // namespace

const std::vector<Entry>& ListColumnSets::table(ListColumnSet set) {
    static const auto ordered = withOrderColumn(collectionTable());
    static const auto applePlaylist = withOrderColumn(appleAllTable());
    static const auto xmlPlaylist = withOrderColumn(xmlAllTable());
    switch (set) {
    case ListColumnSet::collection:
    case ListColumnSet::intelligent: return collectionTable();
    case ListColumnSet::ordered: return ordered;
    case ListColumnSet::appleAll: return appleAllTable();
    case ListColumnSet::applePlaylist: return applePlaylist;
    case ListColumnSet::xmlAll: return xmlAllTable();
    case ListColumnSet::xmlPlaylist: return xmlPlaylist;
    case ListColumnSet::folder: return folderTable();
    }
    return collectionTable();
}

std::vector<ListColumnSets::Column> ListColumnSets::columns(ListColumnSet set, bool mainList) {
    std::vector<Column> out;
    for (const auto& e : table(set)) {
        out.push_back({e.id, (e.flags & 1) != 0 && (mainList || e.id != 68)});
    }
    return out;
}

std::map<std::string, bool> ListColumnSets::sorvaneVisibility(ListColumnSet set, bool mainList) {
    std::map<std::string, bool> out;
    for (const auto& id : sorvaneColumns()) out[id] = false;
    const auto& names = sorvaneColumn();
    for (const auto& c : columns(set, mainList)) {
        if (const auto it = names.find(c.id); it != names.end()) out[it->second] = c.visible;
    }
    return out;
}

const std::map<int64_t, ListColumnWidth>& ListColumnWidth::crateline() {
    static const std::map<int64_t, ListColumnWidth> m = [] {
        std::map<int64_t, ListColumnWidth> t;
        for (int64_t n : {1, 21, 22, 23, 24, 25, 31, 32, 33, 34, 36, 37, 38, 39, 41, 46, 48, 49, 52, 53, 63, 67, 69,
                          70, 72, 79}) {
            t[n] = {128, 3, std::nullopt};
        }
        const std::tuple<int64_t, int64_t, int64_t, std::optional<int64_t>> others[] = {
            {20, 30, 3, {}},   {26, 49, 3, {}},   {27, 90, 3, {}},   {28, 114, 3, {}},   {29, 80, 3, {}},
            {30, 115, 3, {}},  {35, 96, 3, {}},   {42, 80, 3, {}},   {43, 105, 3, {}},   {44, 80, 3, {}},
            {47, 105, 3, {}},  {51, 79, 3, {}},   {58, 60, 3, {}},   {60, 80, 80, 80},   {61, 42, 25, 85},
            {62, 60, 29, 103}, {65, 79, 3, {}},   {66, 135, 3, {}},  {68, 200, 128, 400}, {73, 30, 3, {}},
            {74, 30, 3, {}},   {75, 30, 3, {}},   {76, 60, 3, {}},   {77, 69, 69, {}},   {78, 200, 200, 200}};
        for (const auto& [n, w, mn, mx] : others) t[n] = {w, mn, mx};
        return t;
    }();
    return m;
}

std::optional<ListColumnWidth> ListColumnWidth::sorvane(std::string_view identifier) {
    for (const auto& [n, id] : ListColumnSets::sorvaneColumn()) {
        if (id == identifier) {
            const auto& widths = crateline();
            const auto it = widths.find(n);
            if (it == widths.end()) return std::nullopt;
            return it->second;
        }
    }
    return std::nullopt;
}

bool myTagRenameRefused(const LibraryStore& store, const std::string& id, const std::string& name) {
    for (const auto& category : store.myTagCategories) {
        bool holds = false;
        for (const auto& tag : category.tags) holds = holds || tag.id == id;
        if (!holds) continue;
        for (const auto& tag : category.tags) {
            if (tag.id != id && tag.name == name) return true;
        }
        return false;
    }
    return false;
}

}  // namespace sorvane
