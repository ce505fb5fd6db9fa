#include "model/browser/browser_pane.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <string_view>
#include <utility>

#include "model/app/app_model.h"
#include "model/browser/browser_links.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

// What the builds share: the builder with the row index of the current snapshot, the query's
// kept search forms and sort keys and the last rows. Builds run one at a time (the lock), and a
// build that is already overtaken when it starts does no work.
struct BrowserPane::Worker {
    std::mutex lock;
    std::atomic<uint64_t> latest{0};
    BrowserRowBuilder builder;

    std::optional<Built> run(uint64_t generation, BrowserRowInputs in, BrowserStatusLine::ListKind kind,
                             BrowserRowBuilder::Rows shown, bool wantFiles) {
        std::lock_guard hold(lock);
        if (latest.load() != generation) return std::nullopt;
        Built b;
        b.generation = generation;
        b.source = in.source;
        b.kind = kind;
        b.rows = builder.build(in);
        if (kind == BrowserStatusLine::ListKind::folder) b.folder = builder.folderCount(in);
        b.sameAsShown = shown && (b.rows == shown || *b.rows == *shown);
        if (wantFiles && !b.sameAsShown) b.files = filesOf(*b.rows);
        return b;
    }

    static std::shared_ptr<const std::vector<fs::path>> filesOf(const std::vector<BrowserRow>& rows) {
        std::vector<fs::path> files;
        files.reserve(rows.size());
        for (const auto& r : rows) files.push_back(r.track().url);
        return std::make_shared<const std::vector<fs::path>>(std::move(files));
    }
};

BrowserStatusText::Words BrowserStatusWords::current() {
    BrowserStatusText::Words w;
    w.tracks = L("status.list.tracks");
    w.list = L("status.list.list");
    w.lists = L("status.list.lists");
    w.selected = L("status.list.selected");
    w.minutes = L("status.list.minutes");
    w.hours = L("status.list.hours");
    w.size.byte = L("size.byte");
    w.size.bytes = L("size.bytes");
    w.size.kb = L("size.kb");
    w.size.mb = L("size.mb");
    w.size.gb = L("size.gb");
    // The C locale of a bare environment has no number style of its own.
    const std::string locale = QLocale::system().name().toStdString();
    if (!locale.empty() && locale != "C") w.locale = locale;
    return w;
}

BrowserStatusLine::ListKind BrowserStatusWords::kind(const BrowserSource& source, const LibraryStore& store) {
    if (source.kind != BrowserSource::Kind::playlist) return BrowserStatusLine::ListKind::other;
    const PlaylistNode* node = PlaylistNode::find(source.payload, store.playlists);
    if (node == nullptr) return BrowserStatusLine::ListKind::other;
    return node->kind == PlaylistNode::Kind::folder ? BrowserStatusLine::ListKind::folder
                                                    : BrowserStatusLine::ListKind::playlist;
}

BrowserPane::BrowserPane(bool isMain, Seams seams, QObject* parent)
    : QObject(parent), isMain_(isMain), worker_(std::make_shared<Worker>()) {
    if (seams.clock == nullptr) ownClock_ = std::make_unique<SystemClock>();
    if (seams.builder == nullptr) ownBuilder_ = std::make_unique<PoolExecutor>(1);
    clock_ = seams.clock != nullptr ? seams.clock : ownClock_.get();
    builder_ = seams.builder != nullptr ? seams.builder : ownBuilder_.get();
}

BrowserPane::~BrowserPane() {
    worker_->latest = ++generation_;  // builds still queued do nothing
    ownBuilder_.reset();              // waits for a running build
}

