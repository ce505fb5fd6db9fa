#include "model/decks/played_tracks_state.h"

#include "library/store/library_store.h"
#include "model/app/prompter.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {

PlayedTracksState::PlayedTracksState(Defaults& defaults)
    : defaults_(defaults), marks_(PlayedTrackMarks::load(defaults)) {}

bool PlayedTracksState::isColoured(const std::filesystem::path& file) const {
    return marks_.isColoured(LibraryStore::pathKey(file));
}

void PlayedTracksState::publish() {
    marks_.save(defaults_);
    emit changed();
}

void PlayedTracksState::setColouring(bool on) {
    marks_.colouring = on;
    publish();
}

void PlayedTracksState::historyAdded(const std::filesystem::path& file) {
    const std::string key = LibraryStore::pathKey(file);
    if (marks_.played.contains(key)) return;
    marks_.historyAdded(key);
    publish();
}

void PlayedTracksState::askReset(Prompter& prompter) {
    Prompt p;
    p.style = Prompt::Style::Warning;
    p.message = L("played.reset.confirm");
    p.buttons = {L("common.ok"), L("common.cancel")};
    p.cancelButton = 1;
    prompter.ask(p, [this](PromptAnswer a) {
        if (a.button != 0) return;
        marks_.reset();
        publish();
    });
}

}  // namespace sorvane
