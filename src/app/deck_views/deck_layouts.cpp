#include "app/deck_views/deck_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/deck_views/compact_deck.h"
#include "app/deck_views/deck_view_placeholders.h"
#include "app/deck_views/scrolling_waveform.h"
#include "app/mixer_views/jog_panel.h"
#include "app/mixer_views/mixer_panel.h"
#include "app/mixer_views/track_info.h"
#include "app/pad_views/pads_panel.h"
#include "model/app/app_model.h"
#include "model/decks/auto_beat_loop_store.h"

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

void DeckArea::refresh() {
    for (CompactDeck* d : compact_) d->refresh();
    for (TrackInfo* t : infos_) t->refresh();
    for (JogPanel* j : jogs_) j->refresh();
    for (MixerPanel* m : mixers_) m->refresh();
}

void DeckArea::refreshLive() {
    for (CompactDeck* d : compact_) d->refreshLive();
    for (TrackInfo* t : infos_) t->refreshLive();
    for (JogPanel* j : jogs_) j->refreshLive();
    for (MixerPanel* m : mixers_) m->refreshLive();
    if (waveforms_) waveforms_->refreshLive();
}

// ---- Two decks, horizontal ----

TwoDeckHorizontal::TwoDeckHorizontal(AppModel& model, bool compact, QWidget* parent) : DeckArea(parent) {
    auto* col = column();
    setLayout(col);
    col->addWidget(addWaveforms(new EnlargedWaveforms(model, {1, 2}, false, compact, this)));
    auto* info = new QHBoxLayout;
    info->setSpacing(6);
    info->addWidget(addInfo(new TrackInfo(model, 1, this)));
    info->addWidget(addInfo(new TrackInfo(model, 2, this)));
    col->addLayout(info);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    const bool pads = model.layout().padsShown();
    if (pads) row->addWidget(new DeckPadArea(model, 1, compact, this), 0, Qt::AlignTop);
    auto& loops = AutoBeatLoopStore::shared();
    // The jog panels and the mixer take the row's full height.
    row->addWidget(addJog(new JogPanel(model, 1, pads, loops, this)), 1);
    if (model.vovi7().mixerShown()) row->addWidget(addMixer(new MixerPanel(model, {1, 2}, compact, this)), 0);
    row->addWidget(addJog(new JogPanel(model, 2, pads, loops, this)), 1);
    if (pads) row->addWidget(new DeckPadArea(model, 2, compact, this), 0, Qt::AlignTop);
    col->addLayout(row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// ---- Four decks, horizontal ----

FourDeckHorizontal::FourDeckHorizontal(AppModel& model, bool compact, QWidget* parent) : DeckArea(parent) {
    auto* col = column();
    setLayout(col);
    col->addWidget(addWaveforms(new EnlargedWaveforms(model, enlargedWaveformOrder(false), false, compact, this)));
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
    if (model.vovi7().mixerShown())
        row->addWidget(addMixer(new MixerPanel(model, mixerChannels(4), compact, this)), 0, Qt::AlignTop);
    side(2, 4);
    col->addLayout(row);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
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
            c->addWidget(addInfo(new TrackInfo(model, d, this)));
            c->addWidget(addJog(new JogPanel(model, d, true, AutoBeatLoopStore::shared(), this)));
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
    const std::vector<int> order = n < 3 ? decks : enlargedWaveformOrder(true);
    auto* waveBox = addWaveforms(new EnlargedWaveforms(model, order, true, compact, middle_));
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
        auto* mixer = addMixer(new MixerPanel(model, mixerChannels(n), compact, middle_));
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

// ---- Browse ----

BrowseDecks::BrowseDecks(AppModel& model, const std::vector<int>& decks, QWidget* parent) : DeckArea(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int d : decks) row->addWidget(addCompact(new CompactDeck(model, d, false, this)), 1, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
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
