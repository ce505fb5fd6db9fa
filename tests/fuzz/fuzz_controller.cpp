// The controller path: any mapping file (the text up to the first NUL) drives a router fed any MIDI
// bytes (the rest), with its lights asked for after each; and the mapping, saved as a MIDI-learn
// file and loaded again, is the same mapping.
#include <algorithm>

#include "control/router/control_router.h"
#include "control/router/midi_learn.h"
#include "fuzz_support.h"
#include "midi/midi_hub.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = std::find(data, data + size, uint8_t(0));
    const size_t textSize = size_t(split - data);
    const auto file = fuzz::scratchFile("in.midi.csv", data, textSize);
    auto imported = CratelineMappingImporter::importProfile(file);
    if (!imported) return 0;
    const ControllerProfile& profile = imported.value();

    const MidiLearnMapping mapping{profile.name, MidiLearnMapping::rowsOf(profile), profile};
    const auto saved = fuzz::scratchFolder() / "saved.midi.csv";
    fuzz::check(bool(mapping.write(saved)));
    auto reloaded = CratelineMappingImporter::importProfile(saved);
    fuzz::check(reloaded.ok());
    fuzz::check(reloaded->name == profile.name);
    const MidiLearnMapping again{profile.name, MidiLearnMapping::rowsOf(reloaded.value()), profile};
    fuzz::check(again.profile() == mapping.profile());

    ControlRouter router(
        mapping.profile(),
        RouterEngine{[](const EngineCommand&) { return true; }, [](int) { return DeckSnapshot{}; }},
        [](ControlRouter::AppAction) {});
    if (textSize >= size) return 0;
    MidiParser parser;
    bool blink = false;
    const uint8_t* bytes = split + 1;
    size_t left = size - textSize - 1;
    while (left > 0) {
        MidiParser::Chunk chunk;
        const size_t used = parser.feed(bytes, left, chunk);
        bytes += used;
        left -= used;
        for (size_t i = 0; i < chunk.count; ++i) {
            if (auto e = MIDIEvent::make("Fuzz MIDI 1", chunk.messages[i].data(), 3, 0)) router.handle(*e);
            (void)router.feedback(blink = !blink);
        }
    }
    router.releaseShift();
    (void)router.takeFailSafe();
    return 0;
}
