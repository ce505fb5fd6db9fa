#include "library/store/library_store_file.h"

#include <algorithm>
#include <system_error>

#include "library/store/json_cursor.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/json.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using Cursor = JsonCursor;

// ---------------------------------------------------------------- decoding

void readStringList(Cursor& c, std::vector<std::string>& out, std::string_view what) {
    out.clear();
    c.beginArray(what);
    while (c.nextElement()) {
        out.emplace_back();
        c.readString(out.back(), what);
    }
}

template <class T, class Read>
void readOptional(Cursor& c, std::optional<T>& out, Read read) {
    if (c.readNullIfPresent()) {
        out.reset();
        return;
    }
    out = read();
}

void decodeEdit(Cursor& c, TrackEdit& e) {
    static constexpr std::string_view what = "TrackEdit";
    c.beginObject(what);
    std::string key;
    auto str = [&](std::optional<std::string>& f) { readOptional(c, f, [&] { return c.readString(what); }); };
    auto num = [&](std::optional<int64_t>& f) { readOptional(c, f, [&] { return c.readInt(what); }); };
    while (c.nextKey(key)) {
        if (key == "title") str(e.title);
        else if (key == "artist") str(e.artist);
        else if (key == "album") str(e.album);
        else if (key == "genre") str(e.genre);
        else if (key == "comment") str(e.comment);
        else if (key == "label") str(e.label);
        else if (key == "composer") str(e.composer);
        else if (key == "remixer") str(e.remixer);
        else if (key == "year") num(e.year);
        else if (key == "rating") num(e.rating);
        else if (key == "color") num(e.color);
        else if (key == "artwork") str(e.artwork);
        else if (key == "trackNumber") num(e.trackNumber);
        else if (key == "discNumber") num(e.discNumber);
        else if (key == "albumArtist") str(e.albumArtist);
        else if (key == "mixName") str(e.mixName);
        else if (key == "originalArtist") str(e.originalArtist);
        else if (key == "lyricist") str(e.lyricist);
        else if (key == "hotCueAutoLoad") readOptional(c, e.hotCueAutoLoad, [&] { return c.readBool(what); });
        else c.skipValue();
    }
}

void decodeTrack(Cursor& c, StoredTrack& t) {
    static constexpr std::string_view what = "StoredTrack";
    c.beginObject(what);
    std::string key;
    bool haveID = false, havePath = false;
    std::optional<std::string> pathBytes;
    while (c.nextKey(key)) {
        if (key == "id") {
            c.readString(t.id, "StoredTrack.id");
            haveID = true;
        } else if (key == "path") {
            c.readString(t.path, "StoredTrack.path");
            havePath = true;
        } else if (key == "pathBytes") {
            // Lenient: a value that is not usable leaves the readable "path" in charge.
            if (c.peek() == Cursor::Kind::string) pathBytes = c.readString("StoredTrack.pathBytes");
            else c.skipValue();
        } else if (c.readNullIfPresent()) {
            // Null reads as missing for the keys that may be missing.
            if (key == "inCollection") t.inCollection = false;
            else if (key == "removed") t.removed = false;
            else if (key == "added") t.added.reset();
            else if (key == "size") t.size.reset();
            else if (key == "edit") t.edit = TrackEdit{};
            else if (key == "myTags") t.myTags.clear();
            else if (key == "playCount") t.playCount = 0;
        } else if (key == "inCollection") t.inCollection = c.readBool("StoredTrack.inCollection");
        else if (key == "removed") t.removed = c.readBool("StoredTrack.removed");
        else if (key == "added") t.added = c.readDouble("StoredTrack.added");
        else if (key == "size") t.size = c.readInt("StoredTrack.size");
        else if (key == "edit") {
            t.edit = TrackEdit{};
            decodeEdit(c, t.edit);
        } else if (key == "myTags") readStringList(c, t.myTags, "StoredTrack.myTags");
        else if (key == "playCount") t.playCount = c.readInt("StoredTrack.playCount");
        else c.skipValue();
    }
    if (!haveID) throw JsonShapeError("StoredTrack: missing key \"id\"");
    if (!havePath) throw JsonShapeError("StoredTrack: missing key \"path\"");
    if (pathBytes) {
        // Only paths that JSON text cannot hold are written this way.
        if (auto bytes = base64Decode(*pathBytes); bytes && !bytes->empty()) {
            std::string raw(bytes->begin(), bytes->end());
            if (!isValidUTF8(raw)) t.path = std::move(raw);
        }
    }
}

// A value kept as read where it is allowed to be unreadable; none when no document can hold it.
std::optional<Json> keptDocument(Cursor& c) {
    const auto mark = c.mark();
    try {
        return c.readDocument();
    } catch (const JsonSyntaxError&) {
        c.rewind(mark);
        c.skipValue();  // broken text still fails the file
        return std::nullopt;
    }
}

void decodeNode(Cursor& c, PlaylistNode& n);

void decodeNodeList(Cursor& c, std::vector<PlaylistNode>& out, std::string_view what) {
    out.clear();
    c.beginArray(what);
    while (c.nextElement()) {
        out.emplace_back();
        decodeNode(c, out.back());
    }
}

void decodeNode(Cursor& c, PlaylistNode& n) {
    c.beginObject("PlaylistNode");
    std::string key;
    bool haveID = false;
    auto kind = std::make_optional(PlaylistNode::Kind::playlist);
    kind.reset();
    while (c.nextKey(key)) {
        if (key == "id") {
            c.readString(n.id, "PlaylistNode.id");
            haveID = true;
            continue;
        }
        if (key == "kind") {
            // Lenient: anything but a known kind text reads as a playlist; the value is kept.
            kind.reset();
            n.unreadKind.reset();
            if (c.readNullIfPresent()) continue;
            if (c.peek() == Cursor::Kind::string) {
                std::string text = c.readString("PlaylistNode.kind");
                kind = PlaylistNode::kindFromText(text);
                if (!kind) n.unreadKind = Json(text);
            } else {
                n.unreadKind = keptDocument(c);
            }
            continue;
        }
        if (c.readNullIfPresent()) {
            if (key == "name") n.name.clear();
            else if (key == "trackIDs") n.trackIDs.clear();
            else if (key == "children") n.children.reset();
            else if (key == "smart") n.smart.reset();
            else if (key == "artwork") n.artwork.reset();
            continue;
        }
        if (key == "name") c.readString(n.name, "PlaylistNode.name");
        else if (key == "trackIDs") readStringList(c, n.trackIDs, "PlaylistNode.trackIDs");
        else if (key == "children") {
            n.children.emplace();
            decodeNodeList(c, *n.children, "PlaylistNode.children");
        } else if (key == "smart") {
            if (c.peek() != Cursor::Kind::object) {
                c.skipValue();
                throw JsonShapeError("PlaylistNode.smart: expected an object");
            }
            auto smart = SmartPlaylist::fromJson(c.readDocument());
            if (!smart) throw JsonShapeError("PlaylistNode.smart: expected \"matchAll\" and \"rules\"");
            n.smart = std::move(*smart);
        } else if (key == "artwork") {
            n.artwork.emplace();
            c.readString(*n.artwork, "PlaylistNode.artwork");
        } else c.skipValue();
    }
    if (!haveID) throw JsonShapeError("PlaylistNode: missing key \"id\"");
    n.kind = kind.value_or(PlaylistNode::Kind::playlist);
    if (n.kind == PlaylistNode::Kind::folder && !n.children) n.children.emplace();
    if (n.kind == PlaylistNode::Kind::smart && !n.smart) n.smart = SmartPlaylist{};
}

void decodeHistory(Cursor& c, History& h) {
    c.beginObject("History");
    std::string key;
    bool haveDay = false, haveEntries = false;
    while (c.nextKey(key)) {
        if (key == "day") {
            c.readString(h.day, "History.day");
            haveDay = true;
        } else if (key == "entries") {
            h.entries.clear();
            c.beginArray("History.entries");
            while (c.nextElement()) {
                HistoryEntry e;
                bool haveTrack = false, havePlayed = false;
                c.beginObject("HistoryEntry");
                std::string k;
                while (c.nextKey(k)) {
                    if (k == "trackID") {
                        c.readString(e.trackID, "HistoryEntry.trackID");
                        haveTrack = true;
                    } else if (k == "playedAt") {
                        e.playedAt = c.readDouble("HistoryEntry.playedAt");
                        havePlayed = true;
                    } else c.skipValue();
                }
                if (!haveTrack) throw JsonShapeError("HistoryEntry: missing key \"trackID\"");
                if (!havePlayed) throw JsonShapeError("HistoryEntry: missing key \"playedAt\"");
                h.entries.push_back(std::move(e));
            }
            haveEntries = true;
        } else c.skipValue();
    }
    if (!haveDay) throw JsonShapeError("History: missing key \"day\"");
    if (!haveEntries) throw JsonShapeError("History: missing key \"entries\"");
}

