#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "support/synth.h"

namespace defaults_test {

using namespace sorvane;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> folderNames(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(Defaults, ValuesKeepTheirTypeThroughTheFile) {
    test::TempDir dir;
    fs::path file = dir / "conf/standard.json";
    DefaultsDictionary nested{{"data", DefaultsValue("not data")}, {"n", DefaultsValue(2.0)}};
    DefaultsDictionary expected{
        {"flag", true},
        {"one", 1},
        {"oneDouble", 1.0},
        {"tenth", 0.1},
        {"big", int64_t(9007199254740993)},
        {"text", "héllo/\"x\""},
        {"bytes", DefaultsData{0, 1, 0xFF}},
        {"emptyBytes", DefaultsData{}},
        {"list", DefaultsArray{false, 0, 0.0, "0", DefaultsData{7}}},
        {"dict", nested},
        {"emptyDict", DefaultsDictionary{}},
    };
    {
        Defaults d(file);
        for (const auto& [k, v] : expected) d.set(k, v);
        d.set("nan", std::numeric_limits<double>::quiet_NaN());
        d.set("inf", -std::numeric_limits<double>::infinity());
        d.set("gone", 5);
        d.remove("gone");
        d.flush();
    }
    Defaults back(file);
    auto all = back.dictionaryRepresentation();
    ASSERT_TRUE(std::isnan(std::get<double>(all.at("nan").v)));
    EXPECT_EQ(std::get<double>(all.at("inf").v), -std::numeric_limits<double>::infinity());
    all.erase("nan");
    all.erase("inf");
    EXPECT_EQ(all, expected);
    EXPECT_EQ(folderNames(dir / "conf"), std::vector<std::string>{"standard.json"});
}

TEST(Defaults, TypedReadsCountOtherTypesAsMissing) {
    auto d = Defaults::inMemory();
    d->set("b", true);
    d->set("i", 3);
    d->set("x", 2.5);
    d->set("s", "text");
    d->set("data", DefaultsData{1});
    d->set("list", DefaultsArray{1.5, 2.5});
    EXPECT_EQ(d->boolValue("b"), true);
    EXPECT_EQ(d->boolValue("i"), std::nullopt);
    EXPECT_EQ(d->intValue("i"), 3);
    EXPECT_EQ(d->intValue("b"), std::nullopt);
    EXPECT_EQ(d->intValue("x"), std::nullopt);
    EXPECT_EQ(d->doubleValue("x"), 2.5);
    EXPECT_EQ(d->doubleValue("i"), 3.0);
    EXPECT_EQ(d->doubleValue("b"), std::nullopt);
    EXPECT_EQ(d->stringValue("s"), "text");
    EXPECT_EQ(d->stringValue("i"), std::nullopt);
    EXPECT_EQ(d->dataValue("data"), DefaultsData{1});
    EXPECT_EQ(d->dataValue("s"), std::nullopt);
    EXPECT_EQ(d->arrayValue("list")->size(), 2u);
    EXPECT_EQ(d->dictionaryValue("list"), std::nullopt);
    EXPECT_EQ(d->boolValue("missing"), std::nullopt);
    EXPECT_TRUE(d->file().empty());
}

TEST(Defaults, PlainReadsFollowTheConversionTable) {
    struct Case {
        DefaultsValue stored;
        bool b;
        int64_t i;
        double x;
        std::optional<std::string> s;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {true, true, 1, 1.0, "1"},
        {false, false, 0, 0.0, "0"},
        {7, true, 7, 7.0, "7"},
        {0, false, 0, 0.0, "0"},
        {-2.75, true, -2, -2.75, "-2.75"},
        {120.0, true, 120, 120.0, "120"},
        {0.4, true, 0, 0.4, "0.4"},
        {1e300, true, std::numeric_limits<int64_t>::max(), 1e300, "1e+300"},
        {"YES", true, 0, 0.0, "YES"},
        {"true", true, 0, 0.0, "true"},
        {"no", false, 0, 0.0, "no"},
        {"  -0042.5abc", true, -42, -42.5, "  -0042.5abc"},
        {"0.5", false, 0, 0.5, "0.5"},
        {"000", false, 0, 0.0, "000"},
        {"99999999999999999999", true, std::numeric_limits<int64_t>::max(), 1e20, "99999999999999999999"},
        {"inf", false, 0, 0.0, "inf"},
        {"", false, 0, 0.0, ""},
        {DefaultsData{1}, false, 0, 0.0, std::nullopt},
        {DefaultsArray{1}, false, 0, 0.0, std::nullopt},
    };
    auto d = Defaults::inMemory();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        d->set("k", c.stored);
        EXPECT_EQ(d->boolForKey("k"), c.b);
        EXPECT_EQ(d->integerForKey("k"), c.i);
        EXPECT_EQ(d->doubleForKey("k"), c.x);
        EXPECT_EQ(d->stringForKey("k"), c.s);
    }
    d->set("k", nan);
    EXPECT_EQ(d->integerForKey("k"), 0);
    EXPECT_FALSE(d->boolForKey("missing"));
    EXPECT_EQ(d->integerForKey("missing"), 0);
    EXPECT_EQ(d->doubleForKey("missing"), 0.0);
    EXPECT_EQ(d->stringForKey("missing"), std::nullopt);
}

TEST(Defaults, UnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
    const char* bad[] = {"not json {", R"({"values":{"a":3}})", R"([1,2])", R"({"values":{"a":{"int":1.5}}})"};
    for (const char* content : bad) {
        SCOPED_TRACE(content);
        test::TempDir dir;
        fs::path file = dir / "suite.json";
        ASSERT_TRUE(writeFileAtomically(file, std::string_view(content)).ok());
        Defaults d(file);
        EXPECT_TRUE(d.dictionaryRepresentation().empty());
        auto names = folderNames(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("suite.json.corrupt-", 0), 0u) << names[0];
        EXPECT_EQ(readFile(dir / names[0]).value(), content);  // nothing lost
        d.set("a", 1);
        d.flush();
        EXPECT_EQ(Defaults(file).intValue("a"), 1);
    }
}

TEST(Defaults, EarlierSetAsideFilesAreKept) {
    test::TempDir dir;
    fs::path file = dir / "s.json";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeFileAtomically(file, "bad " + std::to_string(i)).ok());
        Defaults d(file);
    }
    auto names = folderNames(dir.path());
    ASSERT_EQ(names.size(), 3u);
    std::set<std::string> contents;
    for (const auto& n : names) contents.insert(readFile(dir / n).value());
    EXPECT_EQ(contents, (std::set<std::string>{"bad 0", "bad 1", "bad 2"}));
}

