#include "app/track_list/track_filter_bar.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/shell/theme.h"
#include "library/browse/library_sort.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/decks/deck_display.h"
#include "model/library/library_controller.h"
#include "model/browser/track_table.h"
#include "platform/strings.h"

namespace sorvane {

namespace {
QString q8(const std::string& s) { return QString::fromStdString(s); }
QString T(std::string_view key) { return q8(L(key)); }

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(16);
    line->setStyleSheet(QStringLiteral("color: #3a3d44;"));
    return line;
}

QToolButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(false);
    b->setAutoRaise(false);
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 6px; border-radius: 4px; background: #2a2d33; }"
                                    "QToolButton[active=\"true\"] { background: #d98a1e; color: #111; }"));
    return b;
}

void setActive(QToolButton* b, bool on) {
    if (b->property("active").toBool() == on) return;
    b->setProperty("active", on);
    b->style()->unpolish(b);
    b->style()->polish(b);
}

// A tempo with at most two fraction digits, without grouping and independent of the locale.
QString bpmText(double bpm) {
    QString s = QString::number(bpm, 'f', 2);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
    return s;
}
}  // namespace

TrackFilterBar::TrackFilterBar(AppModel* model, BrowserPane& pane, QWidget* parent)
    : QWidget(parent), model_(model), pane_(pane) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(10);
    QFont f = Theme::font(11);
    setFont(f);

    // Tempo.
    bpmOn_ = new QCheckBox(T("library.col.bpm"), this);
    bpm_ = new QLineEdit(this);
    bpm_->setFixedWidth(52);
    bpm_->setAlignment(Qt::AlignRight);
    auto* plusMinus = new QLabel(QStringLiteral("\u00B1"), this);
    QPalette muted = plusMinus->palette();
    muted.setColor(QPalette::WindowText, Theme::muted());
    plusMinus->setPalette(muted);
    range_ = new QSpinBox(this);
    range_->setRange(0, 6);
    range_->setSuffix(QStringLiteral(" %"));
    row->addWidget(bpmOn_);
    row->addWidget(bpm_);
    row->addWidget(plusMinus);
    row->addWidget(range_);
    row->addWidget(divider(this));
    connect(bpmOn_, &QCheckBox::toggled, this, [this](bool on) { change([on](TrackFilter& t) { t.bpmOn = on; }); });
    connect(bpm_, &QLineEdit::editingFinished, this, &TrackFilterBar::commitBpm);
    connect(range_, &QSpinBox::valueChanged, this,
            [this](int v) { change([v](TrackFilter& t) { t.bpmRangePercent = std::clamp(v, 0, 6); }); });

    // Key: the chosen keys come from the master deck only.
    keyOn_ = new QCheckBox(T("library.col.key"), this);
    keys_ = new QLabel(this);
    keys_->setMinimumWidth(40);
    QFont bold = Theme::font(10, QFont::Bold);
    keys_->setFont(bold);
    keys_->setPalette(muted);
    row->addWidget(keyOn_);
    row->addWidget(keys_);
    master_ = smallButton(T("filter.masterDeck"), this);
    master_->setToolTip(T("filter.masterDeck.help"));
    row->addWidget(master_);
    row->addWidget(divider(this));
    connect(master_, &QToolButton::clicked, this, &TrackFilterBar::fromMaster);
    connect(keyOn_, &QCheckBox::toggled, this, [this](bool on) { change([on](TrackFilter& t) { t.keyOn = on; }); });

    // Rating.
    ratingOn_ = new QCheckBox(T("library.col.rating"), this);
    row->addWidget(ratingOn_);
    auto* stars = new QHBoxLayout();
    stars->setSpacing(2);
    for (int n = 0; n <= 5; ++n) {
        auto* b = smallButton(QString::number(n), this);
        ratings_.push_back(b);
        stars->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, n] {
            change([n](TrackFilter& t) {
                t.ratingOn = true;
                if (!t.ratings.erase(n)) t.ratings.insert(n);
            });
        });
    }
    row->addLayout(stars);
    row->addWidget(divider(this));
    connect(ratingOn_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](TrackFilter& t) { t.ratingOn = on; }); });

    // Colour.
    colorOn_ = new QCheckBox(T("library.col.color"), this);
    row->addWidget(colorOn_);
    auto* dots = new QHBoxLayout();
    dots->setSpacing(3);
    static const char* names[] = {"pink", "red", "orange", "yellow", "green", "aqua", "blue", "purple"};
    for (int i = 0; i < 8; ++i) {
        const auto c = TrackColors::allCases[size_t(i)];
        const auto rgb = TrackColors::rgb8(c);
        auto* b = new QToolButton(this);
        b->setFixedSize(14, 14);
        b->setToolTip(T(std::string("color.") + names[i]));
        b->setProperty("rgb", QColor(rgb[0], rgb[1], rgb[2]).name());
        colors_.push_back(b);
        dots->addWidget(b);
        const int64_t number = i + 1;
        connect(b, &QToolButton::clicked, this, [this, number] {
            change([number](TrackFilter& t) {
                t.colorOn = true;
                if (!t.colors.erase(number)) t.colors.insert(number);
            });
        });
    }
    row->addLayout(dots);
    row->addWidget(divider(this));
    connect(colorOn_, &QCheckBox::toggled, this, [this](bool on) { change([on](TrackFilter& t) { t.colorOn = on; }); });

    // MyTags.
    myTags_ = new QToolButton(this);
    myTags_->setPopupMode(QToolButton::InstantPopup);
    myTags_->setAutoRaise(true);
    myTags_->setMenu(new QMenu(myTags_));
    connect(myTags_->menu(), &QMenu::aboutToShow, this, &TrackFilterBar::fillMyTagMenu);
    row->addWidget(myTags_);
    row->addStretch(1);

    reset_ = smallButton(T("filter.reset"), this);
    reset_->setToolTip(T("filter.reset.help"));
    row->addWidget(reset_);
    connect(reset_, &QToolButton::clicked, this, [this] { change([](TrackFilter& t) { t = TrackFilter(); }); });

    connect(&pane_, &BrowserPane::queryChanged, this, &TrackFilterBar::refresh);
    refresh();
}

