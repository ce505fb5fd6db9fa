#include "platform/defaults.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace sorvane {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// On-disk form

namespace {

constexpr const char* kFormat = "sorvane-defaults";
constexpr int kVersion = 1;

Json encodeValue(const DefaultsValue& value);

Json encodeDouble(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    return d;
}

Json encodeValue(const DefaultsValue& value) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) return Json{{"bool", x}};
            else if constexpr (std::is_same_v<T, int64_t>) return Json{{"int", x}};
            else if constexpr (std::is_same_v<T, double>) return Json{{"double", encodeDouble(x)}};
            else if constexpr (std::is_same_v<T, std::string>) return Json{{"string", x}};
            else if constexpr (std::is_same_v<T, DefaultsData>) return Json{{"data", base64Encode(x)}};
            else if constexpr (std::is_same_v<T, DefaultsArray>) {
                Json a = Json::array();
                for (const auto& e : x) a.push_back(encodeValue(e));
                return Json{{"array", std::move(a)}};
            } else {
                Json o = Json::object();
                for (const auto& [k, v] : x) o[k] = encodeValue(v);
                return Json{{"dict", std::move(o)}};
            }
        },
        value.v);
}

std::optional<DefaultsValue> decodeValue(const Json& j) {
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    auto first = j.begin();
    const std::string& tag = first.key();
    const Json& v = first.value();
    if (tag == "bool" && v.is_boolean()) return DefaultsValue(v.get<bool>());
    if (tag == "int" && v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return DefaultsValue(v.get<int64_t>());
    }
    if (tag == "double") {
        if (v.is_number()) return DefaultsValue(v.get<double>());
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
            if (s == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
            if (s == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
        }
        return std::nullopt;
    }
    if (tag == "string" && v.is_string()) return DefaultsValue(v.get<std::string>());
    if (tag == "data" && v.is_string()) {
        auto bytes = base64Decode(v.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return DefaultsValue(std::move(*bytes));
    }
    if (tag == "array" && v.is_array()) {
        DefaultsArray a;
        a.reserve(v.size());
        for (const auto& e : v) {
            auto d = decodeValue(e);
            if (!d) return std::nullopt;
            a.push_back(std::move(*d));
        }
        return DefaultsValue(std::move(a));
    }
    if (tag == "dict" && v.is_object()) {
        DefaultsDictionary d;
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto x = decodeValue(it.value());
            if (!x) return std::nullopt;
            d.emplace(it.key(), std::move(*x));
        }
        return DefaultsValue(std::move(d));
    }
    return std::nullopt;
}

std::optional<DefaultsDictionary> decodeFile(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return std::nullopt;
    const Json& j = *parsed;
    if (!j.is_object()) return std::nullopt;
    auto values = j.find("values");
    if (values == j.end() || !values->is_object()) return std::nullopt;
    DefaultsDictionary out;
    for (auto it = values->begin(); it != values->end(); ++it) {
        auto v = decodeValue(it.value());
        if (!v) return std::nullopt;
        out.emplace(it.key(), std::move(*v));
    }
    return out;
}

std::string encodeFile(const DefaultsDictionary& values) {
    Json j;
    j["format"] = kFormat;
    j["version"] = kVersion;
    Json v = Json::object();
    for (const auto& [k, x] : values) v[k] = encodeValue(x);
    j["values"] = std::move(v);
    // Nothing non-finite reaches the writer (encodeDouble), so this cannot fail.
    return writeJson(j, {.pretty = true}).value() + "\n";
}

// ---------------------------------------------------------------------------------------------
// Foundation's text conversions

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool stringBool(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t stringInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    const int64_t limit = std::numeric_limits<int64_t>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int d = s[i] - '0';
        if (v > (limit - d) / 10) return negative ? std::numeric_limits<int64_t>::min() : limit;
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

double stringDouble(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Only digits or a point may start the number: no "inf" or "nan".
    if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return 0.0;
    double v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return negative ? -v : v;
}

int64_t truncatedInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

std::string integerText(int64_t i) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    return std::string(buf, r.ptr);
}

std::string suiteFileName(const std::string& name) {
    std::string s;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        s += ok ? c : '_';
    }
    if (s.empty() || s[0] == '.') s.insert(s.begin(), '_');
    return s + ".json";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The store

// One store per file, shared by every Defaults opened on that file in this process, so that two of
// them never overwrite each other's changes with their own whole-file writes.
namespace {
struct DefaultsStore {
    fs::path file;
    bool persist = false;

    mutable std::mutex mutex;
    DefaultsDictionary values;

    // Writer state, under `mutex`.
    std::condition_variable wake;      // the writer waits for changes or stop
    std::condition_variable attempted; // flush() waits for the writer
    uint64_t generation = 0;           // bumped by every change
    uint64_t done = 0;                 // generation of the last write attempt
    bool stop = false;
    std::thread writer;

    void load();
    void changed(std::unique_lock<std::mutex>& lock);
    void writerLoop();
    void finish();
    ~DefaultsStore() { finish(); }
};
}  // namespace

void DefaultsStore::load() {
    auto text = readFile(file);
    if (!text) {
        if (text.error().kind != FileError::Kind::notFound) {
            log::error("defaults", "cannot read " + file.string() + ": " + text.error().message +
                                       "; changes stay in memory");
            persist = false;
        }
        return;
    }
    if (auto decoded = decodeFile(*text)) {
        values = std::move(*decoded);
        return;
    }
    // A unique name: an earlier set-aside file is never replaced.
    fs::path aside;
    bool moved = false;
    const std::string stamp = ".corrupt-" + integerText(int64_t(nowUnixSeconds()));
    for (int n = 0; n < 100 && !moved; ++n) {
        aside = file;
        aside += stamp + (n ? "-" + integerText(n) : std::string());
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) moved = true;
        else if (errno != EEXIST) break;
    }
    if (!moved) {
        log::error("defaults", "unreadable " + file.string() + " could not be set aside; changes stay in memory");
        persist = false;
        return;
    }
    log::error("defaults", "unreadable " + file.string() + " set aside as " + aside.filename().string());
}

