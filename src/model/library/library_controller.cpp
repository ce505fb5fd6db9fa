#include "model/library/library_controller.h"

#include "library/interchange/collection_auto_export.h"

#include "library/rules/related_rules.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "library/interchange/collection_import.h"
#include "library/interchange/crateline_browse_settings.h"
#include "library/store/icu_collator.h"
#include "library/store/library_store_file.h"
#include "library/store/playlist_search.h"
#include "library/rules/related_rules.h"
#include "library/store/track_artwork.h"
#include "model/app/app_model.h"
#include "model/decks/deck_display.h"
#include "model/app/prompter.h"
#include "platform/defaults.h"
#include "platform/hashing.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// White space and line breaks off both ends.
std::string trimWhitespace(const std::string& text) {
    const char* ws = " \t\n\r\v\f";
    const size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(ws) - b + 1);
}

}  // namespace

TagListOptions TagListOptions::load(const Defaults& defaults) {
    TagListOptions o;
    o.removeOnLoad = defaults.boolValue(removeOnLoadKey).value_or(false);
    o.clearOnQuit = defaults.boolValue(clearOnQuitKey).value_or(false);
    return o;
}

// ---------------------------------------------------------------------------------------------
// Opening

LibraryController::LibraryController(fs::path directory, Seams seams)
    : directory_(std::move(directory)), seams_(std::move(seams)),
      ownPrompter_(std::make_unique<ScriptedPrompter>()) {
    defaults_ = seams_.defaults ? seams_.defaults : &Defaults::standard();
    for (size_t p = 0; p < panels_.size(); ++p) panels_[p] = defaults().boolValue(panelKey(Panel(p))).value_or(false);

    const std::optional<int64_t> played = defaults().intValue(PlaybackTimeSetting::key);
    recorder_ = HistoryRecorder(played);
    playedTime_ = PlaybackTimeSetting::seconds(played);
    showPreviewCue_ = defaults().boolValue(PreviewCueSetting::key).value_or(PreviewCueSetting::cratelineDefault);
    browserText_ = BrowserTextSetting::load(defaults());
    if (auto on = defaults().boolValue("library.myTagToComments")) {
        myTagToComments_ = *on;
    } else {
        const fs::path settings = seams_.cratelineSettings ? *seams_.cratelineSettings : CratelineBrowseSettings::defaultURL();
        myTagToComments_ = CratelineBrowseSettings::writeMyTag(settings).value_or(false);
    }

    auto [store, outcome] = LibraryStoreFile::load(directory_);
    replaceStore(std::move(store));
    if (outcome.kind == LibraryStoreFile::Outcome::Kind::unreadable) {
        readOnly_ = true;
        log::error("library", "library store unreadable, read-only this run: " + outcome.message);
    }
    index_ = store_->pathIndex();
    // A new library gets the preset related-track conditions once; a read-only one gets none.
    if (!readOnly_) {
        LibraryStore copy = *store_;
        if (copy.makeRelatedPresetsOnce(RelatedConditions::presets(
                L("related.preset.bpmKey"), L("related.preset.genreRecent"), L("related.preset.artist")))) {
            replaceStore(std::move(copy));
            storeRevision_ = 1;
            scheduleSave();
        }
    }

    relocateChoice_ = AutoRelocateFolderChoice::load(defaults(), !store_->relocateFolders.empty());
    relocateChoice_.save(defaults());
    // The first time a crateline XML library is found at the import path, its browser entry shows.
    CratelineXmlCheck::run(defaults(), defaults().stringValue(CratelineXmlCheck::pathKey), CratelineXmlCheck::existsAsFile);
    mediaBrowser_ = MediaBrowserVisibility::load(defaults(), defaults().stringValue("cratelineXML").has_value());
    mediaBrowser_.save(defaults());

    standardFolders = [] { return Relocator::standardFolders(); };
}

LibraryController::~LibraryController() {
    // A save in flight ends first; a pending one is the owner's to flush.
    std::lock_guard<std::mutex> g(saveShared_->lock);
}

void LibraryController::setModel(AppModel* model) { model_ = model; }

AppModel* LibraryController::model() const { return model_.data(); }

Prompter& LibraryController::prompter() {
    if (prompterOverride_) return *prompterOverride_;
    if (model_) return model_->prompter();
    return *ownPrompter_;
}

double LibraryController::nowSince2001() const {
    if (seams_.now) return seams_.now();
    return seams_.clock->wallSince2001();
}

void LibraryController::notice(const std::string& text) {
    emit noticed(QString::fromStdString(text));
    if (model_) model_->setNotice(QString::fromStdString(text));
}

void LibraryController::news(const std::string& text) {
    emit noticed(QString::fromStdString(text));
    if (model_) model_->setNotice(QString::fromStdString(text), AppModel::NoticeTone::info);
}

// ---------------------------------------------------------------------------------------------
// Edit path