void TrackFilterBar::change(const std::function<void(TrackFilter&)>& edit) {
    if (refreshing_) return;
    BrowserQuery q = pane_.query();
    edit(q.trackFilter);
    pane_.setQuery(q);
}

void TrackFilterBar::fromMaster() {
    if (!model_) return;
    std::vector<const DeckDisplay*> decks;
    for (const auto& d : model_->decks()) decks.push_back(&d);
    BrowserQuery q = pane_.query();
    if (TrackList::fromMaster(decks, q.trackFilter)) pane_.setQuery(q);
}

void TrackFilterBar::commitBpm() {
    bool ok = false;
    const double typed = QLocale::c().toDouble(bpm_->text().trimmed(), &ok);
    const double now = pane_.query().trackFilter.bpm;
    const double bpm = ok ? TrackList::filterBpm(typed, now) : now;
    change([bpm](TrackFilter& t) { t.bpm = bpm; });
    bpm_->setText(bpmText(pane_.query().trackFilter.bpm));  // also when nothing changed
}

void TrackFilterBar::fillMyTagMenu() {
    QMenu* menu = myTags_->menu();
    menu->clear();
    const TrackFilter& filter = pane_.query().trackFilter;
    menu->addSection(T("mytag.match"));
    auto* group = new QActionGroup(menu);
    for (bool all : {true, false}) {
        QAction* a = menu->addAction(T(all ? "mytag.and" : "mytag.or"));
        a->setCheckable(true);
        a->setChecked(filter.myTagsAll == all);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, all] { change([all](TrackFilter& t) { t.myTagsAll = all; }); });
    }
    if (!model_) return;
    for (const auto& category : model_->library().store().myTagCategories) {
        menu->addSection(q8(category.name));
        for (const auto& tag : category.tags) {
            QAction* a = menu->addAction(q8(tag.name));
            a->setCheckable(true);
            a->setChecked(filter.myTags.contains(tag.id));
            const std::string id = tag.id;
            connect(a, &QAction::toggled, this, [this, id](bool on) {
                change([&](TrackFilter& t) {
                    if (on) t.myTags.insert(id);
                    else t.myTags.erase(id);
                });
            });
        }
    }
}

void TrackFilterBar::refresh() {
    refreshing_ = true;
    const TrackFilter& t = pane_.query().trackFilter;
    bpmOn_->setChecked(t.bpmOn);
    if (!bpm_->hasFocus()) bpm_->setText(bpmText(t.bpm));
    bpm_->setEnabled(t.bpmOn);
    range_->setValue(int(std::clamp(std::isfinite(t.bpmRangePercent) ? t.bpmRangePercent : 0.0, 0.0, 6.0)));
    range_->setEnabled(t.bpmOn);
    keyOn_->setChecked(t.keyOn);
    std::vector<std::string> keys(t.keys.begin(), t.keys.end());
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::string& a, const std::string& b) { return LibrarySort::compare(LibrarySort::text(a), LibrarySort::text(b)) < 0; });
    QStringList shown;
    for (const auto& k : keys) shown << q8(k);
    keys_->setText(shown.join(' '));
    ratingOn_->setChecked(t.ratingOn);
    for (size_t n = 0; n < ratings_.size(); ++n) setActive(ratings_[n], t.ratings.contains(int64_t(n)));
    colorOn_->setChecked(t.colorOn);
    for (size_t i = 0; i < colors_.size(); ++i) {
        const bool chosen = t.colors.contains(int64_t(i + 1));
        colors_[i]->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 7px; border: 2px solid %2; }")
                                      .arg(colors_[i]->property("rgb").toString(),
                                           chosen ? QStringLiteral("white") : colors_[i]->property("rgb").toString()));
    }
    myTags_->setText(t.myTags.empty() ? T("mytag.title")
                                      : q8(L(t.myTagsAll ? "mytag.countAnd" : "mytag.countOr",
                                             {int64_t(t.myTags.size())})));
    refreshing_ = false;
}

}  // namespace sorvane
