#include "app/deck_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/compact_deck.h"
#include "app/deck_view_placeholders.h"
#include "app/pad_views/pads_panel.h"
#include "app/vertical_waveform.h"
#include "model/app_model.h"

namespace sorvane {

std::vector<int> enlargedWaveformOrder(bool vertical) {
    return vertical ? std::vector<int>{3, 1, 2, 4} : std::vector<int>{1, 2, 3, 4};
}

std::vector<int> mixerChannels(size_t deckCount) {
    return deckCount > 2 ? std::vector<int>{3, 1, 2, 4} : std::vector<int>{1, 2};
}

namespace {

QVBoxLayout* column(int spacing = 6) {
    auto* c = new QVBoxLayout;
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

// The window is short: the pads are too.
PadsPanel* shortPads(PadsPanel* p, bool compact) {
    p->setShortPads(compact);
    return p;
}

}  // namespace

// ---- Two decks, horizontal ----

TwoDeckHorizontal::TwoDeckHorizontal(AppModel& model, bool compact, QWidget* parent) : DeckArea(parent) {
    auto* col = column();
    setLayout(col);
    col->addWidget(new EnlargedWaveforms({1, 2}, compact, this));
    auto* info = new QHBoxLayout;
    info->setSpacing(6);
    info->addWidget(new TrackInfo(1, this));
    info->addWidget(new TrackInfo(2, this));
    col->addLayout(info);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const bool pads = model.layout().padsShown();
    if (pads) row->addWidget(new DeckPadArea(model, 1, compact, this), 0, Qt::AlignTop);
    row->addWidget(new JogPanel(1, pads, this), 1, Qt::AlignTop);
    if (model.vovi7().mixerShown()) row->addWidget(new MixerPanel({1, 2}, compact, this), 0, Qt::AlignTop);
    row->addWidget(new JogPanel(2, pads, this), 1, Qt::AlignTop);
    if (pads) row->addWidget(new DeckPadArea(model, 2, compact, this), 0, Qt::AlignTop);
    col->addLayout(row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// ---- Four decks, horizontal ----

FourDeckHorizontal::FourDeckHorizontal(AppModel& model, bool compact, QWidget* parent) : DeckArea(parent) {
    auto* col = column();
    setLayout(col);
    col->addWidget(new EnlargedWaveforms(enlargedWaveformOrder(false), compact, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto side = [&](int a, int b) {
        auto* c = column();
        c->addWidget(addCompact(new CompactDeck(model, a, true, this)));
        c->addWidget(addCompact(new CompactDeck(model, b, true, this)));
        c->addStretch(1);
        row->addLayout(c, 1);
    };
    side(1, 3);
    if (model.vovi7().mixerShown()) row->addWidget(new MixerPanel(mixerChannels(4), compact, this), 0, Qt::AlignTop);
    side(2, 4);
    col->addLayout(row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void FourDeckHorizontal::refresh() {
    for (CompactDeck* d : compactDecks()) d->refresh();
}

void FourDeckHorizontal::refreshLive() {
    for (CompactDeck* d : compactDecks()) d->refreshLive();
}

// ---- Vertical ----

VerticalDecks::VerticalDecks(AppModel& model, const std::vector<int>& decks, bool compact, QWidget* parent)
    : DeckArea(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const size_t n = decks.size();

    auto side = [&](int parity) {
        auto* c = column();
        std::vector<int> mine;
        for (int d : decks)
            if (d % 2 == parity) mine.push_back(d);
        if (mine.size() == 1) {
            const int d = mine[0];
            c->addWidget(new TrackInfo(d, this));
            c->addWidget(new JogPanel(d, true, this));
            c->addWidget(shortPads(new PadsPanel(model, d, 4, std::nullopt, this), compact));
        } else {
            for (int d : mine) {
                c->addWidget(addCompact(new CompactDeck(model, d, false, this)));
                c->addWidget(shortPads(new PadsPanel(model, d, 4, std::nullopt, this), compact));
            }
        }
        c->addStretch(1);
        row->addLayout(c, 1);
    };

    side(1);
    middle_ = new QWidget(this);
    auto* mid = column();
    middle_->setLayout(mid);
    auto* waves = new QHBoxLayout;
    waves->setSpacing(6);
    const std::vector<int> order = n < 3 ? decks : enlargedWaveformOrder(true);
    for (int d : order) {
        auto* w = new VerticalWaveform(model, d, int(n), middle_);
        waves_.push_back(w);
        waves->addWidget(w);
    }
    auto* waveBox = new QWidget(middle_);
    waveBox->setLayout(waves);
    waves->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        waveBox->setMinimumHeight(90);
        waveBox->setMaximumHeight(130);
    } else {
        waveBox->setMinimumHeight(110);
    }
    mid->addWidget(waveBox, 1);
    const int minWidth = 46 * int(n) + 34;
    middle_->setMinimumWidth(minWidth);
    if (model.vovi7().mixerShown()) {
        auto* mixer = new MixerPanel(mixerChannels(n), compact, middle_);
        mid->addWidget(mixer, 0, Qt::AlignHCenter);
        middle_->setMinimumWidth(std::max(minWidth, mixer->width()));
    } else {
        middle_->setMaximumWidth(110 * int(n) + 34);
    }
    row->addWidget(middle_, 0);
    side(0);
    setMaximumHeight(460);
    setSizePolicy(QSizePolicy::Preferred, compact ? QSizePolicy::Fixed : QSizePolicy::Maximum);
}

void VerticalDecks::refresh() {
    for (CompactDeck* d : compactDecks()) d->refresh();
}

void VerticalDecks::refreshLive() {
    for (CompactDeck* d : compactDecks()) d->refreshLive();
    for (VerticalWaveform* w : waves_) w->update();
}

// ---- Browse ----

BrowseDecks::BrowseDecks(AppModel& model, const std::vector<int>& decks, QWidget* parent) : DeckArea(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int d : decks) row->addWidget(addCompact(new CompactDeck(model, d, false, this)), 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BrowseDecks::refresh() {
    for (CompactDeck* d : compactDecks()) d->refresh();
}

void BrowseDecks::refreshLive() {
    for (CompactDeck* d : compactDecks()) d->refreshLive();
}

DeckArea* makeDeckArea(AppModel& model, bool compact, QWidget* parent) {
    const LayoutState& layout = model.layout();
    switch (layout.layout()) {
    case DeckLayout::twoHorizontal: return new TwoDeckHorizontal(model, compact, parent);
    case DeckLayout::fourHorizontal: return new FourDeckHorizontal(model, compact, parent);
    case DeckLayout::twoVertical:
    case DeckLayout::fourVertical: return new VerticalDecks(model, layout.shownDecks(), compact, parent);
    case DeckLayout::browse: return new BrowseDecks(model, layout.shownDecks(), parent);
    }
    return new TwoDeckHorizontal(model, compact, parent);
}

}  // namespace sorvane
