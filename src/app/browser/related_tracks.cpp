#include "app/browser/related_tracks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/browser/browser_widgets.h"
#include "app/shell/probes.h"
#include "app/browser/track_list_gestures.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/browser/related_header.h"
#include "model/browser/track_list_actions.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {

using CriterionKind = RelatedCriterion::Kind;
constexpr int kRelatedFileRole = Qt::UserRole;

QFont boldSmall(const QFont& base) {
    QFont f = base;
    f.setPointSize(10);
    f.setBold(true);
    return f;
}

// A button's text as written: "&" is no shortcut mark here.
QString buttonText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

QToolButton* headerButton(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(buttonText(text));
    b->setAutoRaise(true);
    return b;
}

// A marked button (the current reference, a registered pair) is drawn in the loop colour.
void markButton(QToolButton* b, bool on) {
    if (b->isChecked() != on) b->setChecked(on);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, on ? BrowserColors::loop() : BrowserColors::text());
    b->setPalette(p);
}

QMenu* popUnder(QToolButton* button, const std::vector<MenuItem>& items) {
    QMenu* menu = TrackListGestures::menuFrom(items, button);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    return menu;
}

}  // namespace

// ------------------------------------------------------------------ header

RelatedTracksHeader::RelatedTracksHeader(AppModel& model, bool subpanel, QWidget* parent)
    : QWidget(parent), model_(model), subpanel_(subpanel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    referenceRow_ = new QHBoxLayout();
    referenceRow_->setSpacing(2);
    // The side panel is at most 420 wide: there the condition and the target take a line of
    // their own under the reference buttons, so no button is cut.
    QHBoxLayout* choices = row;
    if (subpanel_) {
        auto* lines = new QVBoxLayout();
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        auto* top = new QHBoxLayout();
        top->setSpacing(4);
        top->addLayout(referenceRow_);
        top->addStretch(1);
        choices = new QHBoxLayout();
        choices->setSpacing(4);
        choices->setContentsMargins(0, 0, 0, 0);
        lines->addLayout(top);
        lines->addLayout(choices);
        row->addLayout(lines, 1);
    } else {
        row->addLayout(referenceRow_);
    }

    condition_ = headerButton({}, this);
    condition_->setFont(boldSmall(font()));
    condition_->setToolTip(ui("related.condition.help"));
    connect(condition_, &QToolButton::clicked, this, &RelatedTracksHeader::openConditionMenu);
    choices->addWidget(condition_);

    target_ = headerButton({}, this);
    target_->setFont(boldSmall(font()));
    target_->setToolTip(ui("related.target.help"));
    connect(target_, &QToolButton::clicked, this, &RelatedTracksHeader::openTargetMenu);
    choices->addWidget(target_);
    (subpanel_ ? choices : row)->addStretch(1);

    matching_ = headerButton(ui("related.matching"), this);
    matching_->setCheckable(true);
    connect(matching_, &QToolButton::clicked, this, [this] {
        RelatedHeader::pressMatching(model_);
        refresh();
    });
    row->addWidget(matching_);

    if (subpanel_) {
        close_ = headerButton(QStringLiteral("\u2715"), this);
        close_->setToolTip(ui("related.subpanel.close"));
        connect(close_, &QToolButton::clicked, this,
                [this] { model_.library().setPanelShown(LibraryController::Panel::relatedSub, false); });
        row->addWidget(close_);
    }

    if (LayoutCheck::enabled()) {
        // The self-check opens the condition editor of either list through its hook.
        ProbeHooks::shared().editRelated[subpanel_] = [m = QPointer<AppModel>(&model_)](const RelatedCondition& c) {
            if (m) RelatedHeader::editCondition(*m, c);
        };
        if (!subpanel_) {
            auto& probes = ProbeRegistry::shared();
            probes.contentProbe(QStringLiteral("relatedCondition"), condition_,
                                [this] { return RelatedHeader::conditionLabel(model_); });
            probes.contentProbe(QStringLiteral("relatedConditionMenu"), condition_,
                                [this] { return RelatedHeader::conditionMenuProbe(model_); });
            probes.contentProbe(QStringLiteral("relatedMatching"), matching_,
                                [this] { return RelatedHeader::matching(model_).probe; });
        }
    }
    refresh();
}

QMenu* RelatedTracksHeader::openConditionMenu() {
    return popUnder(condition_, RelatedHeader::conditionMenu(model_, subpanel_));
}

