#include "app/preferences/preference_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace {
constexpr int kLabelWidth = 210;

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(Theme::font(11));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Theme::muted());
    l->setPalette(p);
    return l;
}

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
}  // namespace

PrefForm::PrefForm(QWidget* parent) : QWidget(parent) {
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(16, 16, 16, 16);
    body_->setSpacing(12);
    current_ = body_;
}

QGroupBox* PrefForm::section(const QString& title) {
    auto* box = new QGroupBox(title, this);
    box->setFont(Theme::font(13, QFont::DemiBold));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 8, 12, 10);
    inner->setSpacing(6);
    body_->addWidget(box);
    current_ = inner;
    return box;
}

QGroupBox* PrefForm::sectionKey(const std::string& titleKey) { return section(ui(titleKey)); }

void PrefForm::add(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(current_->parentWidget()); box && w->parentWidget() != box)
        w->setParent(box);
    w->setFont(Theme::font(12));
    current_->addWidget(w);
}

QWidget* PrefForm::row(const QString& label, QWidget* control) {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* l = new QLabel(label, w);
    l->setFixedWidth(kLabelWidth);
    l->setWordWrap(true);
    h->addWidget(l);
    control->setParent(w);
    h->addWidget(control, 1);
    add(w);
    return w;
}

void PrefForm::wrote() {
    if (written) written();
    else refresh();
}

QWidget* PrefForm::toggle(const QString& label, Flag get, std::function<void(bool)> set, const QString& probe) {
    auto* box = new QCheckBox(label, this);
    add(box);
    connect(box, &QCheckBox::toggled, box, [this, set](bool on) {
        if (refreshing_) return;
        set(on);
        wrote();
    });
    refreshers_.push_back([box, get] {
        QSignalBlocker b(box);
        box->setChecked(get());
    });
    if (!probe.isEmpty()) ProbeRegistry::shared().contentProbe(probe, box, [get] { return onOff(get()); });
    return box;
}

QWidget* PrefForm::radio(const QString& label, Choices choices, Get get, Set set, const QString& probe,
                         std::function<QString(int)> probeText, bool vertical) {
    auto* holder = new QWidget(this);
    QBoxLayout* lay = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(holder))
                               : static_cast<QBoxLayout*>(new QHBoxLayout(holder));
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(vertical ? 2 : 14);
    auto* group = new QButtonGroup(holder);
    group->setExclusive(false);  // no button is checked while the value is none of them
    for (const auto& c : choices) {
        auto* b = new QRadioButton(c.label, holder);
        group->addButton(b, c.value);
        lay->addWidget(b);
    }
    lay->addStretch(1);
    QWidget* r = label.isEmpty() ? (add(holder), holder) : row(label, holder);
    connect(group, &QButtonGroup::idClicked, holder, [this, set, group, get](int id) {
        if (refreshing_) return;
        if (id != get()) set(id);
        for (auto* b : group->buttons()) {
            QSignalBlocker block(b);
            b->setChecked(group->id(b) == get());
        }
        wrote();
    });
    refreshers_.push_back([group, get] {
        const int v = get();
        for (auto* b : group->buttons()) {
            QSignalBlocker block(b);
            b->setChecked(group->id(b) == v);
        }
    });
    if (!probe.isEmpty())
        ProbeRegistry::shared().contentProbe(probe, holder, [get, probeText] {
            return probeText ? probeText(get()) : QString::number(get());
        });
    return r;
}

QWidget* PrefForm::picker(const QString& label, std::function<Choices()> choices, Get get, Set set,
                          const QString& probe, std::function<QString(int)> probeText) {
    auto* combo = new QComboBox(this);
    combo->setMinimumWidth(200);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    combo->setParent(holder);
    h->addWidget(combo);
    h->addStretch(1);
    QWidget* r = label.isEmpty() ? (add(holder), holder) : row(label, holder);
    connect(combo, &QComboBox::activated, combo, [this, combo, set](int index) {
        if (refreshing_ || index < 0) return;
        set(combo->itemData(index).toInt());
        wrote();
    });
    refreshers_.push_back([combo, choices, get] {
        QSignalBlocker b(combo);
        const Choices list = choices();
        bool same = combo->count() == int(list.size());
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i) == list[size_t(i)].label && combo->itemData(i).toInt() == list[size_t(i)].value;
        if (!same) {
            combo->clear();
            for (const auto& c : list) combo->addItem(c.label, c.value);
        }
        // A value none of the choices holds shows no selection.
        combo->setCurrentIndex(combo->findData(get()));
    });
    if (!probe.isEmpty())
        ProbeRegistry::shared().contentProbe(probe, combo, [get, probeText] {
            return probeText ? probeText(get()) : QString::number(get());
        });
    return r;
}

