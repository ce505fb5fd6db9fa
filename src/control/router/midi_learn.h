#pragma once
// MIDI learn as far as connecting a controller needs it: a mapping is the user's own table of
// bindings (one row per function with its input and light codes), made from a controller profile
// and turned back into one; mappings are kept as comma-separated mapping files, one per profile
// name, in the store folder "MidiMappings". The mapping-file reader serves them and the outside
// software's mapping files alike.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/router/controller_profile.h"
#include "control/router/mapping_import.h"
#include "platform/atomic_file.h"
#include "platform/result.h"

namespace sorvane {

// What kind of physical control a row expects.
enum class MidiLearnType { button, buttonForPad, pad, knob7, knob14, rotary, indicator, value, fixed };

struct MidiLearnRow {
    uint64_t id = 0;  // new for every row made; never stored
    std::string function;
    std::string control;
    std::optional<int> deck;  // 1...4
    MidiLearnType type = MidiLearnType::button;
    std::string csvType;      // the file's type name; written only for `fixed` rows
    std::optional<uint16_t> midiIn, midiOut;  // status byte × 256 + first data byte
    std::map<std::string, std::string> options;
    std::string comment;
    bool operator==(const MidiLearnRow&) const = default;

    static uint64_t newID();
    // "%04X"; empty for no code.
    static std::string hex(std::optional<uint16_t> code);
};

struct MidiLearnMapping {
    std::string name;
    std::vector<MidiLearnRow> rows;
    std::optional<ControllerProfile> defaults;

    // The rows of a profile's bindings: inputs first; an output joins the row of its input.
    static std::vector<MidiLearnRow> rowsOf(const ControllerProfile& profile);
    // The profile the mapping describes; the defaults supply match names, handshake and jog.
    ControllerProfile profile() const;
    // The mapping file's text.
    std::string csv() const;
    // Creates the folder, then replaces the file whole.
    Status<FileError> write(const std::filesystem::path& file) const;
};

namespace MidiLearnStore {
std::filesystem::path directory();
// The file of a name: "/", ":" and "\" become "_", then ".midi.csv".
std::filesystem::path url(const std::string& name);
// The saved mapping of a profile; none when there is no file or it cannot be read.
std::optional<MidiLearnMapping> saved(const ControllerProfile& profile);
Status<FileError> save(const MidiLearnMapping& mapping);
void remove(const std::string& name);
}  // namespace MidiLearnStore

}  // namespace sorvane