QMenu* RelatedTracksHeader::openTargetMenu() { return popUnder(target_, RelatedHeader::targetMenu(model_)); }

void RelatedTracksHeader::refresh() {
    const auto refs = RelatedHeader::references(model_, subpanel_);
    std::vector<RelatedReference> shown;
    for (const auto& r : refs) shown.push_back(r.reference);
    if (shown != shownReferences_) {
        for (auto* b : references_) b->deleteLater();
        references_.clear();
        shownReferences_ = shown;
        for (const auto& r : refs) {
            auto* b = headerButton(r.label, this);
            b->setCheckable(true);
            connect(b, &QToolButton::clicked, this, [this, ref = r.reference] {
                RelatedHeader::pressReference(model_, subpanel_, ref);
                refresh();
            });
            referenceRow_->addWidget(b);
            references_.push_back(b);
        }
    }
    const QString help = RelatedHeader::referenceHelp(model_);
    for (size_t i = 0; i < references_.size() && i < refs.size(); ++i) {
        if (references_[i]->text() != buttonText(refs[i].label)) references_[i]->setText(buttonText(refs[i].label));
        markButton(references_[i], refs[i].marked);
        references_[i]->setToolTip(help);
    }
    const QString condition = buttonText(RelatedHeader::conditionLabel(model_));
    if (condition_->text() != condition) condition_->setText(condition);
    const QString target = buttonText(RelatedHeader::targetLabel(model_));
    if (target_->text() != target) target_->setText(target);

    const auto matching = RelatedHeader::matching(model_);
    matching_->setEnabled(matching.enabled);
    markButton(matching_, matching.lit);
    matching_->setToolTip(ui(matching.help));
    // Disabled at half opacity.
    QPalette p = matching_->palette();
    QColor faded = BrowserColors::text();
    faded.setAlphaF(0.5f * faded.alphaF());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    matching_->setPalette(p);
}

// ------------------------------------------------------------------ sub panel list

QMimeData* RelatedRows::mimeData(const QList<QTreeWidgetItem*>& items) const {
    QList<QUrl> urls;
    for (const auto* item : items) {
        const QString file = item->data(1, kRelatedFileRole).toString();
        if (!file.isEmpty()) urls << QUrl::fromLocalFile(file);
    }
    if (urls.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

RelatedTrackList::RelatedTrackList(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    header_ = new RelatedTracksHeader(model_, true, this);
    outer->addWidget(header_);
    rows_ = new RelatedRows(this);
    rows_->setRootIsDecorated(false);
    rows_->setColumnCount(4);
    rows_->setHeaderLabels({QString(), ui("library.col.title"), ui("library.col.artist"), QString()});
    rows_->setUniformRowHeights(true);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setDragEnabled(true);
    rows_->setDragDropMode(QAbstractItemView::DragOnly);
    // The reason takes what the other columns leave; nothing scrolls sideways.
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_->header()->setStretchLastSection(true);
    rows_->setColumnWidth(1, 130);
    rows_->setColumnWidth(2, 100);
    outer->addWidget(rows_, 1);
    connect(&model_, &AppModel::subSuggestionsChanged, this, &RelatedTrackList::fillRows);
    fillRows();
}

QToolButton* RelatedTrackList::loadButton(int row) const {
    QTreeWidgetItem* item = rows_->topLevelItem(row);
    return item ? qobject_cast<QToolButton*>(rows_->itemWidget(item, 0)) : nullptr;
}

void RelatedTrackList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    model_.setRelatedSubShown(true);
}

void RelatedTrackList::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    model_.setRelatedSubShown(false);
}

void RelatedTrackList::refresh() {
    header_->refresh();
    // The load buttons name the deck a load goes to now.
    if (const int deck = model_.freeDeck(); deck != loadDeck_) {
        loadDeck_ = deck;
        const QString label = ui("library.loadTo", {std::to_string(deck)});
        for (int i = 0; i < rows_->topLevelItemCount(); ++i)
            if (QToolButton* b = loadButton(i)) b->setText(label);
    }
}