QWidget* PrefForm::slider(const QString& label, int min, int max, Get get, Set set,
                          std::function<QString()> valueText, const QString& probe, int valueWidth) {
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto* s = new QSlider(Qt::Horizontal, holder);
    s->setRange(min, max);
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setMaximumWidth(260);
    auto* text = new QLabel(holder);
    text->setMinimumWidth(valueWidth);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(s, 1);
    h->addWidget(text);
    h->addStretch(0);
    QWidget* r = row(label, holder);
    connect(s, &QSlider::valueChanged, s, [this, set, text, valueText](int v) {
        if (refreshing_) return;
        set(v);
        text->setText(valueText());
        wrote();
    });
    refreshers_.push_back([s, get, text, valueText] {
        QSignalBlocker b(s);
        s->setValue(get());
        text->setText(valueText());
    });
    if (!probe.isEmpty()) ProbeRegistry::shared().contentProbe(probe, s, valueText);
    return r;
}

QWidget* PrefForm::stepper(std::function<QString()> label, int min, int max, Get get, Set set, const QString& probe) {
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(holder);
    auto* spin = new QSpinBox(holder);
    spin->setRange(min, max);
    h->addWidget(l);
    h->addWidget(spin);
    h->addStretch(1);
    add(holder);
    connect(spin, &QSpinBox::valueChanged, spin, [this, set](int v) {
        if (refreshing_) return;
        set(v);
        wrote();
    });
    refreshers_.push_back([spin, l, label, get] {
        QSignalBlocker b(spin);
        spin->setValue(get());
        l->setText(label());
    });
    if (!probe.isEmpty()) ProbeRegistry::shared().contentProbe(probe, spin, [get] { return QString::number(get()); });
    return holder;
}

QWidget* PrefForm::value(const QString& label, std::function<QString()> text, const QString& probe) {
    auto* v = new QLabel(this);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QWidget* r = row(label, v);
    refreshers_.push_back([v, text] { v->setText(text()); });
    if (!probe.isEmpty()) ProbeRegistry::shared().contentProbe(probe, v, text);
    return r;
}

QWidget* PrefForm::button(const QString& label, const QString& buttonText, std::function<void()> action) {
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto* b = new QPushButton(buttonText, holder);
    h->addWidget(b);
    h->addStretch(1);
    QWidget* r = row(label, holder);
    connect(b, &QPushButton::clicked, b, [this, action] {
        action();
        wrote();
    });
    return r;
}

QWidget* PrefForm::path(const QString& label, std::function<QString()> text,
                        std::vector<std::pair<QString, std::function<void()>>> buttons, std::vector<Flag> buttonShown) {
    auto* holder = new QWidget(this);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QLabel(holder);
    v->setFont(Theme::font(11));
    QPalette p = v->palette();
    p.setColor(QPalette::WindowText, Theme::muted());
    v->setPalette(p);
    v->setMinimumWidth(120);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(v, 1);
    std::vector<QPushButton*> made;
    for (auto& [title, action] : buttons) {
        auto* b = new QPushButton(title, holder);
        h->addWidget(b);
        made.push_back(b);
        connect(b, &QPushButton::clicked, b, [this, action = action] {
            action();
            wrote();
        });
    }
    QWidget* r = row(label, holder);
    refreshers_.push_back([v, text, made, buttonShown] {
        // One line, cut in the middle.
        const QString t = text();
        v->setToolTip(t);
        v->setText(v->fontMetrics().elidedText(t, Qt::ElideMiddle, std::max(120, v->width())));
        for (size_t i = 0; i < made.size() && i < buttonShown.size(); ++i)
            if (buttonShown[i]) made[i]->setVisible(buttonShown[i]());
    });
    return r;
}

QLabel* PrefForm::help(const QString& text) {
    auto* l = captionLabel(text, this);
    l->setContentsMargins(0, 0, 0, 2);
    current_->addWidget(l);
    return l;
}

QLabel* PrefForm::helpKey(const std::string& key) { return help(ui(key)); }

QLabel* PrefForm::helpLive(std::function<QString()> text) {
    QLabel* l = help(text());
    refreshers_.push_back([l, text] { l->setText(text()); });
    return l;
}

void PrefForm::custom(QWidget* w, std::function<void()> refresh) {
    add(w);
    if (refresh) refreshers_.push_back(std::move(refresh));
}

void PrefForm::pending(const QString& title) {
    section(title);
    helpKey("pref.notYet.section");
}

void PrefForm::shownWhen(QWidget* row, Flag condition) {
    refreshers_.push_back([row, condition] { row->setVisible(condition()); });
}

void PrefForm::enabledWhen(QWidget* row, Flag condition) {
    refreshers_.push_back([row, condition] { row->setEnabled(condition()); });
}

void PrefForm::refresh() {
    refreshing_ = true;
    for (auto& r : refreshers_) r();
    refreshing_ = false;
}

}  // namespace sorvane
