#include "app/preferences/preferences_window.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/preferences/preference_form.h"
#include "app/preferences/preference_sections.h"
#include "app/shell/glyphs.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/preference_search.h"
#include "model/app/preferences16.h"
#include "model/app/ui_text.h"
#include "model/library/library_controller.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {
constexpr const char* kCategoryKey = "preferencesCategory";

// The bundled glyph shown on a category's tab, where one fits.
std::optional<Glyph> tabGlyph(PreferenceCategory c) {
    switch (c) {
    case PreferenceCategory::view: return Glyph::layoutColumns;
    case PreferenceCategory::audio: return Glyph::speaker;
    case PreferenceCategory::analysis: return Glyph::metronome;
    case PreferenceCategory::controller: return Glyph::dial;
    case PreferenceCategory::dvs: return Glyph::play;
    case PreferenceCategory::advanced: return Glyph::gear;
    case PreferenceCategory::extensions: return Glyph::info;
    case PreferenceCategory::djSystem: return Glyph::musicNote;
    default: return std::nullopt;
    }
}

QIcon iconOf(Glyph g) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, QRectF(4, 4, 24, 24), g, Theme::text());
    return QIcon(pm);
}
}  // namespace

PreferencesWindow::PreferencesWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(ui("pref.window"));
    setFixedSize(800, 500);
    Theme::apply(*this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(6);

    // The search field at the top right: a magnifier, the text and, while there is text, a clear button.
    auto* searchRow = new QWidget(this);
    auto* sr = new QHBoxLayout(searchRow);
    sr->setContentsMargins(16, 0, 16, 0);
    sr->addStretch(1);
    auto* field = new QWidget(searchRow);
    field->setObjectName("prefSearchField");
    field->setStyleSheet(QStringLiteral("#prefSearchField { background: %1; border: 1px solid %2; border-radius: 6px; }")
                             .arg(Theme::panelHigh().name(), Theme::line().name()));
    auto* fr = new QHBoxLayout(field);
    fr->setContentsMargins(8, 4, 8, 4);
    fr->setSpacing(4);
    auto* magnifier = new QLabel(QStringLiteral("\u2315"), field);
    QPalette mp = magnifier->palette();
    mp.setColor(QPalette::WindowText, Theme::muted());
    magnifier->setPalette(mp);
    fr->addWidget(magnifier);
    search_ = new QLineEdit(field);
    search_->setFrame(false);
    search_->setFixedWidth(180);
    search_->setPlaceholderText(ui("pref.search.placeholder"));
    search_->setStyleSheet(QStringLiteral("background: transparent;"));
    fr->addWidget(search_);
    clear_ = new QToolButton(field);
    clear_->setAutoRaise(true);
    clear_->setIcon(iconOf(Glyph::xmark));
    clear_->setToolTip(ui("pref.search.clear"));
    clear_->setVisible(false);
    fr->addWidget(clear_);
    sr->addWidget(field);
    v->addWidget(searchRow);

    stack_ = new QStackedWidget(this);
    tabs_ = new QTabWidget(stack_);
    tabs_->setDocumentMode(true);
    tabs_->setUsesScrollButtons(false);
    tabs_->setIconSize(QSize(14, 14));
    tabs_->tabBar()->setExpanding(false);
    results_ = new QScrollArea(stack_);
    results_->setWidgetResizable(true);
    results_->setFrameShape(QFrame::NoFrame);
    stack_->addWidget(tabs_);
    stack_->addWidget(results_);
    v->addWidget(stack_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(clear_, &QToolButton::clicked, this, [this] { search_->clear(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (building_ || i < 0 || i >= int(tabKeys_.size())) return;
        model_.defaults().set(kCategoryKey, tabKeys_[size_t(i)]);
    });
    // A change of mode offers other categories and finds other sections.
    connect(&model_.modeState(), &AppModeState::modeChanged, this, [this] {
        rebuildTabs();
        keepSelectionShown();
        if (showsResults()) rebuildResults();
    });
    // The sections show what their owners hold now: after each change they report, and every
    // second while the window is open (a controller may change a setting behind them).
    connect(&model_, &AppModel::changed, this, [this] {
        if (isVisible()) refreshForms();
    });
    connect(&model_.prefs16(), &Preferences16::settingsChanged, this, [this] {
        if (isVisible()) refreshForms();
    });
    live_ = new QTimer(this);
    live_->setInterval(1000);
    connect(live_, &QTimer::timeout, this, [this] {
        if (isVisible()) refreshForms();
    });
    rebuildTabs();
    keepSelectionShown();
}

void PreferencesWindow::open() {
    if (shownMode_ != model_.modeState().mode()) rebuildTabs();
    keepSelectionShown();
    refreshForms();
    live_->start();
    show();
    raise();
    activateWindow();
}

std::string PreferencesWindow::selectedKey() const {
    return model_.defaults().stringValue(kCategoryKey).value_or("pref.cat.audio");
}

std::vector<std::string> PreferencesWindow::tabKeys() const { return tabKeys_; }

void PreferencesWindow::selectKey(const std::string& key) {
    const auto it = std::find(tabKeys_.begin(), tabKeys_.end(), key);
    if (it != tabKeys_.end()) tabs_->setCurrentIndex(int(it - tabKeys_.begin()));
}

void PreferencesWindow::rebuildTabs() {
    building_ = true;
    shownMode_ = model_.modeState().mode();
    while (tabs_->count() > 0) {
        QWidget* w = tabs_->widget(0);
        tabs_->removeTab(0);
        w->deleteLater();
    }
    tabForms_.clear();
    tabKeys_.clear();
    for (PreferenceCategory c : PreferenceCategories::shown(shownMode_)) {
        const std::string key = PreferenceCategories::key(c);
        QWidget* page = PreferencePages::page(key, model_, tabForms_, tabs_);
        for (auto& f : tabForms_)
            if (f && !f->written) f->written = [this] { refreshForms(); };
        const auto glyph = tabGlyph(c);
        if (glyph) tabs_->addTab(page, iconOf(*glyph), ui(key));
        else tabs_->addTab(page, ui(key));
        tabKeys_.push_back(key);
    }
    building_ = false;
}

void PreferencesWindow::keepSelectionShown() {
    const std::string selected = selectedKey();
    auto it = std::find(tabKeys_.begin(), tabKeys_.end(), selected);
    if (it == tabKeys_.end()) {
        if (tabKeys_.empty()) return;
        // A stored key the mode does not offer (or no category at all) gives way to the first shown.
        model_.defaults().set(kCategoryKey, tabKeys_.front());
        it = tabKeys_.begin();
    }
    building_ = true;
    tabs_->setCurrentIndex(int(it - tabKeys_.begin()));
    building_ = false;
}

void PreferencesWindow::setSearchText(const QString& text) { search_->setText(text); }
QString PreferencesWindow::searchText() const { return search_->text(); }
bool PreferencesWindow::showsResults() const { return stack_->currentWidget() == results_; }

bool PreferencesWindow::showsNoneRow() const {
    return showsResults() && results_->widget() && results_->widget()->findChild<QLabel*>("prefSearchNone");
}

void PreferencesWindow::searchChanged() {
    const bool searching = PreferenceSearch::isSearching(search_->text().toStdString());
    clear_->setVisible(searching);
    if (!searching) {
        stack_->setCurrentWidget(tabs_);
        resultForms_.clear();
        resultIds_.clear();
        if (QWidget* old = results_->takeWidget()) old->deleteLater();
        keepSelectionShown();
        return;
    }
    rebuildResults();
    stack_->setCurrentWidget(results_);
}

void PreferencesWindow::rebuildResults() {
    if (QWidget* old = results_->takeWidget()) old->deleteLater();
    resultForms_.clear();
    resultIds_.clear();
    const auto hits = PreferenceSearch::results(PreferenceSearch::entries(), search_->text().toStdString(),
                                                model_.modeState().mode(), [](const std::string& key) {
                                                    // The text the user sees, and the key's own last
                                                    // word, so a word taken from a key finds it too.
                                                    return ui(key).toStdString() + " " + key.substr(key.rfind('.') + 1);
                                                });
    auto* holder = new QWidget();
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 16);
    v->setSpacing(0);
    if (hits.empty()) {
        auto* none = new QLabel(ui("pref.search.none"), holder);
        none->setObjectName("prefSearchNone");
        none->setContentsMargins(16, 16, 16, 0);
        QPalette p = none->palette();
        p.setColor(QPalette::WindowText, Theme::muted());
        none->setPalette(p);
        v->addWidget(none);
    }
    for (const auto& hit : hits) {
        resultIds_.push_back(hit.id);
        if (const auto* build = PreferenceSections::forEntry(hit.id)) {
            // The section itself, live: a change here is the change on its page.
            auto* form = new PrefForm(holder);
            form->body()->setContentsMargins(16, 8, 16, 0);
            (*build)(*form, model_);
            form->written = [this] { refreshForms(); };
            form->refresh();
            resultForms_.push_back(form);
            v->addWidget(form);
            continue;
        }
        // A whole category: its page under the category's name.
        auto* box = new QGroupBox(ui(PreferenceCategories::key(hit.category)), holder);
        box->setFont(Theme::font(13, QFont::DemiBold));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 8, 4, 4);
        const size_t before = resultForms_.size();
        QWidget* page = PreferencePages::page(PreferenceCategories::key(hit.category), model_, resultForms_, box);
        for (size_t i = before; i < resultForms_.size(); ++i)
            if (resultForms_[i]) resultForms_[i]->written = [this] { refreshForms(); };
        page->setFixedHeight(380);
        inner->addWidget(page);
        auto* wrap = new QWidget(holder);
        auto* wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(16, 8, 16, 0);
        wl->addWidget(box);
        v->addWidget(wrap);
    }
    v->addStretch(1);
    results_->setWidget(holder);
}

TooltipGate::TooltipGate(Preferences16& prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

bool TooltipGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !prefs_.tooltips()) return true;
    return QObject::eventFilter(watched, event);
}

void PreferencesWindow::refreshForms() {
    for (auto* list : {&tabForms_, &resultForms_})
        for (auto& f : *list)
            if (f) f->refresh();
}

}  // namespace sorvane
