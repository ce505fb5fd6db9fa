// The library controller's per-track edits, MyTags, imports and the relocation of missing files.
#include <QMetaObject>

#include <algorithm>

#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "library/interchange/collection_import.h"
#include "library/browse/library_protection.h"
#include "library/browse/list_columns.h"
#include "library/store/inline_edit.h"
#include "library/store/my_tag_comments.h"
#include "model/app/app_model.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "platform/hashing.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Import

bool LibraryController::isAudio(const fs::path& file) { return CollectionImport::isAudio(file); }

void LibraryController::chooseImport(bool folders) {
    FilePanel p;
    p.mode = folders ? FilePanel::Mode::OpenFolder : FilePanel::Mode::OpenFiles;
    p.multiple = true;
    p.title = L("library.import.confirm");
    if (!folders) {
        for (auto e : CollectionImport::audioExtensions) p.extensions.emplace_back(e);
        std::sort(p.extensions.begin(), p.extensions.end());
    }
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        if (chosen.empty()) return;
        importIntoCollection(std::vector<fs::path>(chosen.begin(), chosen.end()));
    });
}

void LibraryController::importIntoCollection(const std::vector<fs::path>& places) {
    importFiles(places, [](LibraryController&, const std::vector<fs::path>&, const std::vector<fs::path>& added) {
        return added.empty() ? L("library.import.already") : L("library.import.done", {int64_t(added.size())});
    });
}

void LibraryController::importThen(const std::vector<fs::path>& places,
                                   std::function<void(const std::vector<fs::path>& files)> then) {
    importFiles(places, [then = std::move(then)](LibraryController&, const std::vector<fs::path>& files,
                                                 const std::vector<fs::path>&) {
        then(files);
        return std::string();
    });
}

