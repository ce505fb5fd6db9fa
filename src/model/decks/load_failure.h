#pragma once
// Why a track could not be loaded, in words the user can act on: the file is gone, cannot be
// read, is in a format the decoder does not take, or is damaged. Worked out where the decode
// failed (off the main thread: it looks at the file once), shown on the main thread.
#include <QString>

#include <filesystem>
#include <string>

#include "audio/deck/track_buffer.h"

namespace sorvane {

struct LoadFailure {
    enum class Why { missing, unreadable, unsupported, damaged, busy, other };
    Why why = Why::other;
    std::string detail;  // the path, the system's reason or the decoder's words

    static LoadFailure of(const std::filesystem::path& url, const TrackLoadError& error);
    // The notice for a track of this title.
    QString notice(const std::string& title) const;
};

}  // namespace sorvane
