#include <gtest/gtest.h>

#include <set>

#include "platform/hashing.h"

namespace hashing_test {

using namespace sorvane;

TEST(Hashing, KnownAnswers) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hexPrefix(sha256("abc"), 16), "ba7816bf8f01cfea414140de5dae2223");
    EXPECT_EQ(fnv1a64("/Music/a.mp3"), 0x27f9e21f5198a695ull);
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a32(""), 0x811c9dc5u);
    EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a32("foobar"), 0xbf9cf968u);
}

TEST(Hashing, UUIDsAreUpperCaseVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string u = makeUUID();
        ASSERT_TRUE(isUUID(u)) << u;
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos) << u;
        for (char c : u) EXPECT_FALSE(c >= 'a' && c <= 'z') << u;
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(isUUID("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"})
        EXPECT_FALSE(isUUID(bad)) << bad;
}

}  // namespace hashing_test
