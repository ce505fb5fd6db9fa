#pragma once
// The deck area of each deck layout: two decks horizontal (waveforms, track information, pads,
// jog panels and mixer), four decks horizontal (waveforms over two columns of compact decks with
// the mixer between), the vertical layouts (upright waveforms and mixer in the middle, odd decks
// left, even decks right) and the browse layout (one low row of compact decks).
#include <QWidget>

#include <vector>

#include "model/app/layout_state.h"

namespace sorvane {

class AppModel;
class CompactDeck;
class EnlargedWaveforms;
class JogPanel;
class MixerPanel;
class TrackInfo;

// The order of the enlarged waveforms (automatic, no controller connected): 1, 2, 3, 4 in the
// horizontal layouts, 3, 1, 2, 4 in the vertical four-deck layout.
std::vector<int> enlargedWaveformOrder(bool vertical);
// The mixer's channels: 3, 1, 2, 4 with four decks, 1, 2 with two.
std::vector<int> mixerChannels(size_t deckCount);

class DeckArea : public QWidget {
public:
    using QWidget::QWidget;
    virtual void refresh();      // the steady feed changed (or the refresh tick)
    virtual void refreshLive();  // the live feed, every refresh tick
    const std::vector<CompactDeck*>& compactDecks() const { return compact_; }
    const std::vector<MixerPanel*>& mixers() const { return mixers_; }
    const std::vector<JogPanel*>& jogPanels() const { return jogs_; }
    const std::vector<TrackInfo*>& trackInfos() const { return infos_; }
    EnlargedWaveforms* waveforms() const { return waveforms_; }

protected:
    EnlargedWaveforms* addWaveforms(EnlargedWaveforms* w) {
        waveforms_ = w;
        return w;
    }
    CompactDeck* addCompact(CompactDeck* deck) {
        compact_.push_back(deck);
        return deck;
    }
    MixerPanel* addMixer(MixerPanel* mixer) {
        mixers_.push_back(mixer);
        return mixer;
    }
    JogPanel* addJog(JogPanel* jog) {
        jogs_.push_back(jog);
        return jog;
    }
    TrackInfo* addInfo(TrackInfo* info) {
        infos_.push_back(info);
        return info;
    }

private:
    std::vector<CompactDeck*> compact_;
    std::vector<MixerPanel*> mixers_;
    std::vector<JogPanel*> jogs_;
    std::vector<TrackInfo*> infos_;
    EnlargedWaveforms* waveforms_ = nullptr;
};

class TwoDeckHorizontal : public DeckArea {
public:
    TwoDeckHorizontal(AppModel& model, bool compact, QWidget* parent = nullptr);
};

class FourDeckHorizontal : public DeckArea {
public:
    FourDeckHorizontal(AppModel& model, bool compact, QWidget* parent = nullptr);
};

class VerticalDecks : public DeckArea {
public:
    VerticalDecks(AppModel& model, const std::vector<int>& decks, bool compact, QWidget* parent = nullptr);
    QWidget* middle() const { return middle_; }

private:
    QWidget* middle_ = nullptr;
};

class BrowseDecks : public DeckArea {
public:
    BrowseDecks(AppModel& model, const std::vector<int>& decks, QWidget* parent = nullptr);
};

// The deck area for the model's current layout.
DeckArea* makeDeckArea(AppModel& model, bool compact, QWidget* parent);

}  // namespace sorvane
