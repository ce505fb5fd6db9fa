#pragma once
// Which track the browser pre-listens to, and what a press or a deck load means for it. Any
// thread; one short lock.
#include <filesystem>
#include <mutex>
#include <optional>

namespace sorvane {

class PreviewDesk {
public:
    struct Action {
        enum class Kind { start, stop };
        Kind kind = Kind::stop;
        std::filesystem::path url;
        double seconds = 0;
        bool operator==(const Action&) const = default;
    };

    // The track already previewed stops; any other starts from its beginning.
    Action toggle(const std::filesystem::path& url);
    // A deck load ends a running preview: the action that stops it, none when nothing previews.
    std::optional<Action> deckLoaded();
    std::optional<std::filesystem::path> previewing() const;

private:
    mutable std::mutex lock_;
    std::optional<std::filesystem::path> url_;
};

}  // namespace sorvane
