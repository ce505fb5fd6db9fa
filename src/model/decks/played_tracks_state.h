#pragma once
// The tracks played so far, marked by path key so their rows can be drawn in the played colour
// while colouring is on. Kept in the user defaults; every change is written at once.
#include <QObject>

#include <filesystem>

#include "library/browse/browser_status.h"

namespace sorvane {

class Defaults;
class Prompter;

class PlayedTracksState : public QObject {
    Q_OBJECT
public:
    explicit PlayedTracksState(Defaults& defaults);

    const PlayedTrackMarks& marks() const { return marks_; }
    bool isColoured(const std::filesystem::path& file) const;
    void setColouring(bool on);
    // A track entered the play history; a file already marked writes nothing.
    void historyAdded(const std::filesystem::path& file);
    // Asks first; only the first button empties the marks and turns colouring back on.
    void askReset(Prompter& prompter);

signals:
    void changed();

private:
    void publish();

    Defaults& defaults_;
    PlayedTrackMarks marks_;
};

}  // namespace sorvane