bool LibraryController::mutate(const std::function<void(LibraryStore&)>& edit) {
    if (refusedWhileRestoring()) return false;
    LibraryStore copy = *store_;
    edit(copy);
    if (copy == *store_) return false;
    commit(std::move(copy));
    return true;
}

namespace {

// Whether two track tables name the same files under the same identifiers: the path index
// depends on nothing else.
bool samePaths(const SharedMap<std::string, StoredTrack>& a, const SharedMap<std::string, StoredTrack>& b) {
    return a.equalBy(b, [](const auto& x, const auto& y) { return x.first == y.first && x.second.path == y.second.path; });
}

}  // namespace

void LibraryController::commit(LibraryStore copy) {
    const bool pathsChanged = !samePaths(copy.tracks, store_->tracks);
    replaceStore(std::move(copy));
    published(pathsChanged);
}

void LibraryController::published(bool pathsChanged) {
    ++storeRevision_;
    if (pathsChanged) index_ = store_->pathIndex();
    emit storeChanged();
    scheduleSave();
}

bool LibraryController::mutateTracks(const std::vector<std::string>& ids,
                                     const std::function<void(StoredTrack&)>& change) {
    if (refusedWhileRestoring()) return false;
    std::map<std::string, StoredTrack> work;
    for (const auto& id : ids) {
        auto w = work.find(id);
        if (w == work.end()) {
            auto t = store_->tracks.find(id);
            if (t == store_->tracks.end()) continue;
            w = work.emplace(id, t->second).first;
        }
        change(w->second);
    }
    bool pathsChanged = false;
    for (auto w = work.begin(); w != work.end();) {
        const StoredTrack& current = store_->tracks.at(w->first);
        if (w->second == current) {
            w = work.erase(w);
            continue;
        }
        pathsChanged = pathsChanged || w->second.path != current.path || w->second.id != current.id;
        ++w;
    }
    if (work.empty()) return false;
    // The published store is never changed in place: panes and the saver may hold it.
    LibraryStore copy = *store_;
    for (auto& [id, track] : work) copy.tracks.at(id) = std::move(track);
    replaceStore(std::move(copy));
    published(pathsChanged);
    return true;
}

void LibraryController::replaceStore(LibraryStore store) {
    replacedStores_.keep(std::move(store_));
    store_ = std::make_shared<const LibraryStore>(std::move(store));
}

void LibraryController::setStore(LibraryStore store) {
    if (store == *store_ || refusedWhileRestoring()) return;
    commit(std::move(store));
}

// ---------------------------------------------------------------------------------------------
// Saving

void LibraryController::scheduleSave() {
    if (readOnly_ || restoring_) return;
    pending_ = true;
    const uint64_t generation = ++saveGeneration_;
    seams_.clock->after(saveDelay, this, [this, generation] {
        if (generation != saveGeneration_) return;  // a later edit restarted the wait
        startSave(generation);
    });
}

void LibraryController::startSave(uint64_t generation) {
    auto shared = saveShared_;
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, shared, generation, store = store_, folder = directory_,
                         keepPrevious = !savedThisRun_] {
        bool ok = true;
        std::string error;
        {
            std::lock_guard<std::mutex> g(shared->lock);
            // A newer store already on disk wins over this older copy.
            if (generation > shared->written) {
                if (auto r = LibraryStoreFile::save(*store, folder, keepPrevious); r) {
                    shared->written = generation;
                } else {
                    ok = false;
                    error = r.error().description();
                }
            }
        }
        QMetaObject::invokeMethod(
            self.data(), [self, generation, ok, error] { if (self) self->saveFinished(generation, ok, error); },
            Qt::QueuedConnection);
    });
}

void LibraryController::saveFinished(uint64_t generation, bool ok, const std::string& error) {
    if (ok) {
        savedThisRun_ = true;
        if (saveFailures_ > 0 && generation == saveGeneration_) news(L("library.save.recovered"));
        if (generation == saveGeneration_) {
            pending_ = false;
            saveFailures_ = 0;
        }
        return;
    }
    log::error("library", "library store save failed: " + error);
    ++saveFailures_;
    notice(L("library.save.failed", {error}));
    if (generation != saveGeneration_) return;  // a newer save is on its way
    // Still dirty: try again after a pause that doubles with each failure.
    const double pause = std::min(retryLongest, retryFirst * std::pow(2.0, double(std::min(saveFailures_ - 1, 16))));
    seams_.clock->after(pause, this, [this, generation] {
        if (generation == saveGeneration_ && pending_) startSave(generation);
    });
}

void LibraryController::flush() {
    std::lock_guard<std::mutex> g(saveShared_->lock);  // a save in flight ends first
    if (!pending_ || readOnly_ || restoring_) return;
    const uint64_t generation = ++saveGeneration_;  // waiting saves and retries stand down
    if (auto r = LibraryStoreFile::save(*store_, directory_, !savedThisRun_); r) {
        saveShared_->written = generation;
        pending_ = false;
        savedThisRun_ = true;
    } else {
        log::error("library", "library store save failed: " + r.error().description());
    }
}

