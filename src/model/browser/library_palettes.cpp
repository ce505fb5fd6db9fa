#include "model/browser/library_palettes.h"

#include <charconv>

#include "control/desks/library_desk.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/browser/track_list_actions.h"
#include "model/library/library_controller.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using PaletteRefusal = LibraryProtection21BB::Refusal;

// Shows the refusal in the notice line and answers whether there was one.
bool paletteRefused(AppModel& model, std::optional<PaletteRefusal> refusal) { return model.browser().refusal(refusal); }

std::optional<PaletteRefusal> whileLocked(PaletteRefusal r) {
    return TrackListActions::protectionOn() ? std::optional(r) : std::nullopt;
}

// The source of a slot that holds nothing: a history no day can name, so the list is empty.
BrowserSource noPaletteSource() { return BrowserSource::history(std::string("\0none", 5)); }

}  // namespace

std::string PaletteSlotDrag::text() const { return prefix + std::to_string(slot); }

std::optional<PaletteSlotDrag> PaletteSlotDrag::from(std::string_view text) {
    const std::string_view p(prefix);
    if (!text.starts_with(p)) return std::nullopt;
    std::string_view rest = text.substr(p.size());
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    for (char c : rest)
        if (c < '0' || c > '9') return std::nullopt;
    // Read as unsigned, then bounded: from_chars refuses a value beyond 64 bits.
    uint64_t magnitude = 0;
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return std::nullopt;
    const uint64_t largest = uint64_t(INT64_MAX);
    if (magnitude > largest + (negative ? 1 : 0)) return std::nullopt;
    PaletteSlotDrag d;
    d.slot = negative ? (magnitude == largest + 1 ? INT64_MIN : -int64_t(magnitude)) : int64_t(magnitude);
    return d;
}

