#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/json.h"
#include "platform/strings.h"

namespace strings_test {

using namespace sorvane;
namespace fs = std::filesystem;

TEST(Strings, LookupFallsBackToTheKey) {
    EXPECT_TRUE(hasString("app.name"));
    EXPECT_EQ(L("app.name"), "Sorvane");
    EXPECT_FALSE(hasString("no.such.key"));
    EXPECT_EQ(L("no.such.key"), "no.such.key");
    EXPECT_EQ(L("no.such %d key", {int64_t(3)}), "no.such 3 key");
}

TEST(Strings, FormatSpecifiers) {
    struct Case { const char* format; std::vector<FormatArg> args; const char* out; };
    const Case cases[] = {
        {"%@ by %@", {std::string("Song"), std::string("Artist")}, "Song by Artist"},
        {"%2$@ – %1$@", {std::string("a"), std::string("b")}, "b – a"},
        {"%d %i %ld %lld %u %lu", {int64_t(-1), int64_t(2), int64_t(3), int64_t(4000000000000), int64_t(5), int64_t(6)},
         "-1 2 3 4000000000000 5 6"},
        {"%f|%.1f|%.0f|%.3f", {1.5, 127.96, 2.5, -0.0005}, "1.500000|128.0|2|-0.001"},
        {"%g|%g|%g", {0.0001, 1e20, 128.0}, "0.0001|1e+20|128"},
        {"100%% %d%%", {int64_t(7)}, "100% 7%"},
        {"%1$ld of %2$ld (%1$ld)", {int64_t(3), int64_t(9)}, "3 of 9 (3)"},
        {"%02d:%02d", {int64_t(4), int64_t(7)}, "04:07"},
        {"%+.1f dB|%5.1f|%-4d|", {3.0, 2.25, int64_t(7)}, "+3.0 dB|  2.2|7   |"},
        {"%x %X %o", {int64_t(255), int64_t(255), int64_t(8)}, "ff FF 10"},
        {"%d and %@", {2.9, int64_t(12)}, "2 and 12"},            // arguments convert to the specifier
        {"%.2f %@", {int64_t(3), 0.5}, "3.00 0.5"},
        {"%@ %@", {std::string("only")}, "only "},                 // a missing argument is empty
        {"50% more", {}, "50% more"},                              // '%' starting no specifier stays
        {"50% off", {int64_t(8)}, "5010ff"},                       // "% o" is a specifier, as in printf
        {"%f", {std::numeric_limits<double>::infinity()}, "inf"},
        {"caf\xC3\xA9 %5@|", {std::string("\xC3\xA9")}, "caf\xC3\xA9     \xC3\xA9|"},
        {"%.2s|%.3s|%.0s|", {std::string("h\xC3\xA9llo"), std::string("h\xC3\xA9llo"), std::string("x")},
         "h|h\xC3\xA9||"},                                      // a byte limit never splits a character
        {"%05f|%-5f|", {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
         "  inf|-inf |"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatString(c.format, c.args), c.out) << c.format;
    // Large widths and precisions are bounded work, not overruns.
    EXPECT_EQ(formatString("%9999.9999f", {1e308}).size(), 309u + 1 + 9999);
    EXPECT_EQ(formatString("%.9999e|%9999@", {-1e-308, std::string("x")}).size(), 1u + 1 + 1 + 9999 + 5 + 1 + 9999);
}

TEST(Strings, FormatArgumentsDescribesConsistentFormats) {
    struct Case { const char* format; std::optional<std::string> kinds; };
    const Case cases[] = {
        {"plain", ""}, {"%@ %d %.1f %%", "sif"}, {"%2$@ %1$ld %2$@", "is"}, {"%lu tracks", "i"},
        {"%1$@ %@", std::nullopt},       // mixed
        {"%2$@", std::nullopt},          // argument 1 left out
        {"%1$@ %1$d", std::nullopt},     // two kinds
        {"50% more", std::nullopt},      // stray '%'
    };
    for (const auto& c : cases) EXPECT_EQ(formatArguments(c.format), c.kinds) << c.format;
}

// Every key literal used under src/ is in the table, the table has no duplicate keys, each text is
// a consistent format, and a use with a literal argument list passes as many arguments as the text
// takes.
namespace {

fs::path sourceRoot() {
    if (const char* s = std::getenv("SORVANE_SOURCE_DIR"); s && *s) return s;
    // Run by hand from a build folder: look upwards for the checkout.
    for (fs::path p = fs::current_path(); !p.empty(); p = p.parent_path()) {
        if (fs::exists(p / "resources/strings/en.json")) return p;
        if (p == p.parent_path()) break;
    }
    return {};
}

// Keys of the top-level object in document order, duplicates included.
struct KeyCollector : nlohmann::json_sax<Json> {
    std::vector<std::string> keys;
    std::vector<std::string> nonStrings;
    int depth = 0;
    std::string lastKey;
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { if (depth == 1) value(); ++depth; return true; }
    bool key(string_t& k) override { if (depth == 1) { keys.push_back(k); lastKey = k; } return true; }
    bool end_object() override { --depth; return true; }
    bool start_array(std::size_t) override { if (depth == 1) value(); ++depth; return true; }
    bool end_array() override { --depth; return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    bool value() { if (depth == 1) nonStrings.push_back(lastKey); return true; }
};

// Number of top-level elements of the brace list starting at text[open] ('{'), or -1.
int bracedCount(const std::string& text, size_t open) {
    int depth = 0, count = 0;
    bool any = false;
    for (size_t i = open; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            any = true;
            continue;
        }
        if (c == '{' || c == '(' || c == '[') { ++depth; if (depth > 1) any = true; continue; }
        if (c == '}' || c == ')' || c == ']') {
            if (--depth == 0) return any ? count + 1 : 0;
            continue;
        }
        if (depth == 1 && c == ',') ++count;
        else if (!std::isspace(static_cast<unsigned char>(c))) any = true;
    }
    return -1;
}

}  // namespace

TEST(Strings, EveryKeyUsedInTheSourceIsInTheTable) {
    fs::path root = sourceRoot();
    ASSERT_FALSE(root.empty()) << "set SORVANE_SOURCE_DIR";
    std::ifstream in(root / "resources/strings/en.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string tableText = ss.str();

    KeyCollector collector;
    ASSERT_TRUE(Json::sax_parse(tableText, &collector)) << "en.json is not JSON";
    std::set<std::string> seen;
    for (const auto& k : collector.keys) EXPECT_TRUE(seen.insert(k).second) << "duplicate key in en.json: " << k;
    EXPECT_TRUE(collector.nonStrings.empty()) << "not a text: " << collector.nonStrings.front();

    Json table = parseJson(tableText).value();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it.value().is_string()) continue;
        EXPECT_TRUE(hasString(it.key())) << "not in the compiled table (rebuild?): " << it.key();
        EXPECT_TRUE(formatArguments(it.value().get<std::string>()).has_value())
            << "inconsistent placeholders in " << it.key() << ": " << it.value().get<std::string>();
    }

    const std::regex use(R"re((?:^|[^A-Za-z0-9_])L\(\s*"((?:[^"\\]|\\.)*)"\s*(,\s*\{)?)re");
    size_t files = 0, uses = 0;
    for (const auto& e : fs::recursive_directory_iterator(root / "src")) {
        if (!e.is_regular_file()) continue;
        auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h" && ext != ".hpp") continue;
        ++files;
        std::ifstream f(e.path());
        std::stringstream b;
        b << f.rdbuf();
        const std::string text = b.str();
        const std::string where = fs::relative(e.path(), root).string();
        for (std::sregex_iterator m(text.begin(), text.end(), use), end; m != end; ++m) {
            ++uses;
            const std::string key = (*m)[1].str();
            if (key.find('\\') != std::string::npos) continue;  // escapes: not a plain key
            auto it = table.find(key);
            if (it == table.end() || !it->is_string()) {
                ADD_FAILURE() << where << ": key \"" << key << "\" is not in resources/strings/en.json";
                continue;
            }
            auto kinds = formatArguments(it->get<std::string>());
            if (!kinds || !(*m)[2].matched) continue;
            size_t open = size_t(m->position(0) + m->length(0) - 1);
            int passed = bracedCount(text, open);
            if (passed >= 0) {
                EXPECT_EQ(size_t(passed), kinds->size())
                    << where << ": \"" << key << "\" takes " << kinds->size() << " arguments";
            }
        }
    }
    EXPECT_GT(files, 0u);
    RecordProperty("keyUses", int(uses));
}

}  // namespace strings_test
