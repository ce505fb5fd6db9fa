#include "model/decks/load_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/app/ui_text.h"

namespace sorvane {

LoadFailure LoadFailure::of(const std::filesystem::path& url, const TrackLoadError& error) {
    namespace fs = std::filesystem;
    LoadFailure f;
    std::error_code ec;
    const fs::file_status status = fs::status(url, ec);
    if (status.type() == fs::file_type::not_found) {
        f.why = Why::missing;
        f.detail = url.string();
        return f;
    }
    if (ec) {
        f.why = Why::unreadable;
        f.detail = ec.message();
        return f;
    }
    if (status.type() != fs::file_type::regular) {
        f.why = Why::unreadable;
        f.detail = "not a regular file";
        return f;
    }
    // The decoder's own words do not tell a closed door from a strange format: ask the system.
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        f.why = Why::unreadable;
        f.detail = std::strerror(errno);
        return f;
    }
    ::close(fd);
    f.detail = error.description();
    if (error.kind == TrackLoadError::Kind::converter) {
        f.why = Why::unsupported;
    } else if (error.kind == TrackLoadError::Kind::empty) {
        f.why = Why::damaged;
    } else if (error.kind == TrackLoadError::Kind::platform) {
        using K = DecodeError::Kind;
        switch (error.platformError.kind) {
        case K::open:
        case K::noAudio:
        case K::codec:
        case K::converter:
        case K::rate: f.why = Why::unsupported; break;
        case K::read:
        case K::empty: f.why = Why::damaged; break;
        case K::stopped: f.why = Why::other; break;
        }
    }
    return f;
}

QString LoadFailure::notice(const std::string& title) const {
    switch (why) {
    case Why::missing: return ui("load.failed.missing", {title, detail});
    case Why::unreadable: return ui("load.failed.unreadable", {title, detail});
    case Why::unsupported: return ui("load.failed.unsupported", {title, detail});
    case Why::damaged: return ui("load.failed.damaged", {title, detail});
    case Why::busy: return ui("load.failed.busy", {title});
    case Why::other: break;
    }
    return ui("load.failed", {title});
}

}  // namespace sorvane
