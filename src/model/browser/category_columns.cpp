#include "model/browser/category_columns.h"

#include <QMetaObject>

#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/library_controller.h"
#include "model/app/model_seams.h"

namespace sorvane {

CategoryColumnsModel::CategoryColumnsModel(AppModel* model, BrowserPane& pane, Executor* worker, QObject* parent)
    : QObject(parent), model_(model), pane_(pane) {
    if (!worker) {
        ownWorker_ = std::make_unique<PoolExecutor>(1);
        worker = ownWorker_.get();
    }
    worker_ = worker;
    connect(&pane_, &BrowserPane::queryChanged, this, &CategoryColumnsModel::refresh);
    if (model_) {
        connect(model_, &AppModel::tracksChanged, this, &CategoryColumnsModel::refresh);
        connect(&model_->library(), &LibraryController::categoriesChanged, this, &CategoryColumnsModel::refresh);
    }
    refresh();
}

CategoryColumnsModel::~CategoryColumnsModel() {
    ++generation_;
    ownWorker_.reset();  // waits for a gathering in flight
}

std::string CategoryColumnsModel::key(const CategoryFilter& chosen, size_t trackCount, size_t genreCount) {
    return chosen.genre.value_or("") + "|" + chosen.artist.value_or("") + "|" + std::to_string(trackCount) + "|" +
           std::to_string(genreCount);
}

const std::optional<std::string>& CategoryColumnsModel::chosen(Field field) const {
    const CategoryFilter& c = pane_.query().category;
    switch (field) {
        case Field::genre: return c.genre;
        case Field::artist: return c.artist;
        case Field::album: break;
    }
    return c.album;
}

void CategoryColumnsModel::choose(Field field, std::optional<std::string> value) {
    BrowserQuery q = pane_.query();
    switch (field) {
        case Field::genre: q.category.genre = std::move(value); break;
        case Field::artist: q.category.artist = std::move(value); break;
        case Field::album: q.category.album = std::move(value); break;
    }
    if (q == pane_.query()) return;
    pane_.setQuery(q);
}

void CategoryColumnsModel::refresh() {
    if (!model_) return;
    const CategoryFilter& chosen = pane_.query().category;
    const std::string k = key(chosen, model_->tracks().size(), model_->library().categories().genres.size());
    if (key_ == k) return;
    key_ = k;
    const uint64_t generation = ++generation_;
    QPointer<CategoryColumnsModel> self(this);
    worker_->post([self, generation, tracks = model_->tracksSnapshot(), genre = chosen.genre, artist = chosen.artist] {
        std::vector<TrackRecord> records;
        records.reserve(tracks->size());
        for (const auto& t : *tracks) records.push_back(LibraryController::makeRecord(t, nullptr, false));
        auto values = CategoryFilter::values(records, genre, artist);
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, values = std::move(values)] {
                if (!self || generation != self->generation_) return;  // overtaken
                if (values == self->values_) return;
                self->values_ = values;
                emit self->valuesChanged();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace sorvane