void RelatedTrackList::fillRows() {
    rows_->clear();
    loadDeck_ = model_.freeDeck();
    const QString label = ui("library.loadTo", {std::to_string(loadDeck_)});
    const auto& list = model_.subSuggestions();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& s = list[i];
        auto* item = new QTreeWidgetItem(rows_);
        item->setText(1, QString::fromStdString(s.track.title()));
        item->setData(1, kRelatedFileRole, QString::fromStdString(s.track.url.string()));
        item->setText(2, QString::fromStdString(s.track.artist.value_or("")));
        item->setText(3, QString::fromStdString(s.reason));
        item->setForeground(3, BrowserColors::muted());
        auto* load = headerButton(label, rows_);
        rows_->setItemWidget(item, 0, load);
        connect(load, &QToolButton::clicked, this, [this, i] { RelatedHeader::loadSuggestion(model_, true, i); });
    }
    rows_->resizeColumnToContents(0);
}

// ------------------------------------------------------------------ condition editor

RelatedConditionEditor::RelatedConditionEditor(RelatedCondition condition, bool locked, QWidget* parent)
    : QDialog(parent), original_(std::move(condition)), locked_(locked) {
    setWindowTitle(ui("related.editor.title"));
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(ui("related.editor.title"), this);
    title->setFont(boldSmall(font()));
    outer->addWidget(title);
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(new QLabel(ui("related.editor.name"), this));
    name_ = new QLineEdit(QString::fromStdString(original_.name), this);
    nameRow->addWidget(name_, 1);
    outer->addLayout(nameRow);

    auto* criteria = new QWidget(this);
    auto* grid = new QGridLayout(criteria);
    grid->setContentsMargins(0, 0, 0, 0);
    auto spin = [&](int lo, int hi) {
        auto* s = new QSpinBox(criteria);
        s->setRange(lo, hi);
        return s;
    };
    auto combo = [&](std::initializer_list<const char*> keys) {
        auto* c = new QComboBox(criteria);
        for (const char* k : keys) c->addItem(ui(k));
        return c;
    };
    struct Label {
        CriterionKind kind;
        const char* key;
    };
    static constexpr Label labels[] = {
        {CriterionKind::bpm, "related.editor.bpm"},           {CriterionKind::key, "related.editor.key"},
        {CriterionKind::sameGenre, "related.editor.genre"},   {CriterionKind::sameColor, "related.editor.color"},
        {CriterionKind::sameArtist, "related.editor.artist"}, {CriterionKind::sameComposer, "related.editor.composer"},
        {CriterionKind::sameRemixer, "related.editor.remixer"}, {CriterionKind::sameLabel, "related.editor.label"},
        {CriterionKind::matching, "related.editor.matching"}, {CriterionKind::rating, "related.editor.rating"},
        {CriterionKind::myTag, "related.editor.myTag"},       {CriterionKind::dateAdded, "related.editor.dateAdded"},
        {CriterionKind::history, "related.editor.history"},   {CriterionKind::year, "related.editor.year"},
        {CriterionKind::comment, "related.editor.comment"}};
    int line = 0;
    for (const auto& l : labels) {
        Row& r = rows_[size_t(l.kind)];
        r.on = new QCheckBox(ui(l.key), criteria);
        grid->addWidget(r.on, line, 0);
        auto* params = new QHBoxLayout();
        switch (l.kind) {
        case CriterionKind::bpm:
            r.range = new QDoubleSpinBox(criteria);
            r.range->setRange(0, 30);
            r.range->setDecimals(1);
            r.range->setSuffix(QStringLiteral(" %"));
            r.range->setValue(RelatedCriterion::defaultBPMRange);
            r.flag = new QCheckBox(ui("related.editor.doubleHalf"), criteria);
            r.flag->setChecked(true);
            params->addWidget(r.range);
            params->addWidget(r.flag);
            break;
        case CriterionKind::key:
            r.choice = combo({"related.editor.keySame", "related.editor.keyRelated"});
            r.choice->setCurrentIndex(1);
            params->addWidget(r.choice);
            break;
        case CriterionKind::rating:
            r.number = spin(0, 5);
            r.number->setValue(int(RelatedCriterion::defaultRating));
            params->addWidget(r.number);
            break;
        case CriterionKind::myTag:
            r.choice = combo({"related.editor.myTagAny", "related.editor.myTagAll"});
            params->addWidget(r.choice);
            break;
        case CriterionKind::dateAdded:
            r.number = spin(0, 180);
            r.number->setValue(int(RelatedCriterion::defaultDays));
            params->addWidget(r.number);
            break;
        case CriterionKind::history:
            r.number = spin(1, 5);
            r.number->setValue(int(RelatedCriterion::defaultHistoryWithin));
            params->addWidget(r.number);
            break;
        case CriterionKind::year: {
            const RelatedCriterion d = RelatedCriterion::defaultYear(TrackListActions::wallNow());
            r.choice = combo({"related.editor.yearAround", "related.editor.yearRange"});
            r.number = spin(0, 9999);
            r.from = spin(0, 9999);
            r.to = spin(0, 9999);
            r.number->setValue(int(std::clamp<int64_t>(d.number, 0, 9999)));
            r.from->setValue(int(std::clamp<int64_t>(d.from, 0, 9999)));
            r.to->setValue(int(std::clamp<int64_t>(d.to, 0, 9999)));
            params->addWidget(r.choice);
            params->addWidget(r.number);
            params->addWidget(r.from);
            params->addWidget(r.to);
            break;
        }
        case CriterionKind::comment:
            r.words = new QLineEdit(criteria);
            r.words->setPlaceholderText(ui("related.editor.commentWords"));
            r.choice = combo({"related.editor.commentAll", "related.editor.commentAny"});
            params->addWidget(r.words, 1);
            params->addWidget(r.choice);
            break;
        default: break;
        }
        params->addStretch(1);
        grid->addLayout(params, line, 1);
        ++line;
    }
    // The stored criteria fill their rows.
    for (const auto& c : original_.criteria) {
        Row& r = rows_[size_t(c.kind)];
        r.on->setChecked(true);
        switch (c.kind) {
        case CriterionKind::bpm:
            r.range->setValue(c.range);
            r.flag->setChecked(c.flag);
            break;
        case CriterionKind::key:
        case CriterionKind::myTag: r.choice->setCurrentIndex(c.flag ? 1 : 0); break;
        case CriterionKind::rating:
        case CriterionKind::dateAdded:
        case CriterionKind::history:
            r.number->setValue(int(std::clamp<int64_t>(c.number, r.number->minimum(), r.number->maximum())));
            break;
        case CriterionKind::year:
            r.choice->setCurrentIndex(c.flag ? 0 : 1);
            r.number->setValue(int(std::clamp<int64_t>(c.number, 0, 9999)));
            r.from->setValue(int(std::clamp<int64_t>(c.from, 0, 9999)));
            r.to->setValue(int(std::clamp<int64_t>(c.to, 0, 9999)));
            break;
        case CriterionKind::comment: {
            QStringList words;
            for (const auto& w : c.words) words << QString::fromStdString(w);
            r.words->setText(words.join(QStringLiteral(", ")));
            r.choice->setCurrentIndex(c.flag ? 0 : 1);
            break;
        }
        default: break;
        }
    }
    criteria->setEnabled(!locked_);
    outer->addWidget(criteria);

    auto* formatBox = new QWidget(this);
    auto* formatGrid = new QGridLayout(formatBox);
    formatGrid->setContentsMargins(0, 0, 0, 0);
    static constexpr const char* formatKeys[] = {
        "related.editor.format.wav", "related.editor.format.aiff", "related.editor.format.flac", "related.editor.format.alac",
        "related.editor.format.aac", "related.editor.format.mp3",  "related.editor.format.mp4",  "related.editor.format.m4v",
        "related.editor.format.avi", "related.editor.format.mov",  "related.editor.format.mpg"};
    const RelatedFileFormat format = original_.fileFormat.value_or(RelatedFileFormat::cratelineDefault());
    formatGrid->addWidget(new QLabel(ui("related.editor.fileFormat"), formatBox), 0, 0, 1, 4);
    for (int i = 0; i < 11; ++i) {
        formats_[size_t(i)] = new QCheckBox(ui(formatKeys[i]), formatBox);
        formats_[size_t(i)]->setChecked(size_t(i) < format.formats.size() && format.formats[size_t(i)]);
        formatGrid->addWidget(formats_[size_t(i)], 1 + i / 4, i % 4);
    }
    for (int c = 0; c < 4; ++c) formatGrid->setColumnStretch(c, 1);
    minimumOn_ = new QCheckBox(ui("related.editor.bitrate"), formatBox);
    minimum_ = new QSpinBox(formatBox);
    minimum_->setRange(0, 320);
    minimum_->setSuffix(QStringLiteral(" kbps"));
    minimumOn_->setChecked(format.minBitrate >= 0);
    minimum_->setValue(int(std::clamp<int64_t>(format.minBitrate, 0, 320)));
    formatGrid->addWidget(minimumOn_, 4, 0, 1, 2);
    formatGrid->addWidget(minimum_, 4, 2);
    formatBox->setEnabled(!locked_);
    outer->addWidget(formatBox);

    auto* note = new QLabel(ui("related.editor.note"), this);
    note->setWordWrap(true);
    outer->addWidget(note);

    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(ui("common.cancel"), QDialogButtonBox::RejectRole);
    ok_ = buttons->addButton(ui("common.ok"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (canConfirm()) accept();
    });
    outer->addWidget(buttons);
    // Only now, with every setting built and filled, does a checkbox change reach OK.
    for (const Row& r : rows_) connect(r.on, &QCheckBox::toggled, this, &RelatedConditionEditor::updateOK);

    if (LayoutCheck::enabled()) {
        auto& probes = ProbeRegistry::shared();
        probes.contentProbe(QStringLiteral("relEdTitle"), title, [title] { return title->text(); });
        probes.contentProbe(QStringLiteral("relEdName"), name_, [this] { return name_->text(); });
        probes.contentProbe(QStringLiteral("relEdCancel"), cancel_, [this] { return cancel_->text(); });
        probes.contentProbe(QStringLiteral("relEdOK"), ok_, [this] {
            return edited().criteria.empty() ? QStringLiteral("disabled") : ok_->text();
        });
    }
    updateOK();
}

RelatedCriterion RelatedConditionEditor::criterionOf(CriterionKind kind) const {
    const Row& r = rows_[size_t(kind)];
    switch (kind) {
    case CriterionKind::bpm: return RelatedCriterion::bpm(r.range->value(), r.flag->isChecked());
    case CriterionKind::key: return RelatedCriterion::key(r.choice->currentIndex() == 1);
    case CriterionKind::rating: return RelatedCriterion::rating(r.number->value());
    case CriterionKind::myTag: return RelatedCriterion::myTag(r.choice->currentIndex() == 1);
    case CriterionKind::dateAdded: return RelatedCriterion::dateAdded(r.number->value());
    case CriterionKind::history: return RelatedCriterion::history(r.number->value());
    case CriterionKind::year:
        return RelatedCriterion::year(r.choice->currentIndex() == 0, r.number->value(), r.from->value(), r.to->value());
    case CriterionKind::comment: {
        std::vector<std::string> words;
        for (const QString& w : r.words->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!w.trimmed().isEmpty()) words.push_back(w.trimmed().toStdString());
        return RelatedCriterion::comment(std::move(words), r.choice->currentIndex() == 0);
    }
    default: return RelatedCriterion::plain(kind);
    }
}

RelatedCondition RelatedConditionEditor::edited() const {
    RelatedCondition c = original_;
    c.name = name_->text().toStdString();
    // Criteria keep their stored order; newly checked ones follow in the editor's order.
    c.criteria.clear();
    std::array<bool, RelatedCriterion::kindCount> placed{};
    for (const auto& k : original_.criteria) {
        if (placed[size_t(k.kind)] || !rows_[size_t(k.kind)].on->isChecked()) continue;
        placed[size_t(k.kind)] = true;
        c.criteria.push_back(criterionOf(k.kind));
    }
    for (int i = 0; i < RelatedCriterion::kindCount; ++i)
        if (!placed[size_t(i)] && rows_[size_t(i)].on->isChecked()) c.criteria.push_back(criterionOf(CriterionKind(i)));
    RelatedFileFormat format = original_.fileFormat.value_or(RelatedFileFormat::cratelineDefault());
    format.formats.resize(RelatedFileFormat::count, true);
    for (size_t i = 0; i < formats_.size(); ++i) format.formats[i] = formats_[i]->isChecked();
    format.minBitrate = minimumOn_->isChecked() ? minimum_->value() : -1;
    // A condition that admits every file keeps no format of its own.
    if (original_.fileFormat || !(format == RelatedFileFormat::cratelineDefault())) c.fileFormat = format;
    return c;
}

bool RelatedConditionEditor::canConfirm() const { return !locked_ && !edited().criteria.empty(); }

void RelatedConditionEditor::updateOK() { ok_->setEnabled(canConfirm()); }

}  // namespace sorvane
