#pragma once
// The editable text form of a track's information, and how saving it changes the track's edit.
#include <optional>
#include <string>

#include "library/store/track_edit.h"
#include "platform/result.h"

namespace sorvane {

struct TrackInfoDraft {
    std::string title;
    std::string artist;
    std::string album;
    std::string genre;
    std::string comment;
    std::string label;
    std::string composer;
    std::string remixer;
    std::string year;

    enum class Problem { year };

    bool operator==(const TrackInfoDraft&) const = default;

    // The draft the editor shows first: the displayed title, artist, album and genre, and the
    // edit's comment, label, composer, remixer and year.
    static TrackInfoDraft fromTrack(const std::string& title, const std::optional<std::string>& artist,
                                    const std::optional<std::string>& album,
                                    const std::optional<std::string>& genre, const TrackEdit& edit);
    // An untouched draft follows a change of the track; an edited one keeps the user's edits.
    TrackInfoDraft following(const TrackInfoDraft& start, const TrackInfoDraft& changed) const;
    // The edit with the fields the user changed (compared with `start`), or the year problem.
    Result<TrackEdit, Problem> saved(const TrackInfoDraft& start, const TrackEdit& edit) const;
};

}  // namespace sorvane