bool loadOnFreeDeck(AppModel& model, const LibraryTrack& track, std::vector<fs::path> from) {
    const int deck = model.freeDeck();
    EnginePort& engine = model.engine();
    const auto work = LibraryDesk::loadTrack(track.url, deck, engine.deckCount(),
                                             [&engine](int d) { return engine.snapshot(d); },
                                             TrackListActions::loadContext(model));
    using K = LibraryDesk::LoadWork::Kind;
    switch (work.kind) {
        case K::load: model.load(track, deck, false, std::move(from)); return true;
        case K::instantDoubles: model.instantDoubles(work.deck, work.from); return false;
        case K::refused: model.setNotice(ui("load.refused", {int64_t(work.deck)})); return false;
        case K::nothing: return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// One palette list

const std::vector<LibraryColumn>& PaletteListModel::sortColumns() {
    static const std::vector<LibraryColumn> columns{LibraryColumn::title, LibraryColumn::artist, LibraryColumn::bpm,
                                                    LibraryColumn::key, LibraryColumn::rating};
    return columns;
}

PaletteListModel::PaletteListModel(AppModel& model, int64_t slot, BrowserPane::Seams panes, QObject* parent)
    : QObject(parent), model_(&model), slot_(slot), pane_(new BrowserPane(false, panes, this)) {
    pane_->attach(&model);
    connect(&model.library(), &LibraryController::storeChanged, this, &PaletteListModel::sync);
    connect(pane_, &BrowserPane::rowsChanged, this, &PaletteListModel::changed);
    sync();
}

std::optional<std::string> PaletteListModel::heldID() const {
    if (!model_) return std::nullopt;
    const auto& palette = model_->library().store().palette;
    if (slot_ < 0 || slot_ >= int64_t(palette.size())) return std::nullopt;
    return palette[size_t(slot_)];
}

const PlaylistNode* PaletteListModel::playlist() const {
    const auto id = heldID();
    return id ? model_->library().store().node(*id) : nullptr;
}

std::optional<std::string> PaletteListModel::title() const {
    const PlaylistNode* n = playlist();
    return n ? std::optional(n->name) : std::nullopt;
}

void PaletteListModel::sync() {
    if (!model_) return;
    const auto id = heldID();
    const BrowserSource source = id ? BrowserSource::playlist(*id) : noPaletteSource();
    if (!(pane_->source() == source)) pane_->setSource(source);
    const BrowserQuery& q = pane_->query();
    if (q.sortColumn != sort_ || q.ascending != ascending_) {
        BrowserQuery next = q;
        next.sortColumn = sort_;
        next.ascending = ascending_;
        pane_->setQuery(next);
    }
    emit changed();
}

void PaletteListModel::chooseSort(std::optional<LibraryColumn> column) {
    if (!column) {
        sort_.reset();
    } else if (sort_ != column) {
        sort_ = column;
        ascending_ = true;
    } else {
        ascending_ = !ascending_;
    }
    sync();
}

void PaletteListModel::assign(const std::string& playlistID) {
    if (!model_ || paletteRefused(*model_, LibraryProtection21BV::refusal(LibraryProtection21BV::Site::addToPalette,
                                                                         TrackListActions::protectionOn())))
        return;
    model_->library().setPalette(slot_, playlistID);
}

void PaletteListModel::remove() {
    if (!model_ || paletteRefused(*model_, LibraryProtection21BV::refusal(LibraryProtection21BV::Site::paletteRemove,
                                                                         TrackListActions::protectionOn())))
        return;
    model_->library().setPalette(slot_, std::nullopt);
}

void PaletteListModel::rename() {
    const auto id = heldID();
    if (!model_ || !id) return;
    if (paletteRefused(*model_, whileLocked(PaletteRefusal::editOrDelete))) return;
    if (model_->library().store().node(*id)) model_->library().rename(*id);
}

bool PaletteListModel::dropSlot(std::string_view text) {
    const auto drag = PaletteSlotDrag::from(text);
    if (!model_ || !drag) return false;
    // Only a slot of the palette: a number from anywhere else never reaches the store.
    if (drag->slot < 0 || drag->slot >= LibraryStore::paletteSlotCount) return false;
    if (paletteRefused(*model_, LibraryProtection21BV::refusal(LibraryProtection21BV::Site::paletteMove,
                                                              TrackListActions::protectionOn())))
        return false;
    model_->library().movePaletteList(drag->slot, slot_);
    return true;
}

bool PaletteListModel::dropFiles(const std::vector<fs::path>& files) {
    if (!model_ || files.empty()) return false;
    if (paletteRefused(*model_, whileLocked(PaletteRefusal::importTracks))) return false;
    model_->library().addToPaletteSlot(slot_, files);
    return true;
}

void PaletteListModel::reorder(const std::set<int64_t>& offsets, int64_t destination) {
    const auto id = heldID();
    if (!model_ || !id || sort_ || TrackListActions::protectionOn()) return;
    model_->library().moveTracks(*id, offsets, destination);
}

void PaletteListModel::load(size_t row) {
    if (!model_ || row >= pane_->rows().size()) return;
    std::vector<fs::path> from;
    from.reserve(pane_->rows().size());
    for (const auto& r : pane_->rows()) from.push_back(r.track().url);
    const LibraryTrack track = pane_->rows()[row].track();
    loadOnFreeDeck(*model_, track, std::move(from));
}

// ---------------------------------------------------------------------------------------------
// The tag list

std::vector<TagListPalette::Entry> TagListPalette::entries(AppModel& model) {
    std::vector<Entry> out;
    for (const auto& url : model.library().tagListURLs()) {
        Entry e;
        e.url = url;
        const auto places = model.trackPlaces(url);
        const LibraryTrack* track = places.empty() ? nullptr : &model.tracks()[places.back()];
        e.name = track && track->tagTitle ? *track->tagTitle : url.stem().string();
        out.push_back(std::move(e));
    }
    return out;
}

void TagListPalette::load(AppModel& model, const fs::path& url) {
    std::vector<fs::path> from = model.library().tagListURLs();
    const LibraryTrack track = model.libraryTrack(url);
    if (loadOnFreeDeck(model, track, std::move(from))) model.library().tagListTrackLoaded(url);
}

void TagListPalette::remove(AppModel& model, const fs::path& url) {
    using Item = LibraryProtection21BO::ListMenuItem;
    const auto outcome = LibraryProtection21BO::listMenu(Item::removeFromTagList, TrackListActions::protectionOn());
    if (outcome.kind == LibraryProtection21BO::Outcome::Kind::refused && paletteRefused(model, outcome.refusal)) return;
    model.library().removeFromTagList({url});
}

void TagListPalette::reorder(AppModel& model, const std::set<int64_t>& offsets, int64_t destination) {
    if (TrackListActions::protectionOn()) return;
    model.library().moveInTagList(offsets, destination);
}

bool TagListPalette::dropFiles(AppModel& model, const std::vector<fs::path>& files) {
    if (paletteRefused(model, whileLocked(PaletteRefusal::importTracks))) return false;
    model.library().addToTagList(files);
    return true;
}

}  // namespace sorvane