void DefaultsStore::changed(std::unique_lock<std::mutex>& lock) {
    (void)lock;
    ++generation;
    if (!persist) {
        done = generation;
        return;
    }
    if (!writer.joinable()) writer = std::thread([this] { writerLoop(); });
    wake.notify_one();
}

void DefaultsStore::writerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stop || generation != done; });
        if (generation == done) {
            if (stop) return;
            continue;
        }
        uint64_t g = generation;
        std::string bytes = encodeFile(values);
        lock.unlock();
        Status<FileError> written = Ok{};
        auto dir = ensureDirectory(file.parent_path());
        written = dir.ok() ? writeFileAtomically(file, bytes) : dir;
        if (!written)
            log::error("defaults", "cannot write " + file.string() + ": " + written.error().message);
        lock.lock();
        done = g;
        attempted.notify_all();
    }
}

// Ends the writer after it has written every pending change.
void DefaultsStore::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
}

namespace {
// Persisted stores open in this process, by standardised file path. A store is only ever shared
// (weak -> shared) under this mutex, and the last Defaults on a file writes its pending changes
// and leaves the table under it too, so a Defaults opened right after reads what was written.
struct OpenStores {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<DefaultsStore>> byPath;
};

OpenStores& openStores() {
    static OpenStores* s = new OpenStores;  // never destroyed: stores may close during exit
    return *s;
}
}  // namespace

struct Defaults::Impl {
    fs::path file;  // as the caller named it
    std::string key;  // in openStores(); empty for an in-memory store
    std::shared_ptr<DefaultsStore> store;
};

Defaults::Defaults() : impl_(std::make_unique<Impl>()) { impl_->store = std::make_shared<DefaultsStore>(); }

Defaults::Defaults(fs::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->key = paths::standardized(impl_->file.string());
    OpenStores& open = openStores();
    std::lock_guard<std::mutex> lock(open.mutex);
    std::weak_ptr<DefaultsStore>& slot = open.byPath[impl_->key];
    impl_->store = slot.lock();
    if (impl_->store) return;
    impl_->store = std::make_shared<DefaultsStore>();
    impl_->store->file = impl_->file;
    impl_->store->persist = true;
    impl_->store->load();
    slot = impl_->store;
}

std::unique_ptr<Defaults> Defaults::inMemory() { return std::unique_ptr<Defaults>(new Defaults()); }

Defaults::~Defaults() {
    if (impl_->key.empty()) {
        impl_->store->finish();
        return;
    }
    OpenStores& open = openStores();
    std::lock_guard<std::mutex> lock(open.mutex);
    if (impl_->store.use_count() == 1) {  // the last Defaults on this file
        impl_->store->finish();
        open.byPath.erase(impl_->key);
    }
    impl_->store.reset();
}

namespace {
// Stores by file path. They live for the whole process (never destroyed, so a thread still using
// one at exit is safe); at exit every pending write is flushed.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Defaults>> stores;
};

Registry& registry() {
    static Registry* r = [] {
        auto* made = new Registry;
        std::atexit([] {
            Registry& reg = registry();
            std::lock_guard<std::mutex> lock(reg.mutex);
            for (auto& [name, d] : reg.stores) d->flush();
        });
        return made;
    }();
    return *r;
}

