#include "app/fx_views/merge_fx_views.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/deck_views/deck_readouts.h"
#include "app/fx_views/fx_widgets.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/ui_text.h"
#include "model/features/effects_parity.h"

namespace sorvane {

QString mergeTypeName(const MergeFxPreset& p) {
    return QString::fromLatin1(MergeFx::name(MergeFx::typeFromRaw(p.typeRaw).value_or(MergeFxType::snareRiser))).toUpper();
}

namespace {

QHBoxLayout* mergeRow(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    l->setAlignment(Qt::AlignVCenter);
    return l;
}

// A picker with a title in front, its entries standing for raw values.
QComboBox* mergePicker(QHBoxLayout* row, QWidget* parent, const char* titleKey) {
    auto* title = new QLabel(ui(titleKey), parent);
    title->setFont(Theme::font(11));
    auto* box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setFocusPolicy(Qt::NoFocus);
    row->addWidget(title);
    row->addWidget(box);
    return box;
}

template <class T>
void mergeNames(QComboBox* box, std::span<const T> order) {
    for (T v : order) box->addItem(QString::fromLatin1(MergeFx::name(v)).toUpper(), int(v));
}

void mergeChoose(QComboBox* box, int raw) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findData(raw));
}

void fillMergeSamplerSlots(QComboBox* box, const std::vector<SamplerSlotChoice>& loaded, std::optional<int> current) {
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(ui("fx.mfx.samplerSlot.none"), -1);
    bool found = false;
    for (const auto& c : loaded) {
        box->addItem(ui("fx.mfx.samplerSlot.item", {int64_t(c.slot / 16 + 1), int64_t(c.slot % 16 + 1), c.title}), c.slot);
        found = found || (current && *current == c.slot);
    }
    if (current && !found)
        box->addItem(ui("fx.mfx.samplerSlot.empty", {int64_t(*current / 16 + 1), int64_t(*current % 16 + 1)}), *current);
    box->setCurrentIndex(box->findData(current ? *current : -1));
}

