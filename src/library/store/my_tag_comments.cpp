#include "library/store/my_tag_comments.h"

#include <cstring>

namespace sorvane {

int64_t MyTagComments::scalarCount(const std::string& text) {
    int64_t n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string MyTagComments::base(const std::string& comment) {
    const auto at = comment.find(open);
    return at == std::string::npos ? comment : comment.substr(0, at);
}

std::string MyTagComments::comment(const std::string& existing, const std::vector<std::string>& tagNames) {
    std::string text = base(existing);
    int64_t length = scalarCount(text);
    bool opened = false;  // the text now holds " /* "
    for (const auto& name : tagNames) {
        if (name.empty()) continue;
        const std::string addition = (opened ? std::string(separator) : std::string(open)) + name;
        const int64_t additionLength = scalarCount(addition);
        if (length + additionLength > limit) continue;
        text += addition;
        length += additionLength;
        opened = true;
    }
    if (opened) text += close;
    return text;
}

}  // namespace sorvane
