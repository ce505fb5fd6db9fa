#pragma once
// The automatic collection export at quit: its settings, its default folder (the "crateline/xml"
// folder of the user's Dropbox, found from the Dropbox client's information file) and its target
// file; and the first crateline XML check, which turns the browser's crateline XML entry on once,
// the first time a library file is found at the configured import path.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sorvane {

class Defaults;

struct CollectionAutoExport {
    static constexpr const char* enableKey = "CollectionAutoExportEnable";
    static constexpr bool enableDefault = false;
    static constexpr const char* directoryKey = "CollectionAutoExportXmlFile";  // a folder, not a file
    static constexpr const char* fileName = "crateline.xml";

    // The Dropbox folder (business or personal) named by "~/.dropbox/info.json"; none unless an
    // absolute path is there.
    static std::optional<std::string> dropboxPath(const std::filesystem::path& home, bool business);
    // The business Dropbox folder, else the personal one, with "crateline/xml" appended; empty
    // without either. `create` makes the folder when nothing is there (a failure is ignored).
    static std::string defaultDirectory(const std::filesystem::path& home, bool create);
    // The stored folder (an empty one included), else the default.
    static std::string directory(const std::optional<std::string>& stored, const std::filesystem::path& home,
                                 bool create);
    // The export file in the folder: none unless on, the folder is named and something is there.
    static std::optional<std::filesystem::path> target(bool enabled, const std::string& directory);
    // The file the quit step writes for these settings, or none: off (only a Boolean true is on),
    // no folder, or a folder that is gone. The default folder is made when it is the one in use.
    static std::optional<std::filesystem::path> quitTarget(const Defaults& defaults, const std::filesystem::path& home);
};

struct CratelineXmlCheck {
    static constexpr const char* key = "CratelineXmlChecked";
    static constexpr const char* showKey = "showClXml";
    static constexpr const char* pathKey = "cratelineXML";
    // True when it acted: the file exists, so the browser's crateline XML entry is turned on and
    // the check never acts again.
    static bool run(Defaults& defaults, const std::optional<std::string>& xmlPath,
                    const std::function<bool(const std::string&)>& fileExists);
    // Something is there and it is not a folder.
    static bool existsAsFile(const std::string& path);
};

}  // namespace sorvane