// ---------------------------------------------------------------------------------------------
// Alerts

void LibraryController::alert(const std::string& message, const std::string& informative,
                              std::vector<std::string> buttons, std::function<void(bool)> done) {
    Prompt p;
    p.style = Prompt::Style::Warning;
    p.title = message;
    p.message = informative;
    p.buttons = std::move(buttons);
    p.cancelButton = p.buttons.size() > 1 ? int(p.buttons.size()) - 1 : -1;
    prompter().ask(p, [done = std::move(done)](PromptAnswer a) {
        if (done) done(a.button == 0);
    });
}

void LibraryController::ask(const std::string& message, const std::string& value,
                            std::function<void(std::optional<std::string>)> done) {
    TextPrompt p;
    p.title = message;
    p.text = value;
    prompter().askText(p, [done = std::move(done)](bool ok, std::string text) {
        if (!ok) return done(std::nullopt);
        const std::string t = trimWhitespace(text);
        done(t.empty() ? std::nullopt : std::optional<std::string>(t));
    });
}

void LibraryController::askReplaceSameName(LibraryStore::SameNameAction action, bool folder,
                                           std::function<void(bool)> done) {
    alert(L(std::string("r21ak.sameName.title.") + LibraryStore::sameNameActionText(action)),
          L(folder ? "r21ak.sameName.folder" : "r21ak.sameName.list"), {L("common.ok"), L("common.cancel")},
          std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Panel state

const char* LibraryController::panelKey(Panel p) {
    switch (p) {
        case Panel::sub: return "browser.sub";
        case Panel::palette: return "browser.palette";
        case Panel::myTag: return "browser.mytag";
        case Panel::info: return "browser.info";
        case Panel::suggest: return "browser.suggest";
        case Panel::relatedSub: return "browser.relatedSub";
    }
    return "browser.sub";
}

void LibraryController::setPanelShown(Panel p, bool on) {
    panels_[size_t(p)] = on;
    emit panelStateChanged();
    defaults().set(panelKey(p), on);
}

void LibraryController::setPlayedTime(int64_t seconds) {
    playedTime_ = seconds;
    emit panelStateChanged();
    if (playedTime_ < PlaybackTimeSetting::rangeMin || playedTime_ > PlaybackTimeSetting::rangeMax) {
        playedTime_ = PlaybackTimeSetting::cratelineDefault;
        emit panelStateChanged();
    }
    defaults().set(PlaybackTimeSetting::key, playedTime_);
    recorder_.seconds = double(playedTime_);
}

void LibraryController::setShowPreviewCue(bool on) {
    showPreviewCue_ = on;
    emit panelStateChanged();
    defaults().set(PreviewCueSetting::key, on);
}

void LibraryController::setMyTagToCommentsOption(bool on) {
    myTagToComments_ = on;
    emit panelStateChanged();
    defaults().set("library.myTagToComments", on);
}

void LibraryController::setRelocateChoice(const AutoRelocateFolderChoice& c) {
    relocateChoice_ = c;
    emit panelStateChanged();
    relocateChoice_.save(defaults());
}

void LibraryController::setMediaBrowser(const MediaBrowserVisibility& v) {
    mediaBrowser_ = v;
    emit panelStateChanged();
    mediaBrowser_.save(defaults());
}

void LibraryController::setBrowserText(const BrowserTextSetting& t) {
    browserText_ = t;
    emit panelStateChanged();
    browserText_.save(defaults());
}

void LibraryController::setPlaylistSearch(std::optional<std::string> text) {
    playlistSearch_ = std::move(text);
    emit panelStateChanged();
}

void LibraryController::setSelectedURLs(std::vector<fs::path> urls) {
    selectedURLs_ = std::move(urls);
    emit panelStateChanged();
}

std::vector<PlaylistNode> LibraryController::playlistsShown() const {
    if (playlistSearch_ && PlaylistSearch::isActive(*playlistSearch_))
        return PlaylistSearch::matches(*playlistSearch_, store_->playlists);
    return store_->playlists;
}

void LibraryController::refreshCategories(const std::vector<LibraryTrack>& tracks) {
    refreshCategories(std::make_shared<const SharedTrackList>(tracks));
}

void LibraryController::refreshCategories(std::shared_ptr<const SharedTrackList> tracks) {
    // A newer call overtakes this one both in its wait and after it: only the newest publishes.
    const uint64_t generation = ++categoryGeneration_;
    QPointer<LibraryController> self(this);
    seams_.clock->after(categoryDelay, this, [this, self, generation, tracks] {
        if (generation != categoryGeneration_) return;
        seams_.worker->post([self, generation, tracks] {
            std::vector<TrackRecord> records;
            records.reserve(tracks->size());
            for (const auto& t : *tracks) records.push_back(sorvane::makeRecord(t, nullptr, false));
            CategoryValues values = CategoryFilter::values(records, std::nullopt, std::nullopt);
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, values = std::move(values)] {
                    if (!self || generation != self->categoryGeneration_) return;
                    if (values == self->categories_) return;
                    self->categories_ = values;
                    emit self->categoriesChanged();
                },
                Qt::QueuedConnection);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Records and identifiers

const StoredTrack* LibraryController::stored(const fs::path& url) const {
    auto it = index_.find(LibraryStore::pathKey(url));
    if (it == index_.end()) return nullptr;
    auto t = store_->tracks.find(it->second);
    return t == store_->tracks.end() ? nullptr : &t->second;
}

TrackRecord LibraryController::record(const LibraryTrack& track) const {
    const std::string key = LibraryStore::pathKey(track.url);
    const StoredTrack* s = nullptr;
    if (auto it = index_.find(key); it != index_.end()) {
        if (auto t = store_->tracks.find(it->second); t != store_->tracks.end()) s = &t->second;
    }
    return sorvane::makeRecord(track, s, missing_->count(key) != 0);
}

std::vector<fs::path> LibraryController::urls(const std::string& nodeID) const {
    std::vector<fs::path> out;
    for (const auto& id : store_->trackIDs(nodeID)) {
        if (auto t = store_->tracks.find(id); t != store_->tracks.end()) out.emplace_back(t->second.path);
    }
    return out;
}

std::vector<std::string> LibraryController::ensureIDs(const std::vector<fs::path>& files, bool inCollection) {
    // Known files that need no change answer from the index without copying the store.
    std::vector<std::string> known;
    known.reserve(files.size());
    for (const auto& f : files) {
        auto it = index_.find(LibraryStore::pathKey(f));
        if (it == index_.end()) break;
        auto t = store_->tracks.find(it->second);
        if (t == store_->tracks.end() || (inCollection && (!t->second.inCollection || t->second.removed))) break;
        known.push_back(it->second);
    }
    if (known.size() == files.size()) return known;
    if (refusedWhileRestoring()) return {};
    LibraryStore copy = *store_;
    PathIndex index = copy.pathIndex();
    std::vector<std::string> ids;
    ids.reserve(files.size());
    for (const auto& f : files) ids.push_back(copy.ensureTrack(f, index, nowSince2001(), inCollection));
    if (!(copy == *store_)) commit(std::move(copy));
    return ids;
}

std::vector<std::string> LibraryController::lookUpIDs(const std::vector<fs::path>& files) const {
    std::vector<std::string> ids;
    for (const auto& f : files) {
        if (auto it = index_.find(LibraryStore::pathKey(f)); it != index_.end()) ids.push_back(it->second);
    }
    return ids;
}

std::set<std::string> LibraryController::matchingPathKeys(const fs::path& url) const {
    std::set<std::string> keys;
    auto it = index_.find(LibraryStore::pathKey(url));
    if (it == index_.end()) return keys;
    for (const auto& p : store_->matchingPairs) {
        std::optional<std::string> other;
        if (p.a == it->second) other = p.b;
        else if (p.b == it->second) other = p.a;
        if (!other || *other == it->second) continue;
        if (auto t = store_->tracks.find(*other); t != store_->tracks.end()) keys.insert(t->second.pathKey());
    }
    return keys;
}

std::vector<std::vector<std::string>> LibraryController::historyPathKeys() const {
    std::vector<std::vector<std::string>> out;
    out.reserve(store_->histories.size());
    for (const auto& h : store_->histories) {
        std::vector<std::string> keys;
        for (const auto& e : h.entries) {
            if (auto t = store_->tracks.find(e.trackID); t != store_->tracks.end()) keys.push_back(t->second.pathKey());
        }
        out.push_back(std::move(keys));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Laying the store onto track lists

void LibraryController::applyEdit(LibraryTrack& track) const {
    const StoredTrack* s = stored(track.url);
    if (!s || s->edit.isEmpty()) return;
    if (s->edit.title) track.tagTitle = s->edit.title;
    if (s->edit.artist) track.artist = s->edit.artist;
    if (s->edit.album) track.album = s->edit.album;
    if (s->edit.genre) track.genre = s->edit.genre;
}

std::vector<LibraryTrack> LibraryController::apply(std::vector<LibraryTrack> tracks) {
    std::vector<LibraryTrack> result;
    result.reserve(tracks.size());
    std::set<std::string> seen;
    for (auto& t : tracks) {
        const std::string key = LibraryStore::pathKey(t.url);
        const StoredTrack* s = nullptr;
        if (auto it = index_.find(key); it != index_.end()) {
            if (auto st = store_->tracks.find(it->second); st != store_->tracks.end()) s = &st->second;
        }
        if (s && s->removed) continue;
        if (injected_.count(key) && !(s && s->inCollection)) continue;
        seen.insert(key);
        applyEdit(t);
        result.push_back(std::move(t));
    }
    bool added = false;
    for (const auto& [id, s] : store_->tracks) {
        if (!s.inCollection || s.removed) continue;
        const std::string key = s.pathKey();
        if (seen.count(key)) continue;
        LibraryTrack t;
        t.url = fs::path(s.path);
        t.added = s.added;
        applyEdit(t);
        result.push_back(std::move(t));
        injected_.insert(key);
        seen.insert(key);
        added = true;
    }
    if (added) {
        const FinderOrder collator;
        std::vector<std::pair<std::string, size_t>> keys;
        keys.reserve(result.size());
        for (size_t i = 0; i < result.size(); ++i) keys.emplace_back(collator.key(result[i].title()), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<LibraryTrack> sorted;
        sorted.reserve(result.size());
        for (const auto& k : keys) sorted.push_back(std::move(result[k.second]));
        result = std::move(sorted);
    }
    return result;
}

std::optional<fs::path> LibraryController::artworkURL(const std::optional<std::string>& name) const {
    if (!name) return std::nullopt;
    // A stored name is one "UUID.jpg|png" component, so it never leads out of the folder.
    return TrackArtwork::location(*name, LibraryStoreFile::artworkDirectory(directory_));
}

std::shared_ptr<const std::string> LibraryController::artworkImage(const fs::path& url) const {
    const StoredTrack* s = stored(url);
    if (!s) return nullptr;
    auto file = artworkURL(s->edit.artwork);
    if (!file) return nullptr;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return nullptr;
    std::ifstream in(*file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return nullptr;
    if (!TrackArtwork::kind(bytes)) return nullptr;
    return std::make_shared<const std::string>(std::move(bytes));
}

void LibraryController::refreshEdited(const std::vector<fs::path>& files) {
    if (model_) model_->refreshEdited(files);
}

void LibraryController::libraryChanged(const std::vector<fs::path>& newFiles) {
    if (model_) model_->libraryChanged(newFiles);
}

// ---------------------------------------------------------------------------------------------
// Play history

void LibraryController::trackLoaded(int deck) {
    if (deck < 1 || deck > historyDecks) return;  // deck numbers from outside stay bounded
    ++loadSerial_[deck];
}

int64_t LibraryController::loadSerial(int deck) const {
    auto it = loadSerial_.find(deck);
    return it == loadSerial_.end() ? 0 : it->second;
}

void LibraryController::recordHistory(std::span<const DeckDisplay> decks, double now) {
    for (int d = 1; d <= historyDecks && size_t(d) <= decks.size(); ++d) {
        const DeckDisplay& e = decks[size_t(d - 1)];
        std::optional<std::string> path;
        if (e.track) path = e.track->url.string();
        const bool playing = e.snapshot && e.snapshot->playing;
        std::array<int64_t, 2> serials{0, 0};
        if (e.snapshot) serials = {e.snapshot->memoryCallSerial, e.snapshot->scanSerial};
        std::optional<std::array<int64_t, 2>> previous;
        if (auto it = historySerials_.find(d); it != historySerials_.end()) previous = it->second;
        historySerials_[d] = serials;
        const bool restarted = previous && (*previous)[1] != serials[1];
        const bool memoryCalled = previous && (*previous)[0] != serials[0];
        auto played = recorder_.update(d, path, loadSerial(d), playing, restarted, memoryCalled, now);
        if (!played) continue;
        const fs::path url(*played);
        const auto ids = ensureIDs({url}, false);
        if (!ids.empty()) mutate([&](LibraryStore& s) { s.recordPlay(ids.front(), now); });
        if (onHistoryAdded) onHistoryAdded(url);
    }
}

void LibraryController::copyHistory(const std::string& day) {
    auto h = std::find_if(store_->histories.begin(), store_->histories.end(), [&](const History& x) { return x.day == day; });
    if (h == store_->histories.end()) return;
    const std::string name = h->name();
    if (store_->sameNameList(name, std::nullopt, std::nullopt)) {
        askReplaceSameName(LibraryStore::SameNameAction::copy, false, [this, day, name](bool ok) {
            if (ok) mutate([&](LibraryStore& s) { s.copyHistoryReplacing(day, name); });
        });
        return;
    }
    mutate([&](LibraryStore& s) { s.copyHistoryToPlaylist(day, name); });
}

void LibraryController::deleteHistory(const std::string& day) {
    History h;
    h.day = day;
    alert(L("history.delete.confirm", {h.name()}), "", {L("common.delete"), L("common.cancel")}, [this, day](bool ok) {
        if (!ok) return;
        mutate([&](LibraryStore& s) { std::erase_if(s.histories, [&](const History& x) { return x.day == day; }); });
    });
}

// ---------------------------------------------------------------------------------------------
// Playlist tree

std::string LibraryController::newNode(PlaylistNode::Kind kind, const std::optional<std::string>& parent,
                                       const std::optional<std::string>& name,
                                       const std::optional<SmartPlaylist>& smart) {
    const std::string n =
        name ? *name : L(kind == PlaylistNode::Kind::folder ? "playlist.untitledFolder" : "playlist.untitled");
    PlaylistNode node(n, kind, {}, smart, makeUUID());
    const std::string id = node.id;
    mutate([&](LibraryStore& s) { s.add(node, parent); });
    return id;
}

std::string LibraryController::newNode(PlaylistNode::Kind kind, const LibraryStore::NewItemPlace& place,
                                       const std::optional<std::string>& name,
                                       const std::optional<SmartPlaylist>& smart) {
    const std::string n =
        name ? *name : L(kind == PlaylistNode::Kind::folder ? "playlist.untitledFolder" : "playlist.untitled");
    PlaylistNode node(n, kind, {}, smart, makeUUID());
    const std::string id = node.id;
    mutate([&](LibraryStore& s) { s.add(node, place); });
    return id;
}

bool LibraryController::mayCreateIntelligentPlaylist21AV() {
    if (store_->canCreateIntelligentPlaylist()) return true;
    alert(L("playlist.smartLimit.title"), L("playlist.smartLimit.text", {LibraryStore::intelligentPlaylistLimit}),
          {L("common.ok")}, {});
    return false;
}

void LibraryController::add(const std::vector<fs::path>& files, const std::string& playlistID,
                            std::function<void()> added) {
    const PlaylistNode* node = store_->node(playlistID);
    if (!node || node->kind != PlaylistNode::Kind::playlist) return;
    const auto ids = ensureIDs(files, true);
    QPointer<LibraryController> self(this);
    auto finish = [self, ids, files, playlistID, added = std::move(added)](bool skip) {
        if (!self) return;
        self->mutate([&](LibraryStore& s) { s.addTracks(ids, playlistID, skip); });
        self->libraryChanged(files);
        if (added) added();
    };
    if (store_->addingDuplicates(ids, playlistID)) {
        alert(L("playlist.duplicates.title"), L("playlist.duplicates.message"),
              {L("playlist.duplicates.add"), L("playlist.duplicates.skip")}, [finish](bool add) { finish(!add); });
        return;
    }
    finish(false);  // nothing there yet to repeat: every entry goes in, repeats within the list included
}

void LibraryController::sortItems(const std::string& folderID) {
    const ICUCollator collator("en", false);
    mutate([&](LibraryStore& s) { s.sortItems(folderID, collator); });
}

void LibraryController::rename(const std::string& id) {
    const PlaylistNode* node = store_->node(id);
    if (!node) return;
    const std::string current = node->name;
    ask(L("playlist.rename"), current, [this, id, current](std::optional<std::string> name) {
        if (!name) return;
        if (*name != current && store_->renameRefused(id, *name)) {
            alert(L("playlist.rename.refused.title"), L("playlist.rename.refused.message"), {L("common.ok")}, {});
            return;
        }
        mutate([&](LibraryStore& s) { s.update(id, [&](PlaylistNode& n) { n.name = *name; }); });
    });
}

void LibraryController::move(const std::string& id, const std::optional<std::string>& into) {
    const PlaylistNode* node = store_->node(id);
    if (!node || !store_->canMove(id, into)) return;
    if (store_->sameNameList(node->name, into, id)) {
        askReplaceSameName(LibraryStore::SameNameAction::move, node->kind == PlaylistNode::Kind::folder,
                           [this, id, into](bool ok) {
                               if (ok) mutate([&](LibraryStore& s) { s.moveReplacing(id, into); });
                           });
        return;
    }
    mutate([&](LibraryStore& s) { s.move(id, into, std::nullopt); });
}

void LibraryController::setPalette(int64_t slot, const std::optional<std::string>& playlistID) {
    if (slot < 0 || slot >= int64_t(store_->palette.size())) return;
    mutate([&](LibraryStore& s) { s.palette[size_t(slot)] = playlistID; });
}

void LibraryController::setPlaylistArtwork(const std::string& id) {
    chooseArtworkFile([this, id](std::optional<fs::path> file) {
        if (!file) return;
        auto name = storeArtwork(*file);
        if (!name) return;
        mutate([&](LibraryStore& s) { s.update(id, [&](PlaylistNode& n) { n.artwork = name; }); });
    });
}

void LibraryController::deletePlaylistArtwork(const std::string& id) {
    mutate([&](LibraryStore& s) { s.update(id, [](PlaylistNode& n) { n.artwork.reset(); }); });
}

void LibraryController::deleteNode(const std::string& id) {
    const PlaylistNode* node = store_->node(id);
    if (!node) return;
    const bool folder = node->kind == PlaylistNode::Kind::folder;
    alert(L(folder ? "playlist.deleteFolder.confirm" : "playlist.delete.confirm", {node->name}), "",
          {L("common.delete"), L("common.cancel")}, [this, id](bool ok) {
              if (ok) mutate([&](LibraryStore& s) { s.deleteNode(id); });
          });
}

std::optional<std::string> LibraryController::storeArtwork(const fs::path& image) {
    auto r = TrackArtwork::store(image, LibraryStoreFile::artworkDirectory(directory_));
    if (r) return *r;
    notice(L(r.error() == TrackArtwork::Failure::unsupported ? "artwork.unsupported" : "artwork.failed"));
    return std::nullopt;
}

void LibraryController::chooseArtworkFile(std::function<void(std::optional<fs::path>)> done) {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFiles;
    p.extensions = {"jpg", "jpeg", "png"};
    prompter().choose(p, [done = std::move(done)](std::vector<std::string> files) {
        done(files.empty() ? std::nullopt : std::optional<fs::path>(files.front()));
    });
}

// ---------------------------------------------------------------------------------------------
// Tag list

std::vector<fs::path> LibraryController::tagListURLs() const {
    std::vector<fs::path> out;
    for (const auto& id : store_->tagList) {
        if (auto t = store_->tracks.find(id); t != store_->tracks.end()) out.emplace_back(t->second.path);
    }
    return out;
}

void LibraryController::addToTagList(const std::vector<fs::path>& files) {
    const auto ids = ensureIDs(files, false);
    LibraryStore::TagListAdd outcome;
    mutate([&](LibraryStore& s) { outcome = s.addToTagList(ids); });
    if (outcome.refused > 0) notice(L("taglist.full", {int64_t(LibraryStore::tagListLimit)}));
}

void LibraryController::removeFromTagList(const std::vector<fs::path>& files) {
    const auto ids = lookUpIDs(files);
    const std::set<std::string> set(ids.begin(), ids.end());
    mutate([&](LibraryStore& s) { s.removeFromTagList(set); });
}

void LibraryController::moveInTagList(const std::set<int64_t>& from, int64_t to) {
    // The positions are those of the shown list, which leaves out entries without a track: map
    // them onto the stored entries so a hidden entry in between never moves instead.
    std::vector<int64_t> shown;
    for (size_t i = 0; i < store_->tagList.size(); ++i)
        if (store_->tracks.count(store_->tagList[i])) shown.push_back(int64_t(i));
    std::set<int64_t> stored;
    for (int64_t f : from)
        if (f >= 0 && f < int64_t(shown.size())) stored.insert(shown[size_t(f)]);
    if (stored.empty()) return;
    const int64_t destination = to >= 0 && to < int64_t(shown.size()) ? shown[size_t(to)]
                                : to < 0                             ? 0
                                                                     : int64_t(store_->tagList.size());
    mutate([&](LibraryStore& s) { s.moveInTagList(stored, destination); });
}

void LibraryController::clearTagList() {
    if (store_->tagList.empty()) return;
    alert(L("taglist.clear.confirm"), "", {L("taglist.clear"), L("common.cancel")}, [this](bool ok) {
        if (ok) mutate([](LibraryStore& s) { s.clearTagList(); });
    });
}

void LibraryController::saveTagListAsPlaylist() {
    if (store_->tagList.empty()) return;
    ask(L("taglist.save"), L("browser.tagList"), [this](std::optional<std::string> name) {
        if (name) mutate([&](LibraryStore& s) { s.saveTagListAsPlaylist(*name); });
    });
}

void LibraryController::tagListTrackLoaded(const fs::path& file) {
    auto it = index_.find(LibraryStore::pathKey(file));
    if (it == index_.end()) return;
    if (!TagListOptions::load(defaults()).removeOnLoad) return;
    const std::string id = it->second;
    mutate([&](LibraryStore& s) { s.removeFromTagList({id}); });
}

void LibraryController::quittingTagList() {
    if (!TagListOptions::load(defaults()).clearOnQuit || store_->tagList.empty()) return;
    mutate([](LibraryStore& s) { s.clearTagList(); });
    if (readOnly_ || restoring_) return;
    std::lock_guard<std::mutex> g(saveShared_->lock);
    const uint64_t generation = ++saveGeneration_;
    if (LibraryStoreFile::save(*store_, directory_, false)) {
        saveShared_->written = generation;
        pending_ = false;
        savedThisRun_ = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Palette

void LibraryController::addToPaletteSlot(int64_t slot, const std::vector<fs::path>& files) {
    if (slot < 0 || slot >= int64_t(store_->palette.size())) return;
    const auto& held = store_->palette[size_t(slot)];
    if (held && store_->node(*held)) {
        add(files, *held);
        return;
    }
    const std::string id = newNode(PlaylistNode::Kind::playlist, std::nullopt, std::nullopt, std::nullopt);
    setPalette(slot, id);
    add(files, id);
}

void LibraryController::selectPaletteBank(int64_t bank) {
    if (bank < 0 || bank >= LibraryStore::paletteBanks) return;
    mutate([&](LibraryStore& s) { s.selectPaletteBank(bank); });
}

void LibraryController::movePaletteList(int64_t from, int64_t to) {
    mutate([&](LibraryStore& s) { s.movePaletteList(from, to); });
}

// ---------------------------------------------------------------------------------------------
// Related-track folders, conditions and matching pairs

std::string LibraryController::addRelatedFolder(const std::optional<std::string>& parent) {
    RelatedFolder f;
    f.id = makeUUID();
    f.name = L("related.folder.untitled");
    auto known = [this](const std::string& id) {
        return std::any_of(store_->relatedFolders.begin(), store_->relatedFolders.end(),
                           [&](const RelatedFolder& x) { return x.id == id; });
    };
    if (parent && known(*parent)) f.parent = parent;
    mutate([&](LibraryStore& s) { s.relatedFolders.push_back(f); });
    return f.id;
}

void LibraryController::renameRelatedFolder(const std::string& id, const std::string& name) {
    const std::string trimmed = trimWhitespace(name);
    if (trimmed.empty()) return;
    mutate([&](LibraryStore& s) {
        for (auto& f : s.relatedFolders) {
            if (f.id == id) {
                f.name = trimmed;
                break;
            }
        }
    });
}

std::set<std::string> LibraryController::deleteRelatedFolder(const std::string& id) {
    std::set<std::string> removedConditions;
    mutate([&](LibraryStore& s) {
        std::set<std::string> gone;
        if (std::none_of(s.relatedFolders.begin(), s.relatedFolders.end(),
                         [&](const RelatedFolder& f) { return f.id == id; }))
            return;
        gone.insert(id);
        // Descendants at any depth; a parent cycle in a file from elsewhere ends at the visited set.
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& f : s.relatedFolders) {
                if (f.parent && gone.count(*f.parent) && gone.insert(f.id).second) grew = true;
            }
        }
        for (const auto& c : s.relatedConditions) {
            if (c.folder && gone.count(*c.folder)) removedConditions.insert(c.id);
        }
        std::erase_if(s.relatedConditions, [&](const RelatedCondition& c) { return c.folder && gone.count(*c.folder); });
        std::erase_if(s.relatedFolders, [&](const RelatedFolder& f) { return gone.count(f.id) != 0; });
    });
    return removedConditions;
}

void LibraryController::saveRelatedCondition(const RelatedCondition& condition) {
    mutate([&](LibraryStore& s) {
        for (auto& c : s.relatedConditions) {
            if (c.id == condition.id) {
                c = condition;
                return;
            }
        }
        s.relatedConditions.push_back(condition);
    });
}

void LibraryController::copyRelatedCondition(const std::string& id) {
    const std::string word = L("related.copyWord");
    mutate([&](LibraryStore& s) { s.copyRelatedCondition(id, word); });
}

void LibraryController::moveRelatedCondition(const std::string& id, const std::optional<std::string>& into) {
    mutate([&](LibraryStore& s) {
        if (into && std::none_of(s.relatedFolders.begin(), s.relatedFolders.end(),
                                 [&](const RelatedFolder& f) { return f.id == *into; }))
            return;
        for (auto& c : s.relatedConditions) {
            if (c.id == id) {
                c.folder = into;
                return;
            }
        }
    });
}

void LibraryController::deleteRelatedCondition(const std::string& id) {
    mutate([&](LibraryStore& s) { std::erase_if(s.relatedConditions, [&](const RelatedCondition& c) { return c.id == id; }); });
}

bool LibraryController::isMatching(const fs::path& a, const fs::path& b) const {
    auto ia = index_.find(LibraryStore::pathKey(a));
    auto ib = index_.find(LibraryStore::pathKey(b));
    if (ia == index_.end() || ib == index_.end() || ia->second == ib->second) return false;
    const auto& [lo, hi] = std::minmax(ia->second, ib->second);
    return std::any_of(store_->matchingPairs.begin(), store_->matchingPairs.end(),
                       [&](const MatchingPair& p) { return p.a == lo && p.b == hi; });
}

void LibraryController::setMatching(const fs::path& a, const fs::path& b, bool registered) {
    const auto ids = ensureIDs({a, b}, false);
    if (ids.size() != 2) return;
    mutate([&](LibraryStore& s) {
        if (ids[0] == ids[1] || !s.tracks.count(ids[0]) || !s.tracks.count(ids[1])) return;
        MatchingPair p;
        p.a = std::min(ids[0], ids[1]);
        p.b = std::max(ids[0], ids[1]);
        const bool present = std::find(s.matchingPairs.begin(), s.matchingPairs.end(), p) != s.matchingPairs.end();
        if (registered && !present) s.matchingPairs.push_back(p);
        if (!registered) std::erase(s.matchingPairs, p);
    });
}

}  // namespace sorvane
