#pragma once
// Per-deck and per-panel choices kept in the user defaults under the outside software's own
// setting names ("Player" and the deck index from 0), and the export-mode layout enumerations.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class Defaults;

namespace ExportSyncKeep {
enum class LayoutAction { pauseOthers, restoreSync };
}

enum class ExportWindowLayout { onePlayer = 1, twoPlayer, dualPlayer, simplePlayer, fullBrowser };
std::optional<ExportWindowLayout> exportWindowLayout(int rawValue);
int playerHeight(ExportWindowLayout layout);

namespace MasterTempoKeep {
std::optional<std::string> key(int deck);
bool saved(int deck, const Defaults& defaults);
void save(int deck, bool on, Defaults& defaults);
std::vector<bool> launch(const Defaults& defaults);
std::optional<bool> exportLayout(ExportSyncKeep::LayoutAction action, int deck, const Defaults& defaults);
}  // namespace MasterTempoKeep

namespace AutoBeatLoopKeep {
constexpr int defaultValue = 11;
std::string key(int deck);
std::optional<int> index(int value);
std::optional<int> value(double beats);
double saved(int deck, const Defaults& defaults);
void save(int deck, double beats, Defaults& defaults);
double step(double beats, bool up);
inline bool stepSaves(bool looping) { return !looping; }
}  // namespace AutoBeatLoopKeep

namespace ExportSyncKeep {
std::string key(int deck);
bool saved(int deck, const Defaults& defaults);
void save(int deck, bool on, Defaults& defaults);
LayoutAction action(ExportWindowLayout layout);
}  // namespace ExportSyncKeep

namespace SamplerCaptureSettings {
constexpr const char* folderKey = "SamplerSaveDirectory";
constexpr const char* bankKey = "SlicerCaptureSaveBank";
constexpr int defaultBank = 4;
int bank(const Defaults& defaults);
void setBank(int bank, Defaults& defaults);
std::optional<std::filesystem::path> folder(const Defaults& defaults);
void setFolder(const std::optional<std::filesystem::path>& folder, Defaults& defaults);
int slicerTarget(int bank, bool slot16);
}  // namespace SamplerCaptureSettings

enum class FxPanelLayout { beatFX = 1, soundColorFX, both };
namespace FxPanelLayoutKeep {
constexpr const char* key = "FxPanelLayoutType";
FxPanelLayout saved(const Defaults& defaults);
std::optional<FxPanelLayout> fromRaw(int rawValue);
inline bool showsBeatFX(FxPanelLayout l) { return l != FxPanelLayout::soundColorFX; }
inline bool showsSoundColorFX(FxPanelLayout l) { return l != FxPanelLayout::beatFX; }
}  // namespace FxPanelLayoutKeep

namespace ExportBeatJump {
constexpr int defaultID = 2;
double beats(int id);
}
namespace ExportHotCues {
inline int shown(bool exportMode) { return exportMode ? 8 : 16; }
}

}  // namespace sorvane