void BrowserPane::attach(AppModel* model) {
    if (model_ || model == nullptr) return;
    model_ = model;
    connect(model, &AppModel::tracksChanged, this, [this] {
        tracks_.reset();
        inputsChanged();
    });
    connect(&model->library(), &LibraryController::storeChanged, this, [this] {
        store_.reset();
        inputsChanged();
    });
    connect(&model->library(), &LibraryController::missingChanged, this, [this] {
        missing_.reset();
        inputsChanged();
    });
    connect(model, &AppModel::recordingsChanged, this, &BrowserPane::inputsChanged);
    // The related source lists the main related list.
    connect(model, &AppModel::suggestionsChanged, this, [this] {
        if (source_.kind == BrowserSource::Kind::related) recompute();
    });
    if (isMain_) {
        connect(&model->browser(), &BrowserLinks::selectionChanged, this, &BrowserPane::modelSelectionChanged);
        connect(this, &BrowserPane::selectionChanged, this, &BrowserPane::ownSelectionChanged);
        ownSelectionChanged();
    }
    recompute();
    inputsChanged();  // the streams' first values give one more build after the wait
}

void BrowserPane::setSource(const BrowserSource& source) {
    source_ = source;
    emit sourceChanged();
    inputsChanged();
}

void BrowserPane::setQuery(const BrowserQuery& query) {
    query_ = query;
    emit queryChanged();
    inputsChanged();
}

void BrowserPane::setReversed(bool reversed) {
    reversed_ = reversed;
    inputsChanged();
}

void BrowserPane::setSort(std::optional<LibraryColumn> column, bool ascending) {
    BrowserQuery q = query_;
    if (!column) {
        q.sortColumn.reset();
        setQuery(q);
        setReversed(!ascending);
        return;
    }
    q.sortColumn = column;
    q.ascending = ascending;
    setQuery(q);
    setReversed(false);
}

void BrowserPane::setSelection(std::set<std::string> ids) {
    if (ids == selection_) return;
    selection_ = std::move(ids);
    emit selectionChanged();
}

void BrowserPane::setTrackFilterShown(bool shown) {
    trackFilterShown_ = shown;
    emit panelsChanged();
}

void BrowserPane::setEditingCell(std::optional<InlineCellID> cell) {
    if (editingCell_ == cell) return;
    editingCell_ = std::move(cell);
    emit editingChanged();
}

void BrowserPane::setCategoryShown(bool shown) {
    categoryShown_ = shown;
    emit panelsChanged();
}

std::vector<fs::path> BrowserPane::urls(const std::set<std::string>& ids) const {
    std::vector<fs::path> out;
    for (const auto& r : *rows_) {
        if (ids.contains(r.id)) out.push_back(r.track().url);
    }
    return out;
}

void BrowserPane::inputsChanged() {
    if (!model_) return;
    const uint64_t turn = ++debounceTurn_;
    clock_->after(debounceSeconds, this, [this, turn] {
        if (turn == debounceTurn_) recompute();
    });
}

void BrowserPane::recompute() {
    if (!model_) return;
    AppModel& model = *model_;
    const uint64_t g = ++generation_;
    worker_->latest = g;
    if (!tracks_) tracks_ = model.tracksSnapshot();
    if (!store_) store_ = model.library().storeSnapshot();
    if (!missing_) missing_ = model.library().missingSnapshot();
    BrowserRowInputs in;
    in.source = source_;
    in.query = query_;
    in.reversed = reversed_;
    in.tracks = tracks_;
    in.store = store_;
    in.missing = missing_;
    const std::string folder = LibraryStore::standardizedPath(model.libraryFolder());
    in.folderPrefix = folder.ends_with('/') ? folder : folder + "/";
    in.now = clock_->wallSince2001();
    in.cratelineURLs = model.cratelineURLs(source_);
    if (source_.kind == BrowserSource::Kind::treeFolder && RecordingsTree::files(source_.payload, {}))
        in.recordings = model.missing().recordings();
    if (source_.kind == BrowserSource::Kind::apple || source_.kind == BrowserSource::Kind::appleAll)
        in.apple = model.library().appleMusic();
    if (source_.kind == BrowserSource::Kind::related) {
        std::vector<std::filesystem::path> files;
        for (const auto& s : model.suggestions()) files.push_back(s.track.url);
        in.relatedURLs = std::move(files);
    }
    const BrowserStatusLine::ListKind kind = BrowserStatusWords::kind(source_, *store_);
    std::weak_ptr<Worker> worker = worker_;
    QPointer<BrowserPane> self(this);
    builder_->post([worker, self, g, in = std::move(in), kind, shown = rows_, wantFiles = isMain_] {
        const auto w = worker.lock();
        if (!w) return;
        auto built = w->run(g, in, kind, shown, wantFiles);
        if (!built) return;
        // The application object outlives every pane; the pane is checked on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, b = std::move(*built)]() mutable {
                if (self) self->apply(std::move(b));
            },
            Qt::QueuedConnection);
    });
}

void BrowserPane::apply(Built built) {
    if (built.generation != generation_) return;  // a newer build started since
    // Equal rows keep the shown ones, so views keep their state; the worker compared them.
    const bool same = built.sameAsShown;
    if (!same) {
        // The rows given up may hold the last references to a replaced track list: freed by the
        // worker, not here.
        releaseLater(std::exchange(rows_, std::move(built.rows)));
        ++rowsTurn_;
        emit rowsChanged();
    }
    if (!selection_.empty()) {
        std::set<std::string> kept;
        for (const auto& r : *rows_) {
            if (selection_.contains(r.id)) kept.insert(r.id);
            if (kept.size() == selection_.size()) break;
        }
        if (kept.size() != selection_.size()) setSelection(std::move(kept));
    }
    if (revealPending_) {
        const std::string key = LibraryStore::pathKey(*revealPending_);
        const auto it =
            std::find_if(rows_->begin(), rows_->end(), [&](const BrowserRow& r) { return r.record().id == key; });
        if (it != rows_->end()) {
            revealPending_.reset();
            setSelection({it->id});
        }
    }
    if (!isMain_ || !model_) return;
    // The browse order is the shown rows' files: made again only when other rows are shown.
    if (orderTurn_ != rowsTurn_) {
        model_->browser().setBrowseOrder(!same && built.files ? std::move(built.files) : Worker::filesOf(*rows_));
        orderTurn_ = rowsTurn_;
    }
    // The status line follows a listing only when the shown source changed.
    if (statusSource_ && *statusSource_ == built.source) return;
    statusSource_ = built.source;
    std::vector<const TrackRecord*> records;
    records.reserve(rows_->size());
    for (const auto& r : *rows_) records.push_back(&r.record());
    const BrowserStatusText::Words words = BrowserStatusWords::current();
    status_.listShown(built.kind, records, words);
    if (built.folder) status_.folderCounted(*built.folder, words);
    emit statusChanged();
}

void BrowserPane::modelSelectionChanged() {
    if (!model_) return;
    const auto& file = model_->browser().selection();
    if (!file) return;
    const std::string key = LibraryStore::pathKey(*file);
    // History rows carry the file's key at the end of their id.
    if (std::any_of(selection_.begin(), selection_.end(), [&](const std::string& id) { return id.ends_with(key); }))
        return;
    const auto it =
        std::find_if(rows_->begin(), rows_->end(), [&](const BrowserRow& r) { return r.record().id == key; });
    if (it != rows_->end()) setSelection({it->id});
}

void BrowserPane::ownSelectionChanged() {
    if (!model_) return;
    const auto files = urls(selection_);
    BrowserLinks& links = model_->browser();
    links.setSelectedURLs(files);
    // The library's panels (information, MyTags) work on the main list's selection.
    model_->library().setSelectionIsCollection(source_.kind == BrowserSource::Kind::collection);
    if (model_->library().selectedURLs() != files) model_->library().setSelectedURLs(files);
    if (!files.empty() && links.selection() != files.front()) links.setSelection(files.front());
    std::vector<const TrackRecord*> records;
    for (const auto& r : *rows_) {
        if (selection_.contains(r.id)) records.push_back(&r.record());
    }
    status_.selectionChanged(records, BrowserStatusWords::current());
    emit statusChanged();
}

}  // namespace sorvane