void LibraryController::importFiles(const std::vector<fs::path>& places, ImportThen then) {
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, places, then = std::move(then)] {
        std::vector<fs::path> files = CollectionImport::files(places);
        QMetaObject::invokeMethod(
            self.data(),
            [self, files = std::move(files), then] {
                if (!self) return;
                if (files.empty()) {
                    self->notice(L("library.import.none"));
                    return;
                }
                CollectionImport::Outcome outcome;
                const double now = self->nowSince2001();
                self->mutate([&](LibraryStore& s) { outcome = CollectionImport::add(files, s, now); });
                const std::string done = then(*self, files, outcome.added);
                self->libraryChanged(outcome.added);
                if (!done.empty()) self->news(done);
            },
            Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------------------------------------
// Track edits

void LibraryController::edit(const std::vector<fs::path>& files, const std::function<void(TrackEdit&)>& change) {
    const auto ids = ensureIDs(files, false);
    mutateTracks(ids, [&](StoredTrack& t) { change(t.edit); });
    refreshEdited(files);
}

std::optional<TrackInfoDraft::Problem> LibraryController::saveInfo(const fs::path& file, const TrackInfoDraft& draft,
                                                                   const TrackInfoDraft& over) {
    const auto ids = ensureIDs({file}, false);
    if (ids.empty()) return std::nullopt;
    // Only the one track is copied and compared: a save costs the same in a library of any size.
    const auto t = store_->tracks.find(ids.front());
    if (t == store_->tracks.end()) return std::nullopt;
    auto saved = draft.saved(over, t->second.edit);
    if (!saved) return saved.error();
    mutateTracks(ids, [&](StoredTrack& s) { s.edit = *saved; });
    refreshEdited({file});
    return std::nullopt;
}

LibraryController::InlineOutcome LibraryController::inlineEdit(const fs::path& file, LibraryColumn column,
                                                               const std::string& typed) {
    auto value = InlineEdit::value(typed, column);
    if (!value) {
        notice(L("library.edit.refused", {typed}));
        return InlineOutcome::refused;
    }
    using Kind = InlineEdit::Value::Kind;
    if (column == LibraryColumn::playCount) {
        if (value->kind != Kind::number) return InlineOutcome::unchanged;
        const auto ids = ensureIDs({file}, false);
        if (ids.empty()) return InlineOutcome::unchanged;
        const int64_t n = value->number;
        const bool changed = mutateTracks(ids, [&](StoredTrack& t) { t.playCount = n; });
        refreshEdited({file});
        return changed ? InlineOutcome::stored : InlineOutcome::unchanged;
    }
    if (value->kind == Kind::bpmHundredths) {
        // The tempo belongs to the analysis: a library cell cannot take it. Say so rather than
        // dropping what was typed.
        notice(L("library.edit.bpmRefused"));
        return InlineOutcome::refused;
    }
    const std::optional<std::string> text =
        value->kind == Kind::text ? std::optional<std::string>(value->text) : std::nullopt;
    const std::optional<int64_t> number =
        value->kind == Kind::number ? std::optional<int64_t>(value->number) : std::nullopt;
    std::function<void(TrackEdit&)> change;
    switch (column) {
        case LibraryColumn::title: change = [text](TrackEdit& e) { if (text) e.title = text; }; break;
        case LibraryColumn::artist: change = [text](TrackEdit& e) { if (text) e.artist = text; }; break;
        case LibraryColumn::album: change = [text](TrackEdit& e) { if (text) e.album = text; }; break;
        case LibraryColumn::genre: change = [text](TrackEdit& e) { if (text) e.genre = text; }; break;
        case LibraryColumn::comment: change = [text](TrackEdit& e) { if (text) e.comment = text; }; break;
        case LibraryColumn::label: change = [text](TrackEdit& e) { if (text) e.label = text; }; break;
        case LibraryColumn::composer: change = [text](TrackEdit& e) { if (text) e.composer = text; }; break;
        case LibraryColumn::remixer: change = [text](TrackEdit& e) { if (text) e.remixer = text; }; break;
        case LibraryColumn::albumArtist: change = [text](TrackEdit& e) { if (text) e.albumArtist = text; }; break;
        case LibraryColumn::originalArtist: change = [text](TrackEdit& e) { if (text) e.originalArtist = text; }; break;
        case LibraryColumn::mixName: change = [text](TrackEdit& e) { if (text) e.mixName = text; }; break;
        case LibraryColumn::lyricist: change = [text](TrackEdit& e) { if (text) e.lyricist = text; }; break;
        case LibraryColumn::year: change = [number](TrackEdit& e) { if (number) e.year = number; }; break;
        case LibraryColumn::trackNumber: change = [number](TrackEdit& e) { if (number) e.trackNumber = number; }; break;
        case LibraryColumn::discNumber: change = [number](TrackEdit& e) { if (number) e.discNumber = number; }; break;
        default: change = [](TrackEdit&) {}; break;
    }
    const int64_t before = storeRevision_;
    edit({file}, change);
    return storeRevision_ != before ? InlineOutcome::stored : InlineOutcome::unchanged;
}

void LibraryController::setHotCueAutoLoad(const std::vector<fs::path>& files, bool on) {
    const auto ids = ensureIDs(files, false);
    mutate([&](LibraryStore& s) { s.setHotCueAutoLoad(ids, on); });
    refreshEdited(files);
}

void LibraryController::resetPlayCount(const std::vector<fs::path>& files) {
    const auto ids = ensureIDs(files, false);
    mutate([&](LibraryStore& s) { s.resetPlayCount(ids); });
    refreshEdited(files);
}

void LibraryController::moveTracks(const std::string& playlistID, const std::set<int64_t>& offsets,
                                   int64_t destination) {
    mutate([&](LibraryStore& s) { s.moveTracks(playlistID, offsets, destination); });
}

void LibraryController::remove(const std::vector<fs::path>& files, const std::string& playlistID) {
    const auto ids = lookUpIDs(files);
    const std::set<std::string> set(ids.begin(), ids.end());
    mutate([&](LibraryStore& s) { s.removeTracks(set, playlistID); });
}

void LibraryController::removeFromCollection(const std::vector<fs::path>& files) {
    if (files.empty()) return;
    alert(L("library.remove.confirm", {int64_t(files.size())}), L("library.remove.detail"),
          {L("common.ok"), L("common.cancel")}, [this, files](bool ok) {
              if (!ok) return;
              const auto ids = ensureIDs(files, false);
              const std::set<std::string> set(ids.begin(), ids.end());
              mutate([&](LibraryStore& s) { s.removeFromCollection(set); });
              libraryChanged({});
          });
}

void LibraryController::reloadTags(const std::vector<fs::path>& files) {
    const auto ids = lookUpIDs(files);
    mutate([&](LibraryStore& s) {
        for (const auto& id : ids) {
            if (auto t = s.tracks.find(id); t != s.tracks.end()) t->second.edit = t->second.edit.clearingTagFields();
        }
    });
    if (!model_) return;
    model_->libraryChanged({});
    if (!files.empty()) model_->readTags(files, true);
}

void LibraryController::setTrackArtwork(const std::vector<fs::path>& files, const fs::path& image) {
    auto name = storeArtwork(image);
    if (!name) return;
    const auto ids = ensureIDs(files, false);
    mutate([&](LibraryStore& s) { s.setArtwork(name, ids); });
    refreshEdited(files);
}

void LibraryController::deleteTrackArtwork(const std::vector<fs::path>& files) {
    const auto ids = lookUpIDs(files);
    mutate([&](LibraryStore& s) { s.setArtwork(std::nullopt, ids); });
    refreshEdited(files);
}

void LibraryController::relocate(const std::vector<fs::path>& files) {
    const auto entries = missingEntries(files);
    if (entries.empty()) return;
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFiles;
    p.title = L("relocate.pick", {entries.front().fileName()});
    for (auto e : CollectionImport::audioExtensions) p.extensions.emplace_back(e);
    prompter().choose(p, [this, entries](std::vector<std::string> chosen) {
        if (chosen.empty()) return;
        apply(Relocator::relocate(entries, fs::path(chosen.front())));
    });
}

// ---------------------------------------------------------------------------------------------
// MyTags

namespace {

// Whether the text after the comment's first " /* " is a MyTag block of ours: it closes with
// " */" and each of its names is a tag of the library. Anything else is the user's own text.
bool holdsOnlyTagBlock(const std::string& comment, const LibraryStore& store) {
    const std::string open = MyTagComments::open;
    const size_t at = comment.find(open);
    if (at == std::string::npos) return true;
    std::string rest = comment.substr(at + open.size());
    const std::string close = MyTagComments::close;
    if (rest.size() < close.size() || rest.compare(rest.size() - close.size(), close.size(), close) != 0) return false;
    rest.resize(rest.size() - close.size());
    std::set<std::string> names;
    for (const auto& c : store.myTagCategories)
        for (const auto& t : c.tags) names.insert(t.name);
    const std::string sep = MyTagComments::separator;
    size_t from = 0;
    while (true) {
        const size_t next = rest.find(sep, from);
        const std::string name = rest.substr(from, next == std::string::npos ? std::string::npos : next - from);
        if (!names.count(name)) return false;
        if (next == std::string::npos) return true;
        from = next + sep.size();
    }
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<fs::path>> LibraryController::selectedForComments() const {
    if (!selectionIsCollection_) return {};
    std::vector<std::string> ids;
    std::vector<fs::path> files;
    for (const auto& u : selectedURLs_) {
        if (auto it = index_.find(LibraryStore::pathKey(u)); it != index_.end()) {
            ids.push_back(it->second);
            files.push_back(u);
        }
    }
    return {ids, files};
}

void LibraryController::toggleMyTag(const std::string& tagID, const std::vector<fs::path>& files) {
    const auto ids = ensureIDs(files, false);
    bool attach = false;
    for (const auto& id : ids) {
        auto t = store_->tracks.find(id);
        if (t == store_->tracks.end() ||
            std::find(t->second.myTags.begin(), t->second.myTags.end(), tagID) == t->second.myTags.end())
            attach = true;
    }
    const bool writeComments = myTagToComments_;
    auto run = [this, tagID, ids, files, attach, writeComments] {
        mutate([&](LibraryStore& s) { s.setMyTag(tagID, ids, attach, writeComments); });
        if (writeComments) refreshEdited(files);
    };
    if (!writeComments) return run();
    // Writing the block replaces everything after the comment's first " /* ": ask before that
    // cuts text of the user's own.
    int64_t cut = 0;
    for (const auto& id : ids) {
        auto t = store_->tracks.find(id);
        if (t != store_->tracks.end() && t->second.edit.comment && !holdsOnlyTagBlock(*t->second.edit.comment, *store_))
            ++cut;
    }
    if (cut == 0) return run();
    alert(L("mytag.comments.cut.confirm", {cut}), L("mytag.comments.cut.detail"), {L("common.ok"), L("common.cancel")},
          [run](bool ok) {
              if (ok) run();
          });
}

void LibraryController::addMyTag(const std::string& categoryID) {
    ask(L("mytag.add"), "", [this, categoryID](std::optional<std::string> name) {
        if (!name) return;
        const auto c = std::find_if(store_->myTagCategories.begin(), store_->myTagCategories.end(),
                                    [&](const MyTagCategory& x) { return x.id == categoryID; });
        if (c == store_->myTagCategories.end()) return;
        // The rules a move and a rename keep: no two tags of one name in a category, and no
        // more tags than a category column takes.
        const bool taken = std::any_of(c->tags.begin(), c->tags.end(), [&](const MyTag& t) { return t.name == *name; });
        if (taken || int64_t(c->tags.size()) >= MyTagDrop::columnLimit) {
            alert(L("playlist.rename.refused.title"),
                  taken ? L("mytag.rename.refused.message") : L("mytag.add.full", {MyTagDrop::columnLimit}),
                  {L("common.ok")}, {});
            return;
        }
        mutate([&](LibraryStore& s) {
            for (auto& x : s.myTagCategories) {
                if (x.id == categoryID) {
                    MyTag t;
                    t.id = makeUUID();
                    t.name = *name;
                    x.tags.push_back(t);
                    return;
                }
            }
        });
    });
}

std::pair<std::vector<std::string>, std::vector<fs::path>> LibraryController::carrying(const std::string& tagID) const {
    std::vector<std::string> ids;
    std::vector<fs::path> files;
    for (const auto& [id, t] : store_->tracks) {
        if (std::find(t.myTags.begin(), t.myTags.end(), tagID) == t.myTags.end()) continue;
        ids.push_back(id);
        files.emplace_back(t.path);
    }
    return {ids, files};
}

void LibraryController::renameMyTag(const std::string& tagID) {
    auto current = store_->myTagName(tagID);
    if (!current) return;
    ask(L("mytag.rename"), *current, [this, tagID, current](std::optional<std::string> name) {
        if (!name) return;
        if (*name != *current && myTagRenameRefused(*store_, tagID, *name)) {
            alert(L("playlist.rename.refused.title"), L("mytag.rename.refused.message"), {L("common.ok")}, {});
            return;
        }
        // Every track that carries the tag has its name in its comment, selected or not.
        const bool write = myTagToComments_;
        const auto [ids, files] = write ? carrying(tagID) : std::pair<std::vector<std::string>, std::vector<fs::path>>{};
        mutate([&](LibraryStore& s) { s.renameMyTag(tagID, *name, ids, write); });
        if (write && !files.empty()) refreshEdited(files);
    });
}

void LibraryController::renameMyTagCategory(const std::string& categoryID) {
    auto c = std::find_if(store_->myTagCategories.begin(), store_->myTagCategories.end(),
                          [&](const MyTagCategory& x) { return x.id == categoryID; });
    if (c == store_->myTagCategories.end()) return;
    ask(L("mytag.renameCategory"), c->name, [this, categoryID](std::optional<std::string> name) {
        if (!name) return;
        mutate([&](LibraryStore& s) {
            for (auto& x : s.myTagCategories) {
                if (x.id == categoryID) {
                    x.name = *name;
                    return;
                }
            }
        });
    });
}

void LibraryController::deleteMyTag(const std::string& tagID) {
    const bool write = myTagToComments_;
    const auto [ids, files] = write ? carrying(tagID) : std::pair<std::vector<std::string>, std::vector<fs::path>>{};
    mutate([&](LibraryStore& s) { s.deleteMyTag(tagID, ids, write); });
    if (write && !files.empty()) refreshEdited(files);
}

bool LibraryController::dropMyTag(const std::vector<std::string>& texts, const MyTagDrop::Below& below) {
    std::vector<std::string> tags;
    for (const auto& t : texts)
        if (t.starts_with(myTagDragPrefix) && t.size() > std::string_view(myTagDragPrefix).size())
            tags.push_back(t.substr(std::string_view(myTagDragPrefix).size()));
    if (tags.empty()) return false;
    if (LibraryProtection21BB::isOn(defaults())) return false;
    bool moved = false;
    mutate([&](LibraryStore& s) {
        for (const auto& id : tags) moved = s.moveMyTag(id, below) || moved;
    });
    return moved;
}

void LibraryController::setMyTagToComments(bool on) {
    if (on == myTagToComments_) return;
    alert(L(on ? "mytag.comments.write.confirm" : "mytag.comments.erase.confirm"), "",
          {L("common.ok"), L("common.cancel")}, [this, on](bool ok) {
              if (!ok) {
                  emit panelStateChanged();  // a toggle bound to the option redraws unchanged
                  return;
              }
              setMyTagToCommentsOption(on);
              std::vector<std::string> changed;
              mutate([&](LibraryStore& s) { changed = s.writeOrEraseMyTagComments(on); });
              std::vector<fs::path> files;
              for (const auto& id : changed) {
                  if (auto t = store_->tracks.find(id); t != store_->tracks.end()) files.emplace_back(t->second.path);
              }
              if (!files.empty()) refreshEdited(files);
          });
}

// ---------------------------------------------------------------------------------------------
// Missing files and relocation

void LibraryController::refreshMissing() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [id, t] : store_->tracks) {
        if (t.inCollection && !t.removed) entries.emplace_back(t.pathKey(), t.path);
    }
    // Checks overtaken by a newer one never publish.
    const uint64_t generation = ++missingGeneration_;
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, generation, entries = std::move(entries)] {
        std::set<std::string> gone;
        for (const auto& [key, path] : entries) {
            std::error_code ec;
            if (!fs::exists(fs::path(path), ec) || ec) gone.insert(key);
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, gone = std::move(gone)] {
                if (!self || generation != self->missingGeneration_ || gone == *self->missing_) return;
                self->missing_ = std::make_shared<const std::set<std::string>>(std::move(gone));
                emit self->missingChanged();
            },
            Qt::QueuedConnection);
    });
}

