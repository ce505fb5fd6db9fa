// Interchange files from elsewhere: any bytes read as a crateline XML library and as an Apple
// Music property list, and a library that reads is written out again.
#include "fuzz_support.h"
#include "library/interchange/apple_music_library.h"
#include "library/interchange/crateline_library.h"
#include "library/interchange/crateline_xml_export.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::text(data, size);
    if (auto lib = CratelineLibrary::parse(bytes)) {
        std::vector<CratelineXMLExport::Track> tracks;
        for (const auto& [id, t] : lib->tracks) {
            CratelineXMLExport::Track x;
            x.record.title = t.title;
            x.record.url = t.url.value_or(std::filesystem::path());
            x.tonality = t.key;
            if (t.grid) {
                std::optional<std::vector<int64_t>> numbers;
                if (t.grid->beatNumbers) numbers.emplace(t.grid->beatNumbers->begin(), t.grid->beatNumbers->end());
                const GridState g(t.grid->bpm, t.grid->firstBeat, t.grid->firstDownbeat, t.grid->beats, numbers);
                x.beats = CratelineXMLExport::beats(g, t.duration);
            }
            tracks.push_back(std::move(x));
        }
        (void)CratelineXMLExport::data(tracks, {}, "p", "v", "c", CratelineXMLExport::BeatGridMode::changePoints);
    }
    (void)AppleMusicLibrary::parse(bytes);
    return 0;
}
