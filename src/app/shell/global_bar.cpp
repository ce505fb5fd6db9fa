#include "app/shell/global_bar.h"

#include <QActionGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "app/preferences/preferences_window.h"
#include "app/shell/battery.h"
#include "app/shell/global_toggles.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/app_model.h"
#include "model/app/ui_text.h"
#include "model/library/device_export_pending.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

QIcon glyphIcon(Glyph g, const QColor& c) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintGlyph(p, QRectF(2, 2, 28, 28), g, c);
    return QIcon(pm);
}
}  // namespace

void fillLayoutMenu(QMenu& menu, LayoutState& layout) {
    menu.clear();
    for (auto* old : menu.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) delete old;
    auto* group = new QActionGroup(&menu);
    for (DeckLayout l : kDeckLayouts) {
        QAction* a = menu.addAction(ui(displayNameKey(l)));
        a->setCheckable(true);
        a->setChecked(layout.layout() == l);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, &menu, [&layout, l] { layout.setLayout(l); });
    }
    menu.addSeparator();
    QAction* pads = menu.addAction(ui("layout.padsPlatter"));
    pads->setCheckable(true);
    pads->setChecked(layout.padsShown());
    pads->setEnabled(isHorizontal(layout.layout()));
    QObject::connect(pads, &QAction::toggled, &menu, [&layout](bool on) { layout.setPadsShown(on); });
}

void fillOutputMenu(QMenu& menu, AppModel& model) {
    menu.clear();
    menu.addSection(ui("status.audio.choose"));
    if (model.audioDevices().empty()) {
        menu.addAction(ui("status.audio.noDevices"))->setEnabled(false);
        return;
    }
    const auto& current = model.currentOutput();
    for (const AudioDeviceInfo& d : model.audioDevices()) {
        QAction* a = menu.addAction(QString::fromStdString(d.name));
        a->setCheckable(true);
        a->setChecked(model.audioRunning() && current && current->id == d.id);
        QObject::connect(a, &QAction::triggered, &menu, [&model, d] { model.selectOutput(d); });
    }
}

// ---- LayoutMenuButton ----