std::vector<Relocator::Missing> LibraryController::missingEntries(const std::vector<fs::path>& files) const {
    std::vector<Relocator::Missing> out;
    for (const auto& f : files) {
        auto it = index_.find(LibraryStore::pathKey(f));
        if (it == index_.end()) continue;
        auto t = store_->tracks.find(it->second);
        if (t == store_->tracks.end()) continue;
        out.push_back({t->second.id, t->second.path, t->second.size});
    }
    return out;
}

void LibraryController::autoRelocate(const std::vector<fs::path>& files) {
    std::vector<fs::path> chosen = files;
    if (chosen.empty()) {
        for (const auto& [id, t] : store_->tracks) {
            if (missing_->count(t.pathKey())) chosen.emplace_back(t.path);
        }
    }
    const auto entries = missingEntries(chosen);
    if (entries.empty()) return;
    std::vector<fs::path> saved(store_->relocateFolders.begin(), store_->relocateFolders.end());
    const auto searchFolders = relocateChoice_.searchFolders(saved);
    std::vector<fs::path> standard;
    {
        const auto all = standardFolders ? standardFolders() : std::vector<fs::path>{};
        auto at = [&](size_t i) { return i < all.size() ? std::optional<fs::path>(all[i]) : std::nullopt; };
        standard = relocateChoice_.standardFolders(at(0), at(1), at(2));
    }
    std::set<std::string> taken;
    for (const auto& [id, t] : store_->tracks) {
        const std::string key = t.pathKey();
        if (!missing_->count(key)) taken.insert(key);
    }
    news(L("relocate.searching"));
    const uint64_t generation = ++relocateGeneration_;
    QPointer<LibraryController> self(this);
    seams_.worker->post([self, generation, entries, searchFolders, standard, taken = std::move(taken)] {
        auto moves = Relocator::autoRelocate(entries, searchFolders, standard, [&](const fs::path& candidate) {
            return taken.count(LibraryStore::pathKey(candidate)) != 0;
        });
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, moves = std::move(moves), count = int64_t(entries.size())] {
                if (!self || generation != self->relocateGeneration_) return;  // a newer search answers
                self->apply(moves);
                self->news(L("relocate.done", {int64_t(moves.size()), count - int64_t(moves.size())}));
            },
            Qt::QueuedConnection);
    });
}

