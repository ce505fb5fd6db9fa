#pragma once
// The outside DJ software's deck settings that give some settings their first value. Its settings
// file is not read yet; these are the built-in values a missing file falls back to.
namespace sorvane {

struct CratelineDeckSettings {
    bool loadLock = false;
    bool autoInstantDoubles = false;
    bool snapQuantize = true;
    bool hotCueQuantize = true;
    bool loopQuantize = true;
    bool reverseQuantize = true;
    bool jogSampler = false;

    static CratelineDeckSettings dj() { return {}; }
};

}  // namespace sorvane
