#include "library/store/my_tag.h"

namespace sorvane {

std::vector<MyTagCategory> MyTagCategory::defaults() {
    struct Def {
        const char* id;
        const char* name;
        std::vector<const char*> tags;
    };
    const Def defs[] = {
        {"genre", "Genre", {"Acid House", "Deep House", "Nu Disco", "Electro House", "Bass Music"}},
        {"components", "Components", {"Sub Bass", "Percussion"}},
        {"situation", "Situation",
         {"Main Floor", "Second Floor", "Lounge", "Mid Night", "Morning", "Build up", "Peak Time", "Build down"}},
        {"untitled", "Untitled Column", {}},
    };
    std::vector<MyTagCategory> out;
    for (const auto& d : defs) {
        MyTagCategory c{d.id, d.name, {}};
        for (size_t i = 0; i < d.tags.size(); ++i)
            c.tags.push_back({std::string(d.id) + "." + std::to_string(i), d.tags[i]});
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace sorvane