std::optional<int> chosenMergeSlot(QComboBox* box) {
    const int v = box->currentData().toInt();
    return v >= 0 && v < MergeFxPreset::slotCount ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

// ---- Preset editor ----

MergeFxSettingsView::MergeFxSettingsView(EffectsParityModel& parity, QWidget* parent) : QWidget(parent), parity_(parity) {
    setFixedWidth(560);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    auto* title = new QLabel(ui("fx.mfx.settings.title"), this);
    title->setFont(Theme::font(13, QFont::Bold));
    col->addWidget(title);
    for (int slot = 0; slot < 4; ++slot) {
        SlotControls& c = slots_[size_t(slot)];
        auto* block = new QWidget(this);
        auto* b = new QVBoxLayout(block);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(4);
        auto* r1 = new QWidget(block);
        auto* l1 = mergeRow(r1, 6);
        c.title = new QLabel(ui("fx.mfx.slot", {int64_t(slot + 1)}), r1);
        c.title->setFont(Theme::font(11, QFont::Bold));
        l1->addWidget(c.title);
        c.type = mergePicker(l1, r1, "fx.mfx.preset");
        for (int t = 0; t < 8; ++t) c.type->addItem(QString::fromLatin1(MergeFx::name(MergeFxType(t))).toUpper(), t);
        c.reset = new QPushButton(ui("fx.mfx.reset"), r1);
        c.reset->setFocusPolicy(Qt::NoFocus);
        l1->addWidget(c.reset);
        c.lock = new QCheckBox(ui("fx.mfx.lock"), r1);
        c.lock->setFocusPolicy(Qt::NoFocus);
        l1->addWidget(c.lock);
        l1->addStretch(1);
        auto* r2 = new QWidget(block);
        auto* l2 = mergeRow(r2, 6);
        c.build = mergePicker(l2, r2, "fx.mfx.build");
        mergeNames(c.build, MergeFx::buildOrder());
        c.sample = mergePicker(l2, r2, "fx.mfx.buildSample");
        mergeNames(c.sample, MergeFx::sampleOrder());
        c.buildSlot = new QComboBox(r2);
        c.buildSlot->setToolTip(ui("fx.mfx.samplerSlot.help"));
        c.buildSlot->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        l2->addWidget(c.buildSlot);
        l2->addStretch(1);
        auto* r3 = new QWidget(block);
        auto* l3 = mergeRow(r3, 6);
        c.release = mergePicker(l3, r3, "fx.mfx.release");
        mergeNames(c.release, MergeFx::releaseOrder());
        c.drop = mergePicker(l3, r3, "fx.mfx.drop");
        mergeNames(c.drop, MergeFx::dropOrder());
        c.dropSlot = new QComboBox(r3);
        c.dropSlot->setToolTip(ui("fx.mfx.samplerSlot.help"));
        c.dropSlot->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        l3->addWidget(c.dropSlot);
        l3->addStretch(1);
        b->addWidget(r1);
        b->addWidget(r2);
        b->addWidget(r3);
        col->addWidget(block);

        auto shown = [this, slot] { return parity_.mergeSettings().preset(slot); };
        connect(c.type, QOverload<int>::of(&QComboBox::activated), this, [this, slot, box = c.type](int) {
            apply(slot, MergeFxPreset::defaultPreset(MergeFxType(box->currentData().toInt())));
        });
        connect(c.reset, &QPushButton::clicked, this, [this, slot] { parity_.resetPreset(slot); });
        connect(c.lock, &QCheckBox::clicked, this, [this, slot] { parity_.toggleLock(slot); });
        connect(c.build, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.build](int) {
            MergeFxPreset p = shown();
            p.buildRaw = uint8_t(box->currentData().toInt());
            apply(slot, p);
        });
        connect(c.sample, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.sample](int) {
            MergeFxPreset p = shown();
            p.sampleRaw = uint8_t(box->currentData().toInt());
            apply(slot, p);
        });
        connect(c.release, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.release](int) {
            MergeFxPreset p = shown();
            p.releaseRaw = uint8_t(box->currentData().toInt());
            apply(slot, p);
        });
        connect(c.drop, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.drop](int) {
            MergeFxPreset p = shown();
            p.dropRaw = uint8_t(box->currentData().toInt());
            apply(slot, p);
        });
        connect(c.buildSlot, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.buildSlot](int) {
            MergeFxPreset p = shown();
            p.setBuildSlot(chosenMergeSlot(box));
            apply(slot, p);
        });
        connect(c.dropSlot, QOverload<int>::of(&QComboBox::activated), this, [this, slot, shown, box = c.dropSlot](int) {
            MergeFxPreset p = shown();
            p.setDropSlot(chosenMergeSlot(box));
            apply(slot, p);
        });
    }
    auto* note = new QLabel(ui("fx.mfx.settings.note"), this);
    note->setWordWrap(true);
    note->setFont(Theme::font(10));
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    note->setPalette(pal);
    col->addWidget(note);
    connect(&parity_, &EffectsParityModel::changed, this, [this] { refresh(); });
    refresh();
}

void MergeFxSettingsView::apply(int slot, MergeFxPreset p) {
    parity_.setPreset(slot, p);
    // The pickers show the engine's preset again until the engine has taken the new one.
    refresh();
}