Defaults& storeNamed(const std::string& fileName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // By full path, so that a test home set with paths::setHomeForTesting gets stores of its own.
    fs::path file = paths::config() / fileName;
    auto it = r.stores.find(file.string());
    if (it != r.stores.end()) return *it->second;
    auto d = std::make_unique<Defaults>(file);
    Defaults& ref = *d;
    r.stores.emplace(file.string(), std::move(d));
    return ref;
}
}  // namespace

Defaults& Defaults::standard() { return storeNamed("standard.json"); }

Defaults& Defaults::suite(const std::string& name) { return storeNamed(suiteFileName(name)); }

void Defaults::set(const std::string& key, DefaultsValue value) {
    std::unique_lock<std::mutex> lock(impl_->store->mutex);
    impl_->store->values[key] = std::move(value);
    impl_->store->changed(lock);
}

void Defaults::remove(const std::string& key) {
    std::unique_lock<std::mutex> lock(impl_->store->mutex);
    if (impl_->store->values.erase(key) == 0) return;
    impl_->store->changed(lock);
}

std::optional<DefaultsValue> Defaults::object(const std::string& key) const {
    std::lock_guard<std::mutex> lock(impl_->store->mutex);
    auto it = impl_->store->values.find(key);
    if (it == impl_->store->values.end()) return std::nullopt;
    return it->second;
}

DefaultsDictionary Defaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(impl_->store->mutex);
    return impl_->store->values;
}

void Defaults::flush() {
    std::unique_lock<std::mutex> lock(impl_->store->mutex);
    uint64_t target = impl_->store->generation;
    impl_->store->attempted.wait(lock, [&] { return impl_->store->done >= target; });
}

const fs::path& Defaults::file() const { return impl_->file; }

namespace {
template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& v) {
    if (!v) return std::nullopt;
    if (const T* x = std::get_if<T>(&v->v)) return *x;
    return std::nullopt;
}
}  // namespace

std::optional<bool> Defaults::boolValue(const std::string& key) const { return typed<bool>(object(key)); }
std::optional<int64_t> Defaults::intValue(const std::string& key) const { return typed<int64_t>(object(key)); }
std::optional<double> Defaults::doubleValue(const std::string& key) const {
    auto v = object(key);
    if (v)
        if (const int64_t* i = std::get_if<int64_t>(&v->v)) return double(*i);
    return typed<double>(v);
}
std::optional<std::string> Defaults::stringValue(const std::string& key) const {
    return typed<std::string>(object(key));
}
std::optional<DefaultsData> Defaults::dataValue(const std::string& key) const {
    return typed<DefaultsData>(object(key));
}
std::optional<DefaultsArray> Defaults::arrayValue(const std::string& key) const {
    return typed<DefaultsArray>(object(key));
}
std::optional<DefaultsDictionary> Defaults::dictionaryValue(const std::string& key) const {
    return typed<DefaultsDictionary>(object(key));
}

bool Defaults::boolForKey(const std::string& key) const {
    auto v = object(key);
    if (!v) return false;
    if (auto* b = std::get_if<bool>(&v->v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v->v)) return *i != 0;
    if (auto* d = std::get_if<double>(&v->v)) return *d != 0.0;
    if (auto* s = std::get_if<std::string>(&v->v)) return stringBool(*s);
    return false;
}

int64_t Defaults::integerForKey(const std::string& key) const {
    auto v = object(key);
    if (!v) return 0;
    if (auto* b = std::get_if<bool>(&v->v)) return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&v->v)) return *i;
    if (auto* d = std::get_if<double>(&v->v)) return truncatedInteger(*d);
    if (auto* s = std::get_if<std::string>(&v->v)) return stringInteger(*s);
    return 0;
}

double Defaults::doubleForKey(const std::string& key) const {
    auto v = object(key);
    if (!v) return 0.0;
    if (auto* b = std::get_if<bool>(&v->v)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<int64_t>(&v->v)) return double(*i);
    if (auto* d = std::get_if<double>(&v->v)) return *d;
    if (auto* s = std::get_if<std::string>(&v->v)) return stringDouble(*s);
    return 0.0;
}

std::optional<std::string> Defaults::stringForKey(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&v->v)) return *s;
    if (auto* b = std::get_if<bool>(&v->v)) return std::string(*b ? "1" : "0");
    if (auto* i = std::get_if<int64_t>(&v->v)) return integerText(*i);
    if (auto* d = std::get_if<double>(&v->v)) return formatShortest(*d);
    return std::nullopt;
}

}  // namespace sorvane