void decodeCategory(Cursor& c, MyTagCategory& cat) {
    c.beginObject("MyTagCategory");
    std::string key;
    bool haveID = false, haveName = false, haveTags = false;
    while (c.nextKey(key)) {
        if (key == "id") {
            c.readString(cat.id, "MyTagCategory.id");
            haveID = true;
        } else if (key == "name") {
            c.readString(cat.name, "MyTagCategory.name");
            haveName = true;
        } else if (key == "tags") {
            cat.tags.clear();
            c.beginArray("MyTagCategory.tags");
            while (c.nextElement()) {
                MyTag t;
                bool tid = false, tname = false;
                c.beginObject("MyTag");
                std::string k;
                while (c.nextKey(k)) {
                    if (k == "id") {
                        c.readString(t.id, "MyTag.id");
                        tid = true;
                    } else if (k == "name") {
                        c.readString(t.name, "MyTag.name");
                        tname = true;
                    } else c.skipValue();
                }
                if (!tid) throw JsonShapeError("MyTag: missing key \"id\"");
                if (!tname) throw JsonShapeError("MyTag: missing key \"name\"");
                cat.tags.push_back(std::move(t));
            }
            haveTags = true;
        } else c.skipValue();
    }
    if (!haveID) throw JsonShapeError("MyTagCategory: missing key \"id\"");
    if (!haveName) throw JsonShapeError("MyTagCategory: missing key \"name\"");
    if (!haveTags) throw JsonShapeError("MyTagCategory: missing key \"tags\"");
}

template <class T>
std::vector<T> recordsFromDocument(const Json& doc, std::string_view what) {
    if (!doc.is_array()) throw JsonShapeError(std::string(what) + ": expected an array");
    std::vector<T> out;
    out.reserve(doc.size());
    for (const auto& e : doc) {
        auto r = T::fromJson(e);
        if (!r) throw JsonShapeError(std::string(what) + ": an element cannot be read");
        out.push_back(std::move(*r));
    }
    return out;
}

// A lenient key: a value that cannot be read gives the default, and is kept as read.
template <class Decode, class Reset>
void lenient(Cursor& c, const std::string& key, LibraryStore& store, Decode decode, Reset reset) {
    const auto mark = c.mark();
    std::string why;
    try {
        decode();
        store.unreadValues.erase(key);
        return;
    } catch (const JsonShapeError& e) {
        why = e.what();
    } catch (const JsonSyntaxError& e) {
        // Broken text fails the whole file (skipping throws again); valid JSON that no document
        // can hold (a number past the double range) is only an unreadable value.
        c.rewind(mark);
        c.skipValue();
        why = e.what();
    }
    reset();
    c.rewind(mark);
    try {
        store.unreadValues[key] = c.readDocument();
    } catch (const JsonSyntaxError&) {
        // Such a value cannot be kept either: the default stands.
        store.unreadValues.erase(key);
        c.rewind(mark);
        c.skipValue();
    }
    log::notice("library", "library.json: the value of \"" + key + "\" cannot be read (" + why +
                               "); using the default and keeping the value for the file");
}

