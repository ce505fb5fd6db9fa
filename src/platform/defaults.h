#pragma once
// User defaults: small settings kept per domain (the app's own and named suites), each domain one
// JSON file under $XDG_CONFIG_HOME/Sorvane/<domain>.json, written atomically on every change.
// Thread-safe: the controller router writes from the MIDI thread.
//
// Values keep their type through a round trip (bool, integer, double, string, data, array,
// dictionary). The on-disk form tags data values so they come back as data.
//
// Typed reads (boolValue, intValue, ...) count a value of another type as missing.
// Plain reads follow Foundation's conversions:
//   | stored          | boolForKey            | integerForKey        | doubleForKey      | stringForKey     |
//   | bool            | itself                | 0 / 1                | 0.0 / 1.0         | missing          |
//   | integer         | != 0                  | itself               | as double         | decimal text     |
//   | double          | != 0                  | truncated toward 0   | itself            | shortest text    |
//   | string          | "YES"/"true"/"y"/"t"  | leading integer, else| leading number,   | itself           |
//   |                 | (any case), or a non- | 0                    | else 0            |                  |
//   |                 | zero leading integer  |                      |                   |                  |
//   | other / missing | false                 | 0                    | 0.0               | nullopt          |
// A file that is not JSON is renamed aside ("<domain>.json.corrupt-<time>") and the store starts
// empty, so nothing is silently lost.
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

class Defaults {
public:
    // The application's own domain ("standard"), persisted under the config folder.
    static Defaults& standard();
    // A named suite, persisted as its own file; the same name gives the same store.
    static Defaults& suite(const std::string& name);
    // A store persisted at `file`.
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

private:
    Defaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvane
