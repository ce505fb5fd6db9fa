#pragma once
// The deck and mixer views still to come, each holding its place at the size it will take.
#include <vector>

#include "app/placeholder.h"

namespace sorvane {

QString deckCaption(const char* key, int deck);
QString decksCaption(const char* key, const std::vector<int>& decks);

// The enlarged scrolling waveforms, one strip per deck, at most 70 pt each (30 when compact).
class EnlargedWaveforms : public Placeholder {
public:
    EnlargedWaveforms(const std::vector<int>& decks, bool compact, QWidget* parent = nullptr)
        : Placeholder(decksCaption("view.waveforms", decks), parent) {
        const int strips = int(decks.size());
        const int strip = compact ? 30 : 70;
        setMinimumHeight(strips * 24 + (strips - 1) * 2);
        setMaximumHeight(strips * strip + (strips - 1) * 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
};

// The track information header of a deck in the two-deck layouts.
class TrackInfo : public Placeholder {
public:
    TrackInfo(int deck, QWidget* parent = nullptr) : Placeholder(deckCaption("view.trackInfo", deck), parent) {
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

// A deck's jog panel: transport, tempo and the platter.
class JogPanel : public Placeholder {
public:
    JogPanel(int deck, bool platter, QWidget* parent = nullptr)
        : Placeholder(deckCaption("view.jog", deck), parent) {
        setFixedHeight(platter ? 236 : 120);
        setMinimumWidth(220);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

// The mixer: one channel strip per deck.
class MixerPanel : public Placeholder {
public:
    MixerPanel(const std::vector<int>& channels, bool compact, QWidget* parent = nullptr)
        : Placeholder(decksCaption("view.mixer", channels), parent) {
        setFixedWidth(int(channels.size()) * 64 + 16);
        setFixedHeight(compact ? 200 : 236);
    }
};

// The feature panels of the tools area (effects first).
class EffectPanel : public Placeholder {
public:
    explicit EffectPanel(QWidget* parent = nullptr);
};

}  // namespace sorvane
