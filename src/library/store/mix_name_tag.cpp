#include "library/store/mix_name_tag.h"

#include "library/store/inline_edit.h"

namespace sorvane {

std::string MixNameTag::pick(const std::optional<std::string>& id3, const std::optional<std::string>& mp4) {
    const std::string text = id3 ? *id3 : mp4 ? *mp4 : std::string();
    return InlineEdit::truncated(text);
}

}  // namespace sorvane
