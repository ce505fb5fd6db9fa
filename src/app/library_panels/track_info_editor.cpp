#include "app/library_panels/track_info_editor.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "library/browse/track_record.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/library/library_controller.h"

namespace sorvane {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Stars and swatches

RatingStars::RatingStars(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void RatingStars::setValue(int64_t stars) {
    if (stars == value_) return;
    value_ = stars;
    update();
}

int64_t RatingStars::clicked(int x) const {
    const int64_t star = std::clamp<int64_t>(x / 14 + 1, 1, 5);
    return star == value_ ? 0 : star;
}

void RatingStars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        QPainterPath star;
        const QPointF c(i * 14 + 7, 7);
        for (int k = 0; k < 10; ++k) {
            const double r = k % 2 == 0 ? 6.0 : 2.6;
            const double a = -M_PI / 2 + k * M_PI / 5;
            const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (k == 0) star.moveTo(q);
            else star.lineTo(q);
        }
        star.closeSubpath();
        p.fillPath(star, i < value_ ? Theme::text() : Theme::faint());
    }
}

void RatingStars::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled() || !set) return;
    set(clicked(int(e->position().x())));
}

ColourSwatch::ColourSwatch(QColor colour, QWidget* parent) : QAbstractButton(parent), colour_(colour) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::setMarked(bool on) {
    if (on == marked_) return;
    marked_ = on;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(box);
    if (marked_) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
}

// ---------------------------------------------------------------------------------------------
// The MyTag comments switch

MyTagCommentsToggle::MyTagCommentsToggle(AppModel& model, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    box_ = new QCheckBox(ui("pref.adv.myTagComments"), this);
    column->addWidget(box_);
    QLabel* help = LibraryPanelText::label(ui("pref.adv.myTagComments.help"), 10, true, this);
    help->setWordWrap(true);
    column->addWidget(help);
    LibraryController& library = model.library();
    auto show = [this, &library] {
        const QSignalBlocker quiet(box_);
        box_->setChecked(library.myTagToComments());
    };
    show();
    // The controller decides: the switch shows its answer, the old value after a cancel.
    connect(box_, &QCheckBox::clicked, this, [&library, show](bool on) {
        library.setMyTagToComments(on);
        show();
    });
    connect(&library, &LibraryController::panelStateChanged, this, show);
}

// ---------------------------------------------------------------------------------------------
// The editor

namespace {

// The "no colour" mark: a ring crossed by a bar.
class NoColourMark : public QAbstractButton {
public:
    explicit NoColourMark(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
    }
    void setCurrent(bool on) {
        current_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(current_ ? Theme::text() : Theme::muted(), 1.4));
        const QRectF box(2, 2, 10, 10);
        p.drawEllipse(box);
        p.drawLine(QPointF(3.5, 10.5), QPointF(10.5, 3.5));
    }

private:
    bool current_ = true;
};

std::vector<fs::path> infoDroppedFiles(const QMimeData* mime) {
    std::vector<fs::path> files;
    if (!mime) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files.emplace_back(u.toLocalFile().toStdString());
    return files;
}

}  // namespace