TEST(Defaults, AFileThatCannotBeReadIsNeverOverwritten) {
    test::TempDir dir;
    fs::path file = dir / "odd.json";
    fs::create_directory(file);
    Defaults d(file);
    d.set("a", 1);
    d.flush();
    EXPECT_EQ(d.intValue("a"), 1);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"odd.json"});
}

TEST(Defaults, ConcurrentWritersLoseNothing) {
    test::TempDir dir;
    fs::path file = dir / "router.json";
    {
        Defaults d(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) d.set("t" + std::to_string(t) + "." + std::to_string(i), i);
            });
        for (auto& th : threads) th.join();
    }  // the destructor writes what is pending
    Defaults back(file);
    EXPECT_EQ(back.dictionaryRepresentation().size(), 200u);
    EXPECT_EQ(back.integerForKey("t3.49"), 49);
}

// Two stores opened on one file (here under two spellings of its path) are one store: neither
// overwrites the other's changes when it writes the whole file.
TEST(Defaults, StoresOnOneFileShareTheirValues) {
    test::TempDir dir;
    fs::path file = dir / "shared.json";
    {
        Defaults a(file);
        Defaults b(dir / "./sub/../shared.json");
        a.set("a", 1);
        EXPECT_EQ(b.intValue("a"), 1);
        b.set("b", 2);
        b.remove("a");
        a.set("c", 3);
        EXPECT_EQ(b.file(), dir / "./sub/../shared.json");
    }  // the last one out writes what is pending
    Defaults back(file);
    EXPECT_EQ(back.dictionaryRepresentation(), (DefaultsDictionary{{"b", 2}, {"c", 3}}));

    test::TempDir home;
    paths::setHomeForTesting(home.path());
    {
        Defaults direct(home / ".config/Sorvane/standard.json");
        direct.set("x", true);
        Defaults::standard().set("y", 2.5);
        EXPECT_EQ(Defaults::standard().boolValue("x"), true);
    }
    Defaults::standard().flush();
    EXPECT_EQ(Defaults(home / ".config/Sorvane/standard.json").dictionaryRepresentation(),
              (DefaultsDictionary{{"x", true}, {"y", 2.5}}));
    paths::setHomeForTesting({});
}

TEST(Defaults, SuitesLiveInTheConfigFolder) {
    test::TempDir home;
    paths::setHomeForTesting(home.path());
    Defaults& a = Defaults::suite("fx.banks");
    EXPECT_EQ(&a, &Defaults::suite("fx.banks"));
    EXPECT_EQ(a.file(), home / ".config/Sorvane/fx.banks.json");
    EXPECT_EQ(Defaults::suite("../x/y").file(), home / ".config/Sorvane/_.._x_y.json");
    a.set("bank", 2);
    a.flush();
    EXPECT_TRUE(fs::exists(home / ".config/Sorvane/fx.banks.json"));

    // Another home, other stores.
    test::TempDir other;
    paths::setHomeForTesting(other.path());
    EXPECT_EQ(Defaults::standard().file(), other / ".config/Sorvane/standard.json");
    EXPECT_EQ(Defaults::suite("fx.banks").intValue("bank"), std::nullopt);
    paths::setHomeForTesting({});
}

}  // namespace defaults_test
