#include "control/router/beat_fx_mode_launch.h"

namespace sorvane {

std::array<bool, 2> BeatFxModeLaunch::multi(const std::optional<DefaultsArray>& saved,
                                            const std::vector<bool>& singleShown) {
    std::array<bool, 2> modes{};
    for (size_t u = 0; u < 2; ++u) {
        const DefaultsDictionary* unit = nullptr;
        if (saved && u < saved->size()) unit = std::get_if<DefaultsDictionary>(&(*saved)[u].v);
        if (unit) {
            if (const int64_t* m = dictionaryEntry<int64_t>(*unit, savedKey); m && *m != 0) {
                modes[u] = true;
                continue;
            }
            if (const int64_t* m = dictionaryEntry<int64_t>(*unit, "multi"); m && *m == 1) {
                modes[u] = true;
                continue;
            }
        }
        modes[u] = u < singleShown.size() ? !singleShown[u] : true;
    }
    return modes;
}

std::vector<EngineCommand> BeatFxModeLaunch::commands(const std::array<bool, 2>& multi) {
    return {EngineCommand::fxMode(1, multi[0]), EngineCommand::fxMode(2, multi[1])};
}

}  // namespace sorvane
