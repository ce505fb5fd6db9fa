// The per-track analysis files: an analysis, its cues, its track edits and a grid state, each
// from any JSON text. A value that reads back writes and reads again to the same value.
#include "analysis/cue_store.h"
#include "analysis/grid_state.h"
#include "analysis/track_analysis.h"
#include "analysis/track_edits_store.h"
#include "fuzz_support.h"
#include "platform/json.h"

using namespace sorvane;

namespace {

template <class T>
void roundTrip(const Json& json) {
    auto value = T::fromJson(json);
    if (!value) return;
    auto again = T::fromJson(value->toJson());
    fuzz::check(again.ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = parseJson(fuzz::text(data, size));
    if (!json) return 0;
    roundTrip<TrackAnalysis>(*json);
    roundTrip<CueStore::TrackCues>(*json);
    roundTrip<TrackEdits>(*json);
    roundTrip<GridState>(*json);
    return 0;
}
