#pragma once
// Jog rotation speed: at 45 rpm one turn of the jog covers less time than at 33⅓, so each tick
// moves the track less. The scaler turns raw jog ticks into ticks for the chosen speed, carrying
// the rounding leftovers per deck and per kind of jog use so slow turns are not lost. No lock and
// no allocation: the router calls it under its own lock on the MIDI thread.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace sorvane {

enum class JogRotationSpeed { rpm33 = 1, rpm45 = 2 };

namespace JogRotation {
inline std::optional<JogRotationSpeed> fromRaw(int64_t raw) {
    if (raw == 1) return JogRotationSpeed::rpm33;
    if (raw == 2) return JogRotationSpeed::rpm45;
    return std::nullopt;
}
// The stored setting: 2 is 45 rpm, anything else 33⅓.
inline JogRotationSpeed fromStored(int64_t stored) {
    return stored == 2 ? JogRotationSpeed::rpm45 : JogRotationSpeed::rpm33;
}
inline double rpm(JogRotationSpeed s) { return s == JogRotationSpeed::rpm45 ? 45.0 : 100.0 / 3.0; }
inline double secondsPerRevolution(JogRotationSpeed s) { return 60.0 / rpm(s); }
// 1.3333333333333333 / 1.7999999999999998, exactly as the two periods divide.
inline double tickScale(JogRotationSpeed s) { return s == JogRotationSpeed::rpm45 ? 0.7407407407407408 : 1.0; }
}  // namespace JogRotation

class JogTickScaler {
public:
    enum class Kind { scratch = 0, bend = 1, search = 2 };
    static constexpr int deckSlots = 17;

    explicit JogTickScaler(JogRotationSpeed speed = JogRotationSpeed::rpm33) : speed_(speed) {}

    JogRotationSpeed speed() const { return speed_; }
    // A change of speed clears every leftover.
    void set(JogRotationSpeed speed) {
        if (speed == speed_) return;
        speed_ = speed;
        remainders_.fill(0);
    }

    int64_t scale(int64_t ticks, int64_t deck, Kind kind) {
        if (speed_ != JogRotationSpeed::rpm45) return ticks;
        const double x = double(ticks) * JogRotation::tickScale(speed_);
        if (deck < 0 || deck >= deckSlots) return int64_t(std::round(x));
        double& r = remainders_[size_t(int(kind) * deckSlots + deck)];
        const double s = x + r;
        const double t = std::trunc(s);
        r = s - t;
        return int64_t(t);
    }
    double remainder(int64_t deck, Kind kind) const {
        return deck < 0 || deck >= deckSlots ? 0 : remainders_[size_t(int(kind) * deckSlots + deck)];
    }

private:
    std::array<double, 3 * deckSlots> remainders_{};
    JogRotationSpeed speed_;
};

}  // namespace sorvane
