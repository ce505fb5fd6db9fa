#pragma once
// The user's own tags, grouped in categories that the browser shows as columns.
#include <string>
#include <vector>

namespace sorvane {

struct MyTag {
    std::string id;
    std::string name;
    bool operator==(const MyTag&) const = default;
};

struct MyTagCategory {
    std::string id;
    std::string name;
    std::vector<MyTag> tags;
    bool operator==(const MyTagCategory&) const = default;

    // The four categories of a new library; tag identifiers are "<category>.<index>".
    static std::vector<MyTagCategory> defaults();
};

}  // namespace sorvane