void MergeFxSettingsView::refresh() {
    const auto loaded = parity_.loadedSamplerSlots();
    for (int slot = 0; slot < 4; ++slot) {
        SlotControls& c = slots_[size_t(slot)];
        const MergeFxPreset& p = parity_.mergeSettings().preset(slot);
        const bool locked = parity_.mergeLocked().count(slot) != 0;
        mergeChoose(c.type, int(p.type()));
        mergeChoose(c.build, int(p.build()));
        mergeChoose(c.sample, int(p.sample()));
        mergeChoose(c.release, int(p.release()));
        mergeChoose(c.drop, int(p.drop()));
        {
            const QSignalBlocker block(c.lock);
            c.lock->setChecked(locked);
        }
        const bool buildSlot = MergeFx::usesSamplerSlot(p.sample());
        const bool dropSlot = MergeFx::usesSamplerSlot(p.drop());
        c.buildSlot->setVisible(buildSlot);
        c.dropSlot->setVisible(dropSlot);
        if (buildSlot) fillMergeSamplerSlots(c.buildSlot, loaded, p.buildSlot());
        if (dropSlot) fillMergeSamplerSlots(c.dropSlot, loaded, p.dropSlot());
        for (QWidget* w : {static_cast<QWidget*>(c.type), static_cast<QWidget*>(c.reset), static_cast<QWidget*>(c.build),
                           static_cast<QWidget*>(c.sample), static_cast<QWidget*>(c.buildSlot), static_cast<QWidget*>(c.release),
                           static_cast<QWidget*>(c.drop), static_cast<QWidget*>(c.dropSlot)})
            w->setEnabled(!locked);
    }
}

// ---- The row ----

MergeFxRows::MergeFxRows(EffectsParityModel& parity, QWidget* parent) : QWidget(parent), parity_(parity) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(fxDivider(false, 0, this));
    auto* rowBox = new QWidget(this);
    auto* l = mergeRow(rowBox, 8);
    col->addWidget(rowBox);
    ProbeRegistry::shared().contentProbe(QStringLiteral("mfx"), rowBox, [] { return QString(); });
    l->addWidget(fxCaption(ui("fx.mfx"), 11, Theme::muted(), rowBox));
    for (int n = 1; n <= 2; ++n) {
        if (n == 2) l->addWidget(fxDivider(true, 16, rowBox));
        Unit& u = units_[size_t(n - 1)];
        auto* box = new QWidget(rowBox);
        auto* b = mergeRow(box, 4);
        b->addWidget(fxCaption(QStringLiteral("MFX") + QString::number(n), 10, Theme::muted(), box));
        auto* decks = new QWidget(box);
        auto* d = mergeRow(decks, 2);
        decks->setToolTip(ui("fx.mfx.deck.help"));
        for (int i = 0; i < 2; ++i) {
            const int deck = n + 2 * i;
            auto* button = new SmallButton(QString::number(deck), true, decks);
            button->action = [this, n, deck] { parity_.mergeDeck(n, deck); };
            d->addWidget(button);
            u.decks[size_t(i)] = button;
            ProbeRegistry::shared().contentProbe(QStringLiteral("mfx%1d%2").arg(n).arg(deck), button, [] { return QString(); });
        }
        b->addWidget(decks);
        u.menu = new FxMenuButton(box);
        u.menu->setFrameWidth(84);
        u.menu->setToolTip(ui("fx.mfx.select.help"));
        u.menu->fill = [this, n](QMenu& m) {
            for (int slot = 0; slot < 4; ++slot) {
                QAction* a = m.addAction(ui("fx.mfx.slot", {int64_t(slot + 1)}) + QStringLiteral("  ") +
                                         mergeTypeName(parity_.mergeSettings().preset(slot)));
                a->setCheckable(true);
                a->setChecked(parity_.merge()[size_t(n - 1)].slot == slot);
                QObject::connect(a, &QAction::triggered, &m, [this, n, slot] { parity_.mergeSelect(n, slot); });
            }
        };
        b->addWidget(u.menu);
        QPointer<FxMenuButton> menu(u.menu);
        ProbeRegistry::shared().contentProbe(QStringLiteral("mfx") + QString::number(n), u.menu,
                                             [menu] { return menu ? menu->text() : QString(); });
        u.on = new DeckToggle(ui("fx.on"), Theme::loop(), [this, n] { parity_.mergeToggle(n); }, box);
        u.on->setToolTip(ui("fx.mfx.on.help"));
        b->addWidget(u.on);
        Knob::Options o;
        o.tint = Theme::loop();
        o.size = 18;
        u.knob = new Knob(o, box);
        u.knob->setToolTip(ui("fx.mfx.knob.help"));
        u.knob->onChange = [this, n](float v) { parity_.mergeKnob(n, v); };
        b->addWidget(u.knob);
        l->addWidget(box);
    }
    l->addStretch(1);
    Knob::Options o;
    o.tint = Theme::loop();
    o.size = 18;
    volume_ = new Knob(o, rowBox);
    volume_->setToolTip(ui("fx.mfx.volume.help"));
    volume_->onChange = [this](float v) { parity_.setMergeVolume(v); };
    l->addWidget(volume_);
    l->addWidget(fxCaption(ui("fx.mfx.volume"), 9, Theme::muted(), rowBox));
    settings_ = new SmallButton(ui("fx.mfx.settings"), true, rowBox);
    settings_->setToolTip(ui("fx.mfx.settings.help"));
    settings_->action = [this] { toggleSettings(); };
    l->addWidget(settings_);
    refresh();
}

