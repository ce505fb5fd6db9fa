#pragma once
// User defaults: small settings kept per domain (the app's own and named suites), each domain one
// JSON file under $XDG_CONFIG_HOME/Sorvane/<domain>.json, written atomically on every change.
// Thread-safe: the controller router writes from the MIDI thread.
//
// Values keep their type through a round trip (bool, integer, double, string, data, array,
// dictionary): on disk every value is a one-key object naming its type, {"int":3}, {"double":1},
// {"data":"<Base64>"}, {"dict":{...}}, so a whole double never comes back as an integer and a
// dictionary never as data. Non-finite doubles are kept as the texts "nan", "inf", "-inf".
//
// Changes are visible to readers at once and written to disk by a background writer (atomically,
// the latest state wins), so a caller on the MIDI thread never waits for the disk; flush() waits
// for the writes made so far.
//
// Typed reads (boolValue, intValue, ...) count a value of another type as missing.
// Plain reads follow Foundation's conversions:
//   | stored          | boolForKey            | integerForKey        | doubleForKey      | stringForKey     |
//   | bool            | itself                | 0 / 1                | 0.0 / 1.0         | "0" / "1"        |
//   | integer         | != 0                  | itself               | as double         | decimal text     |
//   | double          | != 0                  | truncated toward 0   | itself            | shortest text    |
//   |                 |                       | (NaN 0, clamped)     |                   |                  |
//   | string          | after leading spaces, | leading integer      | leading number    | itself           |
//   |                 | a sign and zeros, the | (clamped), else 0    | (finite), else 0  |                  |
//   |                 | first character is    |                      |                   |                  |
//   |                 | Y, y, T, t or 1-9     |                      |                   |                  |
//   |                 | ("YES", "true", "5")  |                      |                   |                  |
//   | other / missing | false                 | 0                    | 0.0               | nullopt          |
// A file that is not JSON, or not of the form above, is renamed aside
// ("<domain>.json.corrupt-<unix time>[-n]") and the store starts empty, so nothing is silently lost.
// A file that exists but cannot be read is left alone and the store then keeps changes in memory
// only, so it never overwrites what it could not read.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane {

struct DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;
using DefaultsData = std::vector<uint8_t>;

struct DefaultsValue {
    using Storage = std::variant<bool, int64_t, double, std::string, DefaultsData, DefaultsArray,
                                 DefaultsDictionary>;
    Storage v;
    DefaultsValue() : v(false) {}
    DefaultsValue(bool b) : v(b) {}
    DefaultsValue(int i) : v(int64_t(i)) {}
    DefaultsValue(int64_t i) : v(i) {}
    DefaultsValue(double d) : v(d) {}
    DefaultsValue(const char* s) : v(std::string(s)) {}
    DefaultsValue(std::string s) : v(std::move(s)) {}
    DefaultsValue(DefaultsData d) : v(std::move(d)) {}
    DefaultsValue(DefaultsArray a) : v(std::move(a)) {}
    DefaultsValue(DefaultsDictionary d) : v(std::move(d)) {}
    bool operator==(const DefaultsValue&) const = default;
};

// Typed read of one entry of a settings dictionary (the per-feature dictionaries such as
// "prefs16"): null when the key is absent or holds another type.
template <class T>
const T* dictionaryEntry(const DefaultsDictionary& dictionary, const std::string& key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : std::get_if<T>(&it->second.v);
}

class Defaults {
public:
    // The application's own domain, persisted as config()/standard.json. The store is chosen by
    // the config folder at the time of the call: a test that sets a home first
    // (paths::setHomeForTesting) gets a store under that home.
    static Defaults& standard();
    // A named suite, persisted as config()/<name>.json (characters other than letters, digits,
    // "-", "_" and inner "." become "_"); the same name gives the same store.
    static Defaults& suite(const std::string& name);
    // A store persisted at `file`. Every Defaults open on the same file (same standardised path) in
    // this process shares one set of values, so none overwrites another's changes.
    explicit Defaults(std::filesystem::path file);
    // An in-memory store for tests: nothing is read or written.
    static std::unique_ptr<Defaults> inMemory();
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);
    std::optional<DefaultsValue> object(const std::string& key) const;
    DefaultsDictionary dictionaryRepresentation() const;

    // Typed reads: missing when absent or of another type.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> intValue(const std::string& key) const;  // integers only
    std::optional<double> doubleValue(const std::string& key) const; // doubles or integers
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<DefaultsData> dataValue(const std::string& key) const;
    std::optional<DefaultsArray> arrayValue(const std::string& key) const;
    std::optional<DefaultsDictionary> dictionaryValue(const std::string& key) const;

    // Plain reads with Foundation's conversions (table above).
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;

    // Where a persisted store lives; empty for an in-memory one.
    const std::filesystem::path& file() const;

    // Waits until every change made before the call has been written (or its write has failed).
    void flush();

private:
    Defaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvane
