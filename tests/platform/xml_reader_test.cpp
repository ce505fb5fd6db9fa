#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/property_list.h"
#include "platform/xml_reader.h"

namespace sorvane {
namespace xml_reader_test {
namespace {

struct Recorder final : XmlHandler {
    std::vector<std::string> events;
    void start(std::string_view name, const XmlAttributes& a) override {
        std::string e = "<" + std::string(name);
        for (const auto& [k, v] : a.items) e += " " + std::string(k) + "=" + std::string(v);
        events.push_back(e);
    }
    void end(std::string_view name) override { events.push_back("/" + std::string(name)); }
};

TEST(XmlReader, ElementsAttributesAndEscapes) {
    Recorder r;
    ASSERT_TRUE(XmlReader::parse("<?xml version=\"1.0\"?><A x=\"1 &amp; &quot;2&quot;\"><B/></A>", r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"<A x=1 & \"2\"", "<B", "/B", "/A"}));
}

TEST(XmlReader, RefusesDeclarationsAndNeverFetchesOutside) {
    const char* cases[] = {
        // entity expansion ("billion laughs")
        "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]><a>&y;</a>",
        // an external entity naming a local file
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
        // an undeclared entity
        "<a>&nothing;</a>",
        // not well formed
        "<a><b></a>",
        "",
    };
    for (const char* text : cases) {
        Recorder r;
        EXPECT_FALSE(XmlReader::parse(text, r)) << text;
    }
    // A document type that only names an outside DTD is read without fetching it.
    Recorder r;
    EXPECT_TRUE(XmlReader::parse("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist/>",
                                 r));
}

TEST(PropertyList, ValuesAndShapeErrors) {
    auto p = PropertyList::parse(
        "<plist version=\"1.0\"><dict><key>S</key><string>a &amp; b</string><key>I</key><integer>-42</integer>"
        "<key>R</key><real>1.5</real><key>T</key><true/><key>D</key><date>2001-01-02T00:00:01Z</date>"
        "<key>A</key><array><integer>1</integer><string/></array></dict></plist>");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p->string("S"), "a & b");
    EXPECT_EQ(*p->integerValue("I"), -42);
    EXPECT_EQ(p->find("R", PropertyList::Kind::real)->real, 1.5);
    EXPECT_TRUE(p->find("T", PropertyList::Kind::boolean)->boolean);
    EXPECT_EQ(p->find("D", PropertyList::Kind::date)->real, 86401.0);
    EXPECT_EQ(p->find("A", PropertyList::Kind::array)->items.size(), 2u);
    EXPECT_EQ(p->find("S", PropertyList::Kind::integer), nullptr);  // another kind counts as absent

    for (const char* bad : {"<plist><dict><string>no key</string></dict></plist>",
                            "<plist><integer>12x</integer></plist>", "<plist><dict><key>a</key><frob/></dict></plist>",
                            "not xml"})
        EXPECT_FALSE(PropertyList::parse(bad)) << bad;
}

}  // namespace
}  // namespace xml_reader_test
}  // namespace sorvane