void LibraryController::apply(const std::map<std::string, fs::path>& moves) {
    if (moves.empty()) return;
    std::vector<std::pair<fs::path, fs::path>> pairs;
    mutate([&](LibraryStore& s) {
        // One target per batch: a file that an earlier move of this batch took is not given to
        // another track (the later one stays missing).
        std::set<std::string> targets;
        for (const auto& [id, url] : moves) {
            auto t = s.tracks.find(id);
            if (t == s.tracks.end()) continue;
            const std::string key = LibraryStore::pathKey(url);
            if (!targets.insert(key).second) continue;
            const fs::path old(t->second.path);
            for (auto& [otherID, other] : s.tracks) {
                if (otherID == id || other.pathKey() != key) continue;
                other.path += ".replaced-" + otherID;
                other.removed = true;
                break;
            }
            s.relocate(id, url);
            pairs.emplace_back(old, url);
        }
    });
    // The old file's cues and grid and analysis edits go along, where the new file has none.
    const CueStore cues(seams_.cueDirectory.empty() ? CueStore::defaultDirectory() : seams_.cueDirectory);
    const TrackEditStore edits(seams_.editsDirectory.empty() ? TrackEditStore::defaultDirectory()
                                                              : seams_.editsDirectory);
    for (const auto& [from, to] : pairs) {
        std::error_code ec;
        if (!fs::exists(cues.file(to), ec)) {
            if (auto c = cues.load(from)) (void)cues.save(*c, to);
        }
        if (!fs::exists(edits.file(to), ec) && fs::exists(edits.file(from), ec)) {
            const TrackEdits e = edits.load(from);
            if (!e.isEmpty()) (void)edits.save(e, to);
        }
    }
    refreshMissing();
    std::vector<fs::path> added;
    for (const auto& p : pairs) added.push_back(p.second);
    libraryChanged(added);
}

void LibraryController::addRelocateFolder() {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFolder;
    p.multiple = true;
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        if (chosen.empty()) return;
        mutate([&](LibraryStore& s) {
            for (const auto& c : chosen) {
                if (std::find(s.relocateFolders.begin(), s.relocateFolders.end(), c) == s.relocateFolders.end())
                    s.relocateFolders.push_back(c);
            }
        });
    });
}

void LibraryController::removeRelocateFolder(const std::string& path) {
    mutate([&](LibraryStore& s) { std::erase(s.relocateFolders, path); });
}

}  // namespace sorvane
