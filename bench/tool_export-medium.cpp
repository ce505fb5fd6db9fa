// sorvane-export-medium LIBRARY_JSON OUTDIR [--playlist NAME]
// sorvane-export-medium --check OUTDIR [LIBRARY_JSON]
// Writes a medium for stand-alone players from a device library file (the JSON form of a device
// library, whose track objects may carry "beats" and "cues"): HALVORN/crateline/export.pdb,
// exportExt.pdb and the analysis files of every exported track under OUTDIR. It then reads them
// back with the system's own readers and compares tracks, playlists, cues and grids. --playlist
// exports only the playlists of that name and their tracks. --check reads an existing medium
// (comparing with LIBRARY_JSON when given). Exit status 0 when everything reads back.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "library/device_export/device_browse.h"
#include "library/device_export/device_medium.h"
#include "platform/atomic_file.h"
#include "platform/json.h"

using namespace sorvane;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: sorvane-export-medium LIBRARY_JSON OUTDIR [--playlist NAME]\n"
                 "       sorvane-export-medium --check OUTDIR [LIBRARY_JSON]\n");
    return 2;
}

std::optional<DeviceMedium::Source> load(const std::string& file, const std::optional<std::string>& playlist) {
    auto text = readFile(file);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return std::nullopt;
    }
    auto json = parseJson(*text);
    if (!json) {
        std::fprintf(stderr, "%s is not JSON\n", file.c_str());
        return std::nullopt;
    }
    auto source = DeviceMedium::fromJson(*json, playlist);
    if (!source) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), source.error().c_str());
        return std::nullopt;
    }
    return std::move(*source);
}

int report(const std::string& root, const DeviceMedium::Source* expected) {
    const auto findings = DeviceMedium::check(root, expected);
    const auto contents = DeviceBrowse::read(root);
    if (contents)
        std::printf("%zu tracks, %zu top-level playlists, %zu histories\n", contents->tracks.size(),
                    contents->playlists.size(), contents->histories.size());
    for (const auto& f : findings) std::printf("%s\n", f.c_str());
    if (findings.empty()) std::printf("everything reads back\n");
    return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--check") {
        if (argc > 4) return usage();
        std::optional<DeviceMedium::Source> expected;
        if (argc == 4) {
            expected = load(argv[3], std::nullopt);
            if (!expected) return 1;
        }
        return report(argv[2], expected ? &*expected : nullptr);
    }
    if (argc != 3 && argc != 5) return usage();
    std::optional<std::string> playlist;
    if (argc == 5) {
        if (std::string_view(argv[3]) != "--playlist") return usage();
        playlist = argv[4];
    }
    const auto source = load(argv[1], playlist);
    if (!source) return 1;
    if (auto written = DeviceMedium::write(*source, argv[2]); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return report(argv[2], &*source);
}
