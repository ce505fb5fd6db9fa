#pragma once
// Streaming XML reading over expat. Safe for files from elsewhere: a document type declaration
// may name its type, but an internal subset (entity declarations and the like) is refused, and
// no external entity or DTD is ever fetched.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace sorvane {

// Attributes of a start tag in document order.
struct XmlAttributes {
    std::vector<std::pair<std::string_view, std::string_view>> items;
    // The value of an attribute, or null when the tag does not carry it.
    const std::string_view* find(std::string_view name) const {
        for (const auto& [n, v] : items)
            if (n == name) return &v;
        return nullptr;
    }
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void end(std::string_view name) = 0;
    // Character data, possibly in several pieces for one text.
    virtual void text(std::string_view) {}
};

struct XmlError {
    std::string message;
    int64_t line = 0;
};

struct XmlReader {
    static Status<XmlError> parse(std::string_view bytes, XmlHandler& handler);
};

}  // namespace sorvane