TrackInfoEditor::TrackInfoEditor(AppModel& model, QWidget* parent)
    : LibraryPanelFrame(parent), model_(model), editor_(new TrackInfoEditorModel(model, this)) {
    setFixedWidth(width);
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    auto* inner = new QWidget(scroll_);
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(5);
    scroll_->setWidget(inner);

    empty_ = LibraryPanelText::label(ui("info.selectTrack"), 11, true, inner);
    empty_->setWordWrap(true);
    column->addWidget(empty_);

    content_ = new QWidget(inner);
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(5);
    column->addWidget(content_);
    column->addStretch(1);

    // Artwork, file name and the artwork and reload buttons.
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    artwork_ = new QLabel(content_);
    artwork_->setFixedSize(56, 56);
    artwork_->setAlignment(Qt::AlignCenter);
    artwork_->setToolTip(ui("artwork.drop"));
    top->addWidget(artwork_, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout();
    side->setSpacing(3);
    fileName_ = LibraryPanelText::label({}, 10, true, content_);
    fileName_->setWordWrap(true);
    fileName_->setMaximumHeight(fileName_->fontMetrics().lineSpacing() * 2 + 2);
    side->addWidget(fileName_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    addArtwork_ = new SmallButton(ui("artwork.add.short"), false, content_);
    addArtwork_->setToolTip(ui("artwork.add"));
    deleteArtwork_ = new SmallButton(ui("artwork.delete"), false, content_);
    reload_ = new SmallButton(ui("info.reloadTag"), false, content_);
    reload_->setToolTip(ui("info.reloadTag.help"));
    for (auto* b : {addArtwork_, deleteArtwork_, reload_}) buttons->addWidget(b);
    buttons->addStretch(1);
    side->addLayout(buttons);
    side->addStretch(1);
    top->addLayout(side, 1);
    body->addLayout(top);
    connect(addArtwork_, &QAbstractButton::clicked, this, [this] { editor_->chooseArtwork(); });
    connect(deleteArtwork_, &QAbstractButton::clicked, this, [this] { editor_->deleteArtwork(); });
    connect(reload_, &QAbstractButton::clicked, this, [this] { editor_->reloadTag(); });

    // The edit group: the nine texts, rating and colour; disabled as a whole under the lock.
    editGroup_ = new QWidget(content_);
    auto* edits = new QVBoxLayout(editGroup_);
    edits->setContentsMargins(0, 0, 0, 0);
    edits->setSpacing(5);
    auto row = [&](const char* key) {
        auto* r = new QHBoxLayout();
        r->setSpacing(4);
        QLabel* l = LibraryPanelText::label(ui(key), 10, true, editGroup_);
        l->setFixedWidth(64);
        r->addWidget(l);
        edits->addLayout(r);
        return r;
    };
    for (int i = 0; i < TrackInfoEditorModel::fieldCount; ++i) {
        const char* key = TrackInfoEditorModel::labelKeys()[size_t(i)];
        auto* f = new QLineEdit(editGroup_);
        QFont font = f->font();
        font.setPointSizeF(11);
        f->setFont(font);
        f->setObjectName(QStringLiteral("infoField.") + key);
        row(key)->addWidget(f, 1);
        fields_[size_t(i)] = f;
        connect(f, &QLineEdit::textEdited, this, [this, i](const QString& t) { editor_->setField(i, t.toStdString()); });
        connect(f, &QLineEdit::returnPressed, this, [this] { editor_->returnKey(); });
        QPointer<QLineEdit> held(f);  // the registry may outlive the panel
        ProbeRegistry::shared().contentProbe(QStringLiteral("infoField.") + key, f,
                                             [held] { return held ? held->text() : QString(); });
    }
    stars_ = new RatingStars(editGroup_);
    stars_->set = [this](int64_t n) { editor_->setRating(n); };
    auto* ratingRow = row("library.col.rating");
    ratingRow->addWidget(stars_);
    ratingRow->addStretch(1);
    auto* colourRow = row("library.col.color");
    auto* none = new NoColourMark(editGroup_);
    none->setToolTip(ui("color.none"));
    noColour_ = none;
    colourRow->addWidget(noColour_);
    connect(noColour_, &QAbstractButton::clicked, this, [this] { editor_->setColor(std::nullopt); });
    for (size_t i = 0; i < TrackColors::allCases.size(); ++i) {
        const TrackColor c = TrackColors::allCases[i];
        const auto rgb = TrackColors::rgb8(c);
        auto* s = new ColourSwatch(QColor(rgb[0], rgb[1], rgb[2]), editGroup_);
        static const char* names[] = {"pink", "red", "orange", "yellow", "green", "aqua", "blue", "purple"};
        s->setToolTip(ui(std::string("color.") + names[i]));
        swatches_[i] = s;
        colourRow->addWidget(s);
        const int64_t number = int64_t(c);
        connect(s, &QAbstractButton::clicked, this, [this, number] { editor_->setColor(number); });
    }
    colourRow->addStretch(1);
    body->addWidget(editGroup_);

    // The year's refusal and Save.
    auto* bottom = new QHBoxLayout();
    yearProblem_ = LibraryPanelText::label(ui("info.year.invalid"), 10, false, content_);
    QPalette warn = yearProblem_->palette();
    warn.setColor(QPalette::WindowText, Theme::cue());
    yearProblem_->setPalette(warn);
    yearProblem_->setWordWrap(true);
    bottom->addWidget(yearProblem_, 1);
    bottom->addStretch(0);
    save_ = new SmallButton(ui("info.save"), false, content_);
    bottom->addWidget(save_);
    body->addLayout(bottom);
    connect(save_, &QAbstractButton::clicked, this, [this] { editor_->save(); });

    ProbeRegistry::shared().contentProbe(QStringLiteral("infoReload"), reload_, [] { return QString(); });
    QPointer<TrackInfoEditorModel> heldEditor(editor_);
    ProbeRegistry::shared().contentProbe(QStringLiteral("infoSave"), save_, [heldEditor] {
        return heldEditor && heldEditor->saveEnabled() ? QString() : QStringLiteral("disabled");
    });

    LibraryController& library = model_.library();
    connect(&library, &LibraryController::storeChanged, editor_, &TrackInfoEditorModel::sync);
    connect(&library, &LibraryController::panelStateChanged, editor_, &TrackInfoEditorModel::sync);
    connect(&model_, &AppModel::tracksChanged, editor_, &TrackInfoEditorModel::sync);
    connect(editor_, &TrackInfoEditorModel::changed, this, &TrackInfoEditor::refresh);
    editor_->sync();
}

void TrackInfoEditor::hideEvent(QHideEvent* e) {
    LibraryPanelFrame::hideEvent(e);
    // Turned off (not merely covered): the draft goes with the panel.
    if (!model_.library().panelShown(LibraryController::Panel::info)) editor_->forget();
}

void TrackInfoEditor::showEvent(QShowEvent* e) {
    LibraryPanelFrame::showEvent(e);
    editor_->sync();
}

void TrackInfoEditor::refresh() {
    const auto url = editor_->shownURL();
    const auto track = editor_->shownTrack();
    const bool shown = url && track;
    empty_->setVisible(!shown);
    content_->setVisible(shown);
    if (!shown) return;
    const bool locked = editor_->locked();
    fileName_->setText(QString::fromStdString(url->filename().string()));
    addArtwork_->setEnabled(!locked);
    deleteArtwork_->setVisible(editor_->hasArtwork());
    deleteArtwork_->setEnabled(!locked);
    editGroup_->setEnabled(!locked);
    for (int i = 0; i < TrackInfoEditorModel::fieldCount; ++i) {
        const QString text = QString::fromStdString(TrackInfoEditorModel::field(editor_->draft(), i));
        if (fields_[size_t(i)]->text() != text) fields_[size_t(i)]->setText(text);
    }
    stars_->setValue(editor_->rating());
    const auto colour = editor_->color();
    static_cast<NoColourMark*>(noColour_)->setCurrent(!colour);
    for (size_t i = 0; i < swatches_.size(); ++i) swatches_[i]->setMarked(colour && *colour == int64_t(i) + 1);
    yearProblem_->setVisible(editor_->yearProblem());
    save_->setEnabled(editor_->saveEnabled());

    QPixmap picture;
    if (auto bytes = model_.library().artworkImage(*url))
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), uint(bytes->size()));
    if (!picture.isNull()) {
        // Filling the square, cropped rather than letterboxed.
        const QPixmap scaled = picture.scaled(56, 56, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        artwork_->setPixmap(scaled.copy((scaled.width() - 56) / 2, (scaled.height() - 56) / 2, 56, 56));
        artwork_->setStyleSheet({});
    } else {
        artwork_->setPixmap({});
        artwork_->setText(QStringLiteral("\u266A"));
        artwork_->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:4px;font-size:22px;")
                                    .arg(Theme::panelHigh().name(), Theme::muted().name()));
    }
}

void TrackInfoEditor::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && editor_->shownTrack() && !editor_->locked()) e->acceptProposedAction();
}

void TrackInfoEditor::dropEvent(QDropEvent* e) {
    if (editor_->dropArtwork(infoDroppedFiles(e->mimeData()))) e->acceptProposedAction();
    else e->ignore();
}

}  // namespace sorvane