void decodeStore(Cursor& c, LibraryStore& s) {
    c.beginObject("library");
    std::string key;
    while (c.nextKey(key)) {
        if (c.readNullIfPresent()) {
            // A null value reads as a missing key: the new store's value stays.
            continue;
        }
        if (key == "version") {
            s.version = c.readInt("version");
        } else if (key == "tracks") {
            s.tracks.clear();
            c.beginObject("tracks");
            std::string id;
            auto hint = s.tracks.end();
            while (c.nextKey(id)) {
                StoredTrack t;
                decodeTrack(c, t);
                // Keys usually come sorted: insert at the end in constant time.
                hint = s.tracks.insert_or_assign(hint, id, std::move(t));
                ++hint;
            }
        } else if (key == "playlists") {
            decodeNodeList(c, s.playlists, "playlists");
        } else if (key == "histories") {
            s.histories.clear();
            c.beginArray("histories");
            while (c.nextElement()) {
                s.histories.emplace_back();
                decodeHistory(c, s.histories.back());
            }
        } else if (key == "myTagCategories") {
            s.myTagCategories.clear();
            c.beginArray("myTagCategories");
            while (c.nextElement()) {
                s.myTagCategories.emplace_back();
                decodeCategory(c, s.myTagCategories.back());
            }
        } else if (key == "palette") {
            s.palette.clear();
            c.beginArray("palette");
            while (c.nextElement()) {
                if (c.readNullIfPresent()) {
                    s.palette.emplace_back();
                } else {
                    s.palette.emplace_back(c.readString("palette"));
                }
            }
        } else if (key == "paletteBank") {
            lenient(c, key, s, [&] { s.paletteBank = c.readInt("paletteBank"); }, [&] { s.paletteBank = 0; });
        } else if (key == "tagList") {
            lenient(c, key, s, [&] {
                std::vector<std::string> list;
                readStringList(c, list, "tagList");
                s.tagList = std::move(list);
            }, [&] { s.tagList.clear(); });
        } else if (key == "relocateFolders") {
            readStringList(c, s.relocateFolders, "relocateFolders");
        } else if (key == "appleMusicLibrary") {
            s.appleMusicLibrary = c.readString("appleMusicLibrary");
        } else if (key == "relatedConditions") {
            lenient(c, key, s, [&] {
                if (c.peek() != Cursor::Kind::array) throw JsonShapeError("relatedConditions: expected an array");
                s.relatedConditions = recordsFromDocument<RelatedCondition>(c.readDocument(), key);
            }, [&] { s.relatedConditions.clear(); });
        } else if (key == "relatedFolders") {
            lenient(c, key, s, [&] {
                if (c.peek() != Cursor::Kind::array) throw JsonShapeError("relatedFolders: expected an array");
                s.relatedFolders = recordsFromDocument<RelatedFolder>(c.readDocument(), key);
            }, [&] { s.relatedFolders.clear(); });
        } else if (key == "matchingPairs") {
            lenient(c, key, s, [&] {
                if (c.peek() != Cursor::Kind::array) throw JsonShapeError("matchingPairs: expected an array");
                s.matchingPairs = recordsFromDocument<MatchingPair>(c.readDocument(), key);
            }, [&] { s.matchingPairs.clear(); });
        } else if (key == "relatedPresetsMade") {
            lenient(c, key, s, [&] { s.relatedPresetsMade = c.readBool("relatedPresetsMade"); },
                    [&] { s.relatedPresetsMade = false; });
        } else if (key == "samplerInfo") {
            lenient(c, key, s, [&] {
                std::map<std::string, SamplerTrackInfo> info;
                c.beginObject("samplerInfo");
                std::string id;
                // An entry that cannot be read is dropped alone; the others keep their marks.
                while (c.nextKey(id)) {
                    if (c.peek() != Cursor::Kind::object) {
                        c.skipValue();
                        continue;
                    }
                    if (auto v = SamplerTrackInfo::fromJson(c.readDocument())) info[id] = *v;
                }
                s.samplerInfo = std::move(info);
            }, [&] { s.samplerInfo.clear(); });
        } else {
            c.skipValue();
        }
    }
    c.expectEnd();
    while (s.palette.size() < size_t(LibraryStore::paletteSlotCount)) s.palette.emplace_back();
    s.paletteBank = std::clamp<int64_t>(s.paletteBank, 0, LibraryStore::paletteBanks - 1);
}

// ---------------------------------------------------------------- encoding

void writeStringList(JsonTextWriter& w, const std::vector<std::string>& list) {
    w.beginArray();
    for (const auto& s : list) w.string(s);
    w.endArray();
}

// Text of a track that is not UTF-8 (a tag read from a damaged file) is written with U+FFFD in
// place of the bad bytes: one such track never makes the whole library unsaveable.
void trackText(JsonTextWriter& w, const std::string& text) {
    if (isValidUTF8(text)) w.string(text);
    else w.string(sanitizeUTF8(text));
}

void encodeEdit(JsonTextWriter& w, const TrackEdit& e) {
    w.beginObject();
    auto str = [&](const char* k, const std::optional<std::string>& v) {
        if (v) {
            w.key(k);
            trackText(w, *v);
        }
    };
    auto num = [&](const char* k, const std::optional<int64_t>& v) {
        if (v) {
            w.key(k);
            w.integer(*v);
        }
    };
    // Sorted key order.
    str("album", e.album);
    str("albumArtist", e.albumArtist);
    str("artist", e.artist);
    str("artwork", e.artwork);
    num("color", e.color);
    str("comment", e.comment);
    str("composer", e.composer);
    num("discNumber", e.discNumber);
    str("genre", e.genre);
    if (e.hotCueAutoLoad) {
        w.key("hotCueAutoLoad");
        w.boolean(*e.hotCueAutoLoad);
    }
    str("label", e.label);
    str("lyricist", e.lyricist);
    str("mixName", e.mixName);
    str("originalArtist", e.originalArtist);
    num("rating", e.rating);
    str("remixer", e.remixer);
    str("title", e.title);
    num("trackNumber", e.trackNumber);
    num("year", e.year);
    w.endObject();
}

