#pragma once
// Writes a crateline XML library (the DJ_PLAYLISTS document): the tracks with their tempo entries
// and cue marks, and the playlist tree whose entries refer to tracks by position. Pure functions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/cue_store.h"
#include "analysis/grid_state.h"
#include "library/browse/track_record.h"

namespace sorvane {

struct CratelineXMLExport {
    enum class BeatGridMode : int64_t { no = 0, changePoints = 1, everyBeat = 2 };
    static std::optional<BeatGridMode> beatGridMode(int64_t raw);

    struct Beat {
        int64_t ms = 0;
        int64_t bpm100 = 0;
        int64_t number = 1;
        bool operator==(const Beat&) const = default;
    };

    struct Mark {
        std::string name;
        std::optional<int64_t> slot;  // from 0; none: a memory cue or loop
        int64_t startMs = 0;
        std::optional<int64_t> endMs;
        std::optional<CueColor> color;
        bool operator==(const Mark&) const = default;
    };

    struct Track {
        TrackRecord record;
        std::string tonality;
        std::vector<Beat> beats;
        std::vector<Mark> marks;
    };

    struct Node {
        bool isFolder = false;
        std::string name;
        std::vector<Node> children;   // folders
        std::vector<int64_t> entries; // playlists: positions in the track list
        static Node folder(std::string name, std::vector<Node> children) {
            return Node{true, std::move(name), std::move(children), {}};
        }
        static Node playlist(std::string name, std::vector<int64_t> entries) {
            return Node{false, std::move(name), {}, std::move(entries)};
        }
        bool operator==(const Node&) const = default;
    };

    // The document written piece by piece into a sink, one track at a time, so a large collection
    // never stands whole in memory. Its bytes are those of `data`. A sink that answers false stops
    // the writing; so does a track count that the tracks given do not meet.
    class Writer {
    public:
        using Sink = std::function<bool(std::string_view)>;
        Writer(Sink sink, int64_t trackCount, const std::string& product, const std::string& version,
               const std::string& company, BeatGridMode beatGrid);
        bool track(const Track& t);  // in order; numbered from 1
        bool finish(const std::vector<Node>& playlists);
        bool ok() const { return ok_; }

    private:
        Sink sink_;
        int64_t count_ = 0, written_ = 0;
        BeatGridMode beatGrid_;
        bool ok_ = true;
    };

    static std::string data(const std::vector<Track>& tracks, const std::vector<Node>& playlists,
                            const std::string& product, const std::string& version, const std::string& company,
                            BeatGridMode beatGrid);
    // Every beat of a grid from 0 to the duration.
    static std::vector<Beat> beats(const GridState& grid, double duration);
    static std::vector<Beat> tempoBeats(const std::vector<Beat>& beats, BeatGridMode mode);
    static std::string locationToURI(const std::string& path);
    static std::optional<std::string> colourHex(int64_t color);
    // Markup characters as entities; control characters, unpaired surrogates, U+FFFE, U+FFFF and
    // bytes that are not UTF-8 are left out: XML cannot hold them.
    static std::string escape(std::string_view value);
    // Seconds to whole milliseconds, halves away from zero; guarded for values out of range.
    static int64_t milliseconds(double seconds);
};

}  // namespace sorvane