MergeFxRows::~MergeFxRows() {
    if (popover_) {
        popover_->onClosed = nullptr;
        popover_->close();
    }
}

SmallButton* MergeFxRows::deckButton(int unit, int deck) const {
    const Unit& u = units_[size_t(unit == 2 ? 1 : 0)];
    for (auto* b : u.decks)
        if (b->text() == QString::number(deck)) return b;
    return nullptr;
}

MergeFxSettingsView* MergeFxRows::settingsView() const {
    return popover_ ? static_cast<MergeFxSettingsView*>(popover_->content()) : nullptr;
}

void MergeFxRows::toggleSettings() {
    if (popover_) {
        popover_->close();
        return;
    }
    popover_ = new FxPopover(settings_, new MergeFxSettingsView(parity_));
    popover_->onClosed = [this] { popover_ = nullptr; };
    popover_->present();
}

void MergeFxRows::refresh() {
    setVisible(parity_.mergeEnabled());
    for (int n = 1; n <= 2; ++n) {
        Unit& u = units_[size_t(n - 1)];
        const MergeFxState& s = parity_.merge()[size_t(n - 1)];
        for (size_t i = 0; i < 2; ++i) u.decks[i]->setActive(s.deck == n + 2 * int(i));
        u.menu->setLabel(mergeTypeName(parity_.mergeSettings().preset(s.slot)));
        u.on->setOn(s.phase != MergeFxState::Phase::idle);
        u.knob->setEnabledKnob(s.phase == MergeFxState::Phase::build);
        if (!u.knob->dragStart()) u.knob->setValue(s.knob);
    }
    if (!volume_->dragStart()) volume_->setValue(parity_.mergeSettings().sampleVolume);
}

// ---- Preferences ----

MergeFxPreferencesSection::MergeFxPreferencesSection(EffectsParityModel& parity, QWidget* parent)
    : QWidget(parent), parity_(parity) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(ui("pref.mfx"), this);
    auto* col = new QVBoxLayout(group);
    enable_ = new QCheckBox(ui("pref.mfx.enable"), group);
    stopAfter_ = new QCheckBox(ui("pref.mfx.stopAfter"), group);
    auto* help = new QLabel(ui("pref.mfx.help"), group);
    help->setWordWrap(true);
    help->setFont(Theme::font(10));
    QPalette pal = help->palette();
    pal.setColor(QPalette::WindowText, Theme::muted());
    help->setPalette(pal);
    col->addWidget(enable_);
    col->addWidget(stopAfter_);
    col->addWidget(help);
    outer->addWidget(group);
    connect(enable_, &QCheckBox::clicked, this, [this](bool on) { parity_.setMergeEnabled(on); });
    connect(stopAfter_, &QCheckBox::clicked, this, [this](bool on) { parity_.setMergeStopAfter(on); });
    connect(&parity_, &EffectsParityModel::changed, this, [this] { refresh(); });
    refresh();
}

void MergeFxPreferencesSection::refresh() {
    const QSignalBlocker a(enable_), b(stopAfter_);
    enable_->setChecked(parity_.mergeEnabled());
    stopAfter_->setChecked(parity_.mergeStopAfter());
    stopAfter_->setEnabled(parity_.mergeEnabled());
}

}  // namespace sorvane
