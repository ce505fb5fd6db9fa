#pragma once
// The my-tag block at the end of a track's comment: "base /* Name / Name */".
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

struct MyTagComments {
    static constexpr const char* open = " /* ";
    static constexpr const char* separator = " / ";
    static constexpr const char* close = " */";
    static constexpr int64_t limit = 253;  // Unicode scalars before the closing mark

    // The comment up to its first " /* " (the whole comment when there is none).
    static std::string base(const std::string& comment);
    // The base with the non-empty names that fit appended, and the closing mark when any did.
    static std::string comment(const std::string& existing, const std::vector<std::string>& tagNames);
    // Number of Unicode scalar values of UTF-8 text.
    static int64_t scalarCount(const std::string& text);
};

}  // namespace sorvane