void encodeTrack(JsonTextWriter& w, const StoredTrack& t) {
    w.beginObject();
    if (t.added) {
        w.key("added");
        w.number(*t.added);
    }
    w.key("edit");
    encodeEdit(w, t.edit);
    w.key("id");
    w.string(t.id);
    w.key("inCollection");
    w.boolean(t.inCollection);
    w.key("myTags");
    w.beginArray();
    for (const auto& tag : t.myTags) trackText(w, tag);
    w.endArray();
    // A Linux path need not be UTF-8. Such a path is written readably with U+FFFD in "path" and
    // byte for byte in "pathBytes" (base64), which the reader prefers.
    const bool utf8Path = isValidUTF8(t.path);
    w.key("path");
    w.string(utf8Path ? t.path : sanitizeUTF8(t.path));
    if (!utf8Path) {
        w.key("pathBytes");
        w.string(base64Encode(t.path));
    }
    w.key("playCount");
    w.integer(t.playCount);
    w.key("removed");
    w.boolean(t.removed);
    if (t.size) {
        w.key("size");
        w.integer(*t.size);
    }
    w.endObject();
}

void encodeNode(JsonTextWriter& w, const PlaylistNode& n) {
    w.beginObject();
    if (n.artwork) {
        w.key("artwork");
        w.string(*n.artwork);
    }
    if (n.children) {
        w.key("children");
        w.beginArray();
        for (const auto& c : *n.children) encodeNode(w, c);
        w.endArray();
    }
    w.key("id");
    w.string(n.id);
    w.key("kind");
    if (n.unreadKind && n.kind == PlaylistNode::Kind::playlist) w.document(*n.unreadKind);
    else w.string(PlaylistNode::kindText(n.kind));
    w.key("name");
    w.string(n.name);
    if (n.smart) {
        w.key("smart");
        w.document(n.smart->toJson());
    }
    w.key("trackIDs");
    writeStringList(w, n.trackIDs);
    w.endObject();
}

template <class Field, class Write>
void writeLenient(JsonTextWriter& w, const LibraryStore& s, const char* key, const Field& field,
                  const Field& fallback, Write write) {
    w.key(key);
    const auto kept = s.unreadValues.find(key);
    if (kept != s.unreadValues.end() && field == fallback) {
        w.document(kept->second);
    } else {
        write();
    }
}

