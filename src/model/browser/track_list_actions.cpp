#include "model/browser/track_list_actions.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

#include "library/interchange/collection_import.h"
#include "control/desks/app_command_desk.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/app/model_seams.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

bool listRefusesEdit(AppModel& model) {
    using R = LibraryProtection21BB::Refusal;
    return model.browser().refusal(TrackListActions::protectionOn() ? std::optional<R>(R::editOrDelete) : std::nullopt);
}

}  // namespace

bool TrackListActions::protectionOn() { return LibraryProtection21BB::isOn(Defaults::standard()); }

double TrackListActions::wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

LibraryDesk::LoadContext TrackListActions::loadContext(AppModel& model) {
    LibraryDesk::LoadContext c;
    for (const auto& d : model.decks()) c.loaded.push_back(d.track ? std::optional<fs::path>(d.track->url) : std::nullopt);
    c.settings.loadLock = model.deckLoadLock();
    c.settings.autoInstantDoubles = model.autoInstantDoubles();
    const auto shown = model.layout().shownDecks();
    c.settings.shownDecks = std::set<int>(shown.begin(), shown.end());
    return c;
}

void TrackListActions::load(AppModel& model, const LibraryTrack& track, int deck,
                            std::optional<std::vector<fs::path>> from, bool notUndoable) {
    EnginePort& engine = model.engine();
    const auto work = LibraryDesk::loadTrack(track.url, deck, engine.deckCount(),
                                             [&engine](int d) { return engine.snapshot(d); }, loadContext(model));
    using K = LibraryDesk::LoadWork::Kind;
    switch (work.kind) {
        case K::load:
            if (notUndoable) model.vovi7().loadUndo.eliminate(deck, track.url);
            model.load(track, deck, false, std::move(from));
            break;
        case K::instantDoubles: model.instantDoubles(work.deck, work.from); break;
        case K::refused: model.setNotice(ui("load.refused", {int64_t(work.deck)})); break;
        case K::nothing: break;
    }
}

void TrackListActions::loadRow(AppModel& model, BrowserPane& pane, const BrowserRow& row, int deck) {
    LibraryController& library = model.library();
    // A protected library takes in nothing: the file is loaded as it is.
    if (!row.inCollection && !protectionOn()) {
        library.ensureIDs({row.track().url}, true);
        model.libraryChanged({row.track().url});
    }
    std::vector<fs::path> from;
    from.reserve(pane.rows().size());
    for (const auto& r : pane.rows()) from.push_back(r.track().url);
    const LibraryTrack track = row.track();  // the rows may be rebuilt while loading
    load(model, track, deck, std::move(from), TrackLoadUndo::dropsUndo(pane.source()));
}

const BrowserRow* TrackListActions::firstRow(const BrowserPane& pane, const std::set<std::string>& ids) {
    for (const auto& r : pane.rows())
        if (ids.count(r.id)) return &r;
    return nullptr;
}

bool TrackListActions::loadRowOnFreeDeck(AppModel& model, BrowserPane& pane, const std::string& id) {
    const BrowserRow* row = firstRow(pane, {id});
    if (!row) return false;
    const BrowserRow copy = *row;
    loadRow(model, pane, copy, model.freeDeck());
    return true;
}

void TrackListActions::deleteSelected(AppModel& model, BrowserPane& pane) {
    LibraryController& library = model.library();
    const auto urls = pane.urls(pane.selection());
    const BrowserSource& source = pane.source();
    if (source.kind == BrowserSource::Kind::playlist) {
        const PlaylistNode* node = library.store().node(source.payload);
        if (!node || node->kind != PlaylistNode::Kind::playlist) return;
        if (listRefusesEdit(model)) return;
        library.remove(urls, source.payload);
        return;
    }
    if (source.kind != BrowserSource::Kind::collection) return;
    if (listRefusesEdit(model)) return;
    library.removeFromCollection(urls);
}

bool TrackListActions::drop(AppModel& model, BrowserPane& pane, const std::vector<DropLocation>& urls,
                            const std::optional<std::string>& before) {
    LibraryController& library = model.library();
    if (protectionOn()) {
        std::set<std::string> listed;
        for (const auto& r : pane.rows()) listed.insert(r.record().id);
        const bool move = !urls.empty() && std::all_of(urls.begin(), urls.end(), [&](const DropLocation& u) {
            return u.isFile() && listed.count(LibraryStore::pathKey(u.text));
        });
        // Reordering a protected list is refused without a word; anything else says why.
        if (!move) model.browser().refusal(LibraryProtection21BB::Refusal::importTracks);
        return false;
    }
    std::optional<PlaylistNode::Kind> kind;
    if (pane.source().kind == BrowserSource::Kind::playlist) {
        if (const PlaylistNode* node = library.store().node(pane.source().payload)) kind = node->kind;
    }
    std::set<std::string> collection;
    for (const auto& t : model.tracks()) collection.insert(LibraryStore::pathKey(t.url));
    const bool inSourceOrder = !pane.query().sortColumn && !pane.reversed();
    std::optional<std::string> beforeKey;
    if (before) {
        if (const BrowserRow* row = firstRow(pane, {*before})) beforeKey = row->record().id;
    }
    const auto action = BrowserDrop::onList(urls, pane.source(), kind, inSourceOrder, beforeKey,
                                            [&](const DropLocation& u) {
                                                return u.isFile() && collection.count(LibraryStore::pathKey(u.text));
                                            });
    std::vector<fs::path> files;
    for (const auto& u : action.urls)
        if (u.isFile()) files.emplace_back(u.text);
    using K = BrowserDrop::Action::Kind;
    switch (action.kind) {
        case K::nothing: return false;
        case K::importIntoCollection: library.importIntoCollection(files); return true;
        case K::addToPlaylist: break;
    }
    const std::string playlist = action.id;
    const std::optional<std::string> insert = action.before;
    const PlaylistNode* node = library.store().node(playlist);
    if (!node || node->kind != PlaylistNode::Kind::playlist) return false;
    QPointer<AppModel> m(&model);
    // Added as the library adds to a playlist (duplicates asked about), then moved before the
    // target row once the tracks are in.
    library.add(files, playlist, [m, files, playlist, insert] {
        if (!m || !insert) return;
        LibraryController& lib = m->library();
        std::vector<std::string> keys;
        for (const auto& u : lib.urls(playlist)) keys.push_back(LibraryStore::pathKey(u));
        auto position = [&](const std::string& key) -> std::optional<int64_t> {
            const auto it = std::find(keys.begin(), keys.end(), key);
            return it == keys.end() ? std::nullopt : std::optional<int64_t>(it - keys.begin());
        };
        std::set<int64_t> moved;
        for (const auto& f : files)
            if (auto p = position(LibraryStore::pathKey(f))) moved.insert(*p);
        const auto target = position(*insert);
        if (!target || moved.empty()) return;
        lib.moveTracks(playlist, moved, *target);
    });
    return true;
}

bool TrackListActions::deckDrop(AppModel& model, int deck, const std::vector<DropLocation>& urls) {
    std::set<std::string> audio;
    for (auto e : CollectionImport::audioExtensions) audio.emplace(e);
    auto known = [&model](const DropLocation& u) {
        const fs::path file(u.text);
        return u.isFile() && std::any_of(model.tracks().begin(), model.tracks().end(),
                                         [&](const LibraryTrack& t) { return t.url == file; });
    };
    const auto action = BrowserDrop::onDeck(urls, sequenceScheme, audio, known);
    using K = BrowserDrop::DeckAction::Kind;
    // No sampler sequence exists to be loaded as a track, so a sequence link is not taken.
    if (action.kind != K::load || !action.url) return false;
    const fs::path url(action.url->text);
    std::optional<LibraryTrack> track;
    if (action.inCollection) {
        for (const auto& t : model.tracks())
            if (t.url == url) {
                track = t;
                break;
            }
    }
    if (!track) {
        LibraryController& library = model.library();
        // A protected library takes in nothing: the file is loaded as it is.
        if (!protectionOn()) {
            library.ensureIDs({url}, true);
            model.libraryChanged({url});
        }
        LibraryTrack bare;
        bare.url = url;
        bare.added = wallNow();
        track = bare;
    }
    load(model, *track, deck, std::nullopt);
    return true;
}

void TrackListActions::addToCollection(const std::vector<BrowserRow>& rows, LibraryController& library) {
    std::vector<fs::path> files;
    for (const auto& r : rows)
        if (!r.inCollection) files.push_back(r.track().url);
    if (!files.empty()) library.importIntoCollection(files);
}

bool TypeToFind::key(std::string_view characters) {
    if (!pane_ || !pane_->query().sortColumn) return false;
    if (!alphabet_.type(characters)) return false;
    const int64_t turn = ++turn_;
    QPointer<BrowserPane> pane = pane_;
    clock_.after(AlphabetSearch::delay, this, [this, pane, turn] {
        // A newer key restarted the wait: only its search runs.
        if (!pane || turn != turn_ || !pane->query().sortColumn) return;
        const LibraryColumn column = *pane->query().sortColumn;
        std::vector<std::string> texts;
        texts.reserve(pane->rows().size());
        for (const auto& r : pane->rows()) texts.push_back(AlphabetSearch::text(r.record(), column));
        if (auto i = alphabet_.fire(texts)) pane->setSelection({pane->rows()[*i].id});
    });
    return true;
}

}  // namespace sorvane
