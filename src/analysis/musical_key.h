#pragma once
// A musical key: tonic pitch class (0 = C … 11 = B) and a minor flag. Shown as a note name
// ("Am", "F#", "Bb") or a Camelot code ("8A", "12B"); read back from either form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

struct MusicalKey {
    int tonic = 0;       // always 0…11
    bool minor = false;  // false: major

    static constexpr std::array<const char*, 12> names = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                          "F#", "G",  "Ab", "A",  "Bb", "B"};
    static constexpr std::array<int, 12> camelotMajor = {8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6, 1};
    static constexpr std::array<int, 12> camelotMinor = {5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10};

    MusicalKey() = default;
    // Any tonic is reduced modulo 12 into 0…11 (−1 becomes 11).
    MusicalKey(int64_t tonic, bool minor);

    // The key moved by a signed number of semitones, same mode.
    MusicalKey shifted(int64_t semitones) const;
    std::string name() const;     // "Dbm", "F#"
    std::string camelot() const;  // "12A", "8B"
    int camelotNumber() const;    // 1…12
    // Same number in either mode (relative keys), or neighbours on the wheel in the same mode.
    bool isCompatible(const MusicalKey& other) const;

    // A key from a Camelot code ("8A", "08a") or a note name ("Am", "E♭m", "a minor", "F#").
    static std::optional<MusicalKey> parse(std::string_view text);

    bool operator==(const MusicalKey&) const = default;

    // {"tonic": integer, "minor": boolean}. Reading needs both; a tonic out of 0…11 (only a damaged
    // or foreign file holds one) is reduced modulo 12.
    Json toJson() const;
    OrderedJson toOrderedJson() const;
    static Result<MusicalKey, JsonError> fromJson(const Json& object);
    static Result<MusicalKey, JsonError> fromJson(const OrderedJson& object);
};

}  // namespace sorvane