std::string encodeStore(const LibraryStore& s) {
    std::string out;
    out.reserve(256 + s.tracks.size() * 320);
    JsonTextWriter w(out);
    w.beginObject();
    if (s.appleMusicLibrary) {
        w.key("appleMusicLibrary");
        w.string(*s.appleMusicLibrary);
    }
    w.key("histories");
    w.beginArray();
    for (const auto& h : s.histories) {
        w.beginObject();
        w.key("day");
        w.string(h.day);
        w.key("entries");
        w.beginArray();
        for (const auto& e : h.entries) {
            w.beginObject();
            w.key("playedAt");
            w.number(e.playedAt);
            w.key("trackID");
            w.string(e.trackID);
            w.endObject();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();
    writeLenient(w, s, "matchingPairs", s.matchingPairs, {}, [&] {
        w.beginArray();
        for (const auto& p : s.matchingPairs) w.document(p.toJson());
        w.endArray();
    });
    w.key("myTagCategories");
    w.beginArray();
    for (const auto& c : s.myTagCategories) {
        w.beginObject();
        w.key("id");
        w.string(c.id);
        w.key("name");
        w.string(c.name);
        w.key("tags");
        w.beginArray();
        for (const auto& t : c.tags) {
            w.beginObject();
            w.key("id");
            w.string(t.id);
            w.key("name");
            w.string(t.name);
            w.endObject();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();
    w.key("palette");
    w.beginArray();
    for (const auto& p : s.palette) {
        if (p) w.string(*p);
        else w.null();
    }
    w.endArray();
    writeLenient(w, s, "paletteBank", s.paletteBank, int64_t(0), [&] { w.integer(s.paletteBank); });
    w.key("playlists");
    w.beginArray();
    for (const auto& n : s.playlists) encodeNode(w, n);
    w.endArray();
    writeLenient(w, s, "relatedConditions", s.relatedConditions, {}, [&] {
        w.beginArray();
        for (const auto& r : s.relatedConditions) w.document(r.toJson());
        w.endArray();
    });
    writeLenient(w, s, "relatedFolders", s.relatedFolders, {}, [&] {
        w.beginArray();
        for (const auto& r : s.relatedFolders) w.document(r.toJson());
        w.endArray();
    });
    writeLenient(w, s, "relatedPresetsMade", s.relatedPresetsMade, false,
                 [&] { w.boolean(s.relatedPresetsMade); });
    w.key("relocateFolders");
    writeStringList(w, s.relocateFolders);
    writeLenient(w, s, "samplerInfo", s.samplerInfo, {}, [&] {
        w.beginObject();
        for (const auto& [id, info] : s.samplerInfo) {
            w.key(id);
            w.document(info.toJson());
        }
        w.endObject();
    });
    writeLenient(w, s, "tagList", s.tagList, {}, [&] { writeStringList(w, s.tagList); });
    w.key("tracks");
    w.beginObject();
    for (const auto& [id, t] : s.tracks) {
        w.key(id);
        encodeTrack(w, t);
    }
    w.endObject();
    w.key("version");
    w.integer(s.version);
    w.endObject();
    return out;
}

}  // namespace

fs::path LibraryStoreFile::defaultDirectory() { return paths::libraryStore(); }

fs::path LibraryStoreFile::file(const fs::path& folder) { return folder / fileName; }

fs::path LibraryStoreFile::artworkDirectory(const fs::path& folder) { return folder / artworkFolderName; }

std::pair<LibraryStore, LibraryStoreFile::Outcome> LibraryStoreFile::decode(std::string_view text) {
    LibraryStore store;
    // A byte order mark some editors write is not part of the document.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    try {
        JsonCursor cursor(text);
        decodeStore(cursor, store);
    } catch (const std::exception& e) {
        return {LibraryStore{}, Outcome::unreadable(e.what())};
    }
    if (store.version < 2) return {std::move(store), Outcome::loaded()};
    std::string message = "written by a newer Sorvane (format " + std::to_string(store.version) + ")";
    return {std::move(store), Outcome::unreadable(std::move(message))};
}

std::pair<LibraryStore, LibraryStoreFile::Outcome> LibraryStoreFile::load(const fs::path& folder) {
    const fs::path path = file(folder);
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return {LibraryStore{}, Outcome::fresh()};
    // Any other failure to look (no permission, a link loop, an I/O error) is not "no library":
    // taking it for one would let the next save replace the user's file with an empty library.
    if (ec) return {LibraryStore{}, Outcome::unreadable(path.string() + ": " + ec.message())};
    auto text = readFile(path);
    if (!text) {
        if (text.error().kind == FileError::Kind::notFound) return {LibraryStore{}, Outcome::fresh()};
        return {LibraryStore{}, Outcome::unreadable(text.error().path + ": " + text.error().message)};
    }
    return decode(*text);
}

Result<std::string, LibraryStoreFile::Error> LibraryStoreFile::encode(const LibraryStore& store) {
    try {
        return encodeStore(store);
    } catch (const std::exception& e) {
        return fail(Error{Error::Kind::encode, std::string("library cannot be encoded: ") + e.what()});
    }
}

Status<LibraryStoreFile::Error> LibraryStoreFile::save(const LibraryStore& store, const fs::path& folder,
                                                       bool keepPrevious) {
    // A store read from a newer format would lose what this version does not know.
    if (store.version > LibraryStore::currentVersion)
        return fail(Error{Error::Kind::newerFormat, "library is from a newer format (" +
                                                        std::to_string(store.version) + ") and is not saved"});
    if (auto made = ensureDirectory(folder); !made)
        return fail(Error{Error::Kind::folder, made.error().path + ": " + made.error().message});
    auto bytes = encode(store);
    if (!bytes) return fail(bytes.error());
    const fs::path target = file(folder);
    if (keepPrevious) {
        std::error_code ec;
        if (fs::exists(target, ec)) {
            const fs::path previous = folder / previousFileName;
            fs::remove(previous, ec);
            ec.clear();
            fs::copy_file(target, previous, fs::copy_options::overwrite_existing, ec);
        }
    }
    if (auto written = writeFileAtomically(target, *bytes); !written)
        return fail(Error{Error::Kind::write, written.error().path + ": " + written.error().message});
    return Ok{};
}

}  // namespace sorvane
