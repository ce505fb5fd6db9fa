#pragma once
// The auto beat loop size of each deck: the length in beats a beat-loop button starts, halved or
// doubled by its step buttons. Sizes survive a restart, except steps made while the deck loops.
#include <QObject>

#include <array>

namespace sorvane {

class Defaults;

class AutoBeatLoopStore : public QObject {
    Q_OBJECT
public:
    explicit AutoBeatLoopStore(Defaults& defaults);
    // The process's store over the standard user defaults, made on first use.
    static AutoBeatLoopStore& shared();

    const std::array<double, 4>& beats() const { return beats_; }
    // 4 beats for a deck outside 1...4.
    double size(int deck) const;
    // Doubles (up) or halves the size; true when it changed.
    bool step(int deck, bool up, bool looping);

signals:
    void beatsChanged();

private:
    Defaults& defaults_;
    std::array<double, 4> beats_{4, 4, 4, 4};
};

}  // namespace sorvane