LayoutMenuButton::LayoutMenuButton(LayoutState& layout, QWidget* parent) : QToolButton(parent), layout_(layout) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setFont(Theme::font(10, QFont::Bold));
    setIconSize(QSize(14, 14));
    setToolTip(ui("layout.help"));
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    menu_ = new QMenu(this);
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] { fillLayoutMenu(*menu_, layout_); });
    fillLayoutMenu(*menu_, layout_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void LayoutMenuButton::refresh() {
    const DeckLayout l = layout_.layout();
    const Glyph g = l == DeckLayout::browse ? Glyph::layoutList
                    : isHorizontal(l)         ? Glyph::layoutRows
                                              : Glyph::layoutColumns;
    const QString text = l == DeckLayout::browse
                             ? ui("layout.short.browse")
                             : QString::fromStdString(L("layout.short.decks", {int64_t(layout_.shownDecks().size())}));
    if (this->text() != text) setText(text);
    // A new icon repaints the button and the bar behind it: only when the glyph changes.
    if (glyph_ != g) {
        glyph_ = g;
        setIcon(glyphIcon(g, Theme::text()));
    }
    setAccessibleName(ui(displayNameKey(l)));
}

// ---- StatusChips ----

StatusChips::StatusChips(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const Glyph icons[3] = {Glyph::dial, Glyph::speaker, Glyph::metronome};
    for (int i = 0; i < 3; ++i) {
        chips_[size_t(i)] = new StatusChip(icons[i], this);
        row->addWidget(chips_[size_t(i)]);
    }
    row->addStretch(1);
    // They give up width before anything else in the bar.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusChips::refresh(AppModel& model) {
    chips_[0]->set(model.controllerStatus(), std::nullopt, model.controllerConnected());
    chips_[1]->set(model.audioStatus(), std::nullopt, model.audioRunning());
    // The grid chip shows only with something to report; its help is always the detail.
    chips_[2]->setVisible(!model.gridStatus().isEmpty());
    chips_[2]->set(model.gridStatus(), model.gridStatusDetail(), false);
    updateGeometry();
    fit();
}

int StatusChips::width(bool compact) const {
    int w = 0, n = 0;
    for (StatusChip* c : chips_) {
        if (c->isHidden()) continue;
        w += c->widthFor(compact);
        ++n;
    }
    return w + std::max(0, n - 1) * 10;
}

bool StatusChips::compact() const { return chips_[0]->compact(); }
QSize StatusChips::sizeHint() const { return {width(false), 16}; }
QSize StatusChips::minimumSizeHint() const { return {width(true), 16}; }

void StatusChips::resizeEvent(QResizeEvent*) { fit(); }

void StatusChips::fit() {
    const bool compact = QWidget::width() < width(false);
    for (StatusChip* c : chips_) c->setCompact(compact);
}

// ---- GlobalBar ----

GlobalBar::GlobalBar(AppModel& model, BatteryMonitor& battery, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("globalBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);

    auto* title = makeLabel(ui("app.title"), 15, QFont::Black, Theme::text(), this);
    row->addWidget(title);
    row->addSpacing(4);
    modeMenu_ = new AppModeMenu(model, model.modeState(), this);
    row->addWidget(modeMenu_);
    layoutButton_ = new LayoutMenuButton(model.layout(), this);
    row->addWidget(layoutButton_);

    fx_ = new TintButton(ui("fx.button"), Theme::loop(), this);
    fx_->setPointSize(10);
    fx_->setMinimumBox(QSize(28, 20));
    fx_->setToolTip(ui("fx.button.help"));
    connect(fx_, &QAbstractButton::clicked, this, [this] { model_.setFxPanelShown(!model_.fxPanelShown()); });
    row->addWidget(fx_);
    vovi7_ = new Vovi7GlobalButtons(model.vovi7(), this);
    row->addWidget(vovi7_);
    mic_ = new MicGlobalButton(model.missing(), this);
    row->addWidget(mic_);
    slideFx_ = new SlideFxGlobalButton(model, this);
    row->addWidget(slideFx_);
    sampler_ = new Wave4GlobalButton(model, this);
    row->addWidget(sampler_);
    mpl_ = new MixPointLinkGlobalButton(model.mixPointLink(), model.layout(), this);
    row->addWidget(mpl_);
    groove_ = new GrooveGlobalButton(model.groove(), this);
    row->addWidget(groove_);

    auto* divider = new QFrame(this);
    divider->setFixedSize(1, 14);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, Theme::faint());
    divider->setPalette(dp);
    row->addWidget(divider);

    chips_ = new StatusChips(this);
    row->addWidget(chips_, 1);
    // No sound is said in words at every width, and the audio chip is where a device is chosen.
    StatusChip* audio = chips_->chip(1);
    audio->setWordsWhenDown(true);
    audio->setCursor(Qt::PointingHandCursor);
    audio->installEventFilter(this);
    outputMenu_ = new QMenu(this);
    connect(outputMenu_, &QMenu::aboutToShow, this, [this] { fillOutputMenu(*outputMenu_, model_); });
    row->addSpacing(4);

    auto* settings = new QToolButton(this);
    settings->setAutoRaise(true);
    settings->setIcon(glyphIcon(Glyph::gear, Theme::muted()));
    settings->setIconSize(QSize(15, 15));
    settings->setAccessibleName(ui("pref.open"));
    settings->setToolTip(ui("pref.open"));
    connect(settings, &QToolButton::clicked, this, [] { WindowRequests::open(kSettingsWindowId); });
    row->addWidget(settings);

    row->addWidget(makeLabel(ui("global.masterOut"), 10, QFont::Bold, Theme::muted(), this));
    masterKnob_ = new LevelKnob(18, Theme::loop(), 1.0f, this);
    masterKnob_->setToolTip(ui("global.masterLevel.help"));
    masterKnob_->changed = [this](float v) { model_.setMasterLevel(v); };
    row->addWidget(masterKnob_);
    pcMaster_ = new PcMasterOutToggle(model.missing(), this);
    row->addWidget(pcMaster_);
    monoSplit_ = new MonoSplitToggle(model, this);
    row->addWidget(monoSplit_);
    meter_ = new MasterMeter(this);
    row->addWidget(meter_);
    row->addSpacing(4);
    row->addWidget(new BatteryIndicator(battery, this));
    clock_ = new WallClock(this);
    row->addWidget(clock_);

    ProbeRegistry::shared().layoutProbe(QStringLiteral("global"), this);
    ProbeRegistry::shared().contentProbe(QStringLiteral("showFx"), fx_, [] { return QString(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("masterMeter"), meter_, [] { return QString(); });
    ProbeRegistry::shared().contentProbe(QStringLiteral("clock"), clock_, [this] { return clock_->text(); });
    refresh();
}

bool GlobalBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chips_->chip(1) && event->type() == QEvent::MouseButtonRelease) {
        const auto* chip = chips_->chip(1);
        outputMenu_->popup(chip->mapToGlobal(QPoint(0, chip->height())));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GlobalBar::refresh() {
    modeMenu_->refresh();
    layoutButton_->refresh();
    fx_->setOn(model_.fxPanelShown());
    vovi7_->refresh();
    mic_->refresh();
    slideFx_->refresh();
    sampler_->refresh();
    mpl_->refresh();
    groove_->refresh();
    pcMaster_->refresh();
    monoSplit_->refresh();
    chips_->refresh(model_);
    masterKnob_->setValue(model_.masterLevel());
    meter_->setLevel(model_.feed().masterPeak());
}

// ---- NoticeStrip ----

NoticeStrip::NoticeStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    icon_ = new GlyphView(Glyph::warning, 14, Theme::cue(), this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    text_ = makeLabel(QString(), 12, QFont::DemiBold, Theme::cue(), this);
    text_->setWordWrap(true);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Two lines at most; the help holds the whole notice.
    text_->setMaximumHeight(2 * QFontMetrics(text_->font()).lineSpacing());
    row->addWidget(text_, 1, Qt::AlignTop);
    ProbeRegistry::shared().layoutProbe(QStringLiteral("notice"), this);
    refresh();
}

int NoticeStrip::tallest() const { return 4 + 2 * QFontMetrics(text_->font()).lineSpacing() + 4; }

void NoticeStrip::refresh() {
    const auto& notice = model_.notice();
    setVisible(notice.has_value());
    const bool warning = model_.noticeTone() == AppModel::NoticeTone::warning;
    if (warning != warning_) {
        warning_ = warning;
        const QColor ink = warning ? Theme::cue() : Theme::text();
        icon_->setGlyph(warning ? Glyph::warning : Glyph::info);
        icon_->setColour(warning ? Theme::cue() : Theme::muted());
        setTextColour(*text_, ink);
    }
    const QString t = notice.value_or(QString());
    if (text_->text() == t) return;
    text_->setText(t);
    setToolTip(t);
}

}  // namespace sorvane
