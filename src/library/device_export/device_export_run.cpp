// The export run: tracks copied and described on the medium, playlists merged, settings files and
// both player databases rewritten, the manifest kept in step.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "library/device_export/device_audio_info.h"
#include "library/device_export/device_export_naming.h"
#include "library/device_export/device_exporter.h"
#include "library/device_export/device_pdb.h"
#include "platform/atomic_file.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using Manifest = DeviceExporter::Manifest;

bool runExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::span<const uint8_t> runView(const std::string& bytes) {
    return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

uint32_t runNextSort(const Manifest& m, uint32_t parent) {
    bool any = false;
    uint32_t largest = 0;
    for (const auto& p : m.playlists)
        if (p.playlist.parentID == parent) {
            any = true;
            largest = std::max(largest, p.playlist.sortOrder);
        }
    if (!any) return 0;
    return largest == 0xFFFFFFFFu ? largest : largest + 1;
}

void runMerge(const DeviceExporter::Node& node, uint32_t parent, Manifest& m,
              const std::map<std::string, uint32_t>& idOf) {
    std::vector<uint32_t> ids;
    for (const auto& key : node.trackKeys)
        if (auto it = idOf.find(key); it != idOf.end()) ids.push_back(it->second);
    auto found = std::find_if(m.playlists.begin(), m.playlists.end(),
                              [&](const auto& p) { return p.sourceID == node.sourceID; });
    if (found != m.playlists.end()) {
        auto& p = found->playlist;
        p.name = node.name;
        if (p.parentID != parent) {
            p.parentID = parent;
            p.sortOrder = runNextSort(m, parent);
        }
        p.isFolder = node.isFolder;
        if (!node.isFolder) p.trackIDs = ids;
    } else {
        const auto id = m.takePlaylistID();
        if (!id) return;
        DevicePlaylist p{*id, parent, node.name, node.isFolder, runNextSort(m, parent),
                         node.isFolder ? std::vector<uint32_t>{} : ids};
        m.playlists.push_back({node.sourceID, std::move(p)});
    }
    uint32_t self = 0;
    for (const auto& p : m.playlists)
        if (p.sourceID == node.sourceID) {
            self = p.playlist.id;
            break;
        }
    for (const auto& child : node.children) runMerge(child, self, m, idOf);
}

void runDeleteQuietly(const fs::path& p) { ::unlink(p.c_str()); }

}  // namespace

std::string DeviceExporter::uniqueDevicePath(const Item& item, std::set<std::string>& used,
                                             const std::function<bool(const std::string&)>& taken,
                                             const std::function<bool(const std::string&)>& folderFailed) {
    const auto path = DeviceExportNaming::devicePath(
        item.source.string(), item.artist, item.album, folderFailed,
        [&](const std::string& candidate) { return used.contains(toLower(candidate)) || taken(candidate); });
    used.insert(toLower(path));
    return path;
}

std::string DeviceExporter::uniqueAnalysisPath(const std::string& devicePath, std::set<std::string>& used,
                                               const std::function<bool(const std::string&)>& taken,
                                               const std::function<std::vector<std::string>(const std::string&)>& namesInFolder) {
    const std::string folder = DeviceExportNaming::analysisFolder(devicePath);
    std::vector<std::string> rejected;
    for (;;) {
        const auto candidate = DeviceExportNaming::analysisPath(devicePath, [&](const std::string& f) {
            auto names = namesInFolder(f);
            for (const auto& u : used) {
                const auto slash = u.rfind('/');
                if (slash != std::string::npos && u.substr(0, slash) == folder) names.push_back(u.substr(slash + 1));
            }
            names.insert(names.end(), rejected.begin(), rejected.end());
            return names;
        });
        if (!used.contains(candidate) && !taken(candidate)) {
            used.insert(candidate);
            return candidate;
        }
        rejected.push_back(candidate.substr(candidate.rfind('/') + 1));
    }
}

std::vector<std::string> DeviceExporter::filesInFolder(const Path& root, const std::string& folder) {
    std::vector<std::string> names;
    const auto dir = onMedium(root, folder);
    if (!dir) return names;
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) continue;
        std::error_code e2;
        if (fs::exists(it->path(), e2) && !fs::is_directory(it->path(), e2)) names.push_back(name);
    }
    return names;
}

std::string DeviceExporter::safeName(const std::string& name, const std::string& fallback) {
    // Characters here are Unicode scalars; control and format characters count as unsafe.
    std::u16string text = toUTF16(name);
    std::u16string out;
    for (char16_t c : text) {
        const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                            c == '>' || c == '|' || c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD ||
                            (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
                            (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
        out.push_back(unsafe ? u'_' : c);
    }
    auto isWhite = [](char16_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000; };
    while (!out.empty() && isWhite(out.front())) out.erase(out.begin());
    while (!out.empty() && isWhite(out.back())) out.pop_back();
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    auto result = fromUTF16(out);
    const auto clusters = graphemeClusters(result);
    if (clusters.size() > 120) {
        result.clear();
        for (size_t i = 0; i < 120; ++i) result += clusters[i];
    }
    return result.empty() ? fallback : result;
}

::sorvane::Result<DeviceExporter::Result, DeviceExporter::ExportError> DeviceExporter::exportRun(
    const Request& request, const Progress& progress, const Cancelled& isCancelled) {
    using Kind = ExportError::Kind;
    const Path& root = request.root;
    std::error_code rootError;
    if (!fs::is_directory(root, rootError)) return fail(ExportError::of(Kind::unwritable, root.string()));
    MediumLock lock(root);

    // Phase 1: open the medium.
    auto read = readManifest(root);
    if (read.state == ManifestState::newer) return fail(ExportError::of(Kind::newerManifest));
    if (auto refused = refusal(root, read.manifest)) return fail(*refused);
    const bool hadManifest = read.manifest.has_value();
    Manifest manifest = read.manifest.value_or(Manifest{});
    const std::string day = dayString(request.date);
    auto space = [&](const Path& r) -> Space {
        if (request.volumeSpace) return request.volumeSpace(r);
        const auto room = DeviceExportNaming::volumeSpace(r);
        return {room.total, room.free};
    };
    for (const char* folder : {"HALVORN/crateline", "HALVORN/USBANLZ", "Contents", ".sorvane"}) {
        std::error_code ec;
        fs::create_directories(root / folder, ec);
        if (ec || !fs::is_directory(root / folder)) return fail(ExportError::of(Kind::unwritable, root.string()));
    }
    if (!hadManifest)
        if (auto w = writeManifest(root, manifest); !w) return fail(w.error());

    // Phase 2: bookkeeping.
    std::set<std::string> usedDevice, usedAnalysis, knownArtwork;
    for (const auto& [key, t] : manifest.tracks) {
        usedDevice.insert(toLower(t.track.devicePath));
        usedAnalysis.insert(t.track.analysisPath);
        if (t.track.artworkPath) knownArtwork.insert(*t.track.artworkPath);
    }
    std::vector<Path> created;
    Result result;

    auto cancelWrite = [&]() -> ::sorvane::Result<Result, ExportError> {
        if (auto w = writeManifest(root, manifest); !w) {
            for (const auto& f : created) runDeleteQuietly(f);
            return fail(w.error());
        }
        syncMedium(root);
        return fail(ExportError::of(Kind::cancelled));
    };

    // Phase 3: the items.
    const size_t n = request.items.size();
    for (size_t i = 0; i < n; ++i) {
        const Item& item = request.items[i];
        if (isCancelled && isCancelled()) return cancelWrite();
        if (progress) progress(double(i) / double(std::max<size_t>(n, 1)), item.title);
        const std::string sourcePath = item.source.string();
        auto failed = [&](Reason reason) { result.failures.push_back({sourcePath, reason}); };
        const auto stamp = fileStamp(item.source);
        if (!stamp) {
            failed(Reason::missing);
            continue;
        }
        if (stamp->size >= (uint64_t(1) << 32)) {
            failed(Reason::tooLarge);
            continue;
        }
        const auto room = space(root);
        if (DeviceExportNaming::roomRefused(int64_t(stamp->size), room.total, room.free)) {
            failed(Reason::notEnoughSpace);
            result.leftOutAfterNoRoom = int64_t(n - i - 1);
            break;
        }

        // Identity and paths.
        const auto existingIt = manifest.tracks.find(item.sourceKey);
        const ManifestTrack* existing = existingIt == manifest.tracks.end() ? nullptr : &existingIt->second;
        uint32_t id = 0;
        std::string devicePath, analysisPath;
        bool inPlace = false;
        if (existing) {
            id = existing->track.id;
            devicePath = existing->track.devicePath;
            analysisPath = existing->track.analysisPath;
            inPlace = existing->inPlace.value_or(false);
        } else {
            const auto taken = manifest.takeTrackID();
            if (!taken) {
                failed(Reason::writeFailed);
                continue;
            }
            id = *taken;
            const auto here = DeviceExportNaming::inPlacePath(item.source, root);
            if (here && !usedDevice.contains(toLower(*here)) && onMedium(root, *here)) {
                devicePath = *here;
                usedDevice.insert(toLower(*here));
                inPlace = true;
            } else {
                devicePath = uniqueDevicePath(
                    item, usedDevice,
                    [&](const std::string& p) {
                        const auto f = onMedium(root, p);
                        return !f || runExists(*f);
                    },
                    [&](const std::string& p) {
                        const auto f = onMedium(root, p);
                        if (!f) return true;
                        std::error_code ec;
                        fs::create_directories(*f, ec);
                        return bool(ec) || !fs::is_directory(*f);
                    });
            }
            analysisPath = uniqueAnalysisPath(
                devicePath, usedAnalysis,
                [&](const std::string& p) {
                    for (const char* ext : {"DAT", "EXT", "2EX"}) {
                        const auto f = onMedium(root, withExtension(p, ext));
                        if (!f || runExists(*f)) return true;
                    }
                    return false;
                },
                [&](const std::string& folder) { return filesInFolder(root, folder); });
        }
        // Paths from the manifest are outside input: nothing is written outside the root.
        const auto deviceFile = onMedium(root, devicePath);
        std::optional<Path> analysisFiles[3];
        const char* extensions[3] = {"DAT", "EXT", "2EX"};
        for (int k = 0; k < 3; ++k) analysisFiles[k] = onMedium(root, withExtension(analysisPath, extensions[k]));
        if (!deviceFile || !analysisFiles[0] || !analysisFiles[1] || !analysisFiles[2]) {
            failed(Reason::writeFailed);
            continue;
        }

        // Dates.
        const std::string dateAdded = dayString(item.added.value_or(request.date));
        const std::string dateCreated = item.dateCreated.empty() ? creationDay(item.source) : item.dateCreated;

        // Row check.
        DeviceTrack provisional;
        provisional.id = id;
        provisional.title = item.title;
        provisional.comment = item.comment;
        provisional.duration = item.duration;
        std::string extension = item.source.extension().string();
        if (!extension.empty()) extension = extension.substr(1);
        provisional.fileType = deviceFileTypeForExtension(extension);
        provisional.dateAdded = dateAdded;
        provisional.analyzeDate = day;
        provisional.devicePath = devicePath;
        provisional.analysisPath = analysisPath;
        provisional.mixName = item.mixName;
        provisional.lyricist = item.lyricist;
        provisional.releaseDate = item.releaseDate;
        provisional.dateCreated = dateCreated;
        provisional.sampleRate = 44100;
        provisional.sampleDepth = 16;
        if (!DevicePDB::fitted(provisional)) {
            failed(Reason::rowTooLarge);
            continue;
        }

        // Audio file.
        std::vector<Path> own;
        bool copiedNow = false;
        const bool sameSource = existing && existing->sourceSize == stamp->size && existing->sourceModified == stamp->modified;
        if (inPlace) {
            ++result.copySkipped;
        } else if (const auto onDevice = fileStamp(*deviceFile); sameSource && onDevice && onDevice->size == stamp->size) {
            ++result.copySkipped;
        } else {
            if (!copy(item.source, *deviceFile)) {
                failed(Reason::copyFailed);
                continue;
            }
            ++result.copied;
            copiedNow = true;
            if (!existing) own.push_back(*deviceFile);
        }

        // Audio facts: kept from the last export while the source is the same file.
        DeviceAudioInfo info;
        std::string lowerExt = toLower(extension);
        if (sameSource && (lowerExt != "mp3" || existing->mp3SampleCount)) {
            info.sampleRate = existing->track.sampleRate;
            info.sampleDepth = existing->track.sampleDepth;
            info.bitrate = existing->track.bitrate;
            info.mp3SampleCount = existing->mp3SampleCount.value_or(0);
        } else {
            info = DeviceAudioInfo::read(item.source, stamp->size, item.duration);
        }

        // Analysis files.
        DeviceAnalysis analysis{devicePath,  item.duration,     item.beats,
                                item.cues,   item.waveform,     item.waveformShift,
                                info.mp3SampleCount, item.cratelineSections, item.vocal};
        const DeviceAnalysisFiles::Bytes files[3] = {DeviceAnalysisFiles::dat(analysis), DeviceAnalysisFiles::ext(analysis),
                                                     DeviceAnalysisFiles::twoEx(analysis)};
        Bytes all;
        for (const auto& f : files) all.insert(all.end(), f.begin(), f.end());
        const std::string hash = sha(all);
        const bool allThere = runExists(*analysisFiles[0]) && runExists(*analysisFiles[1]) && runExists(*analysisFiles[2]);
        if (existing && existing->analysisHash == hash && allThere) {
            ++result.analysisUnchanged;
        } else {
            bool ok = true;
            for (int k = 0; k < 3 && ok; ++k) ok = bool(replace(*analysisFiles[k], files[k]));
            ++result.analysisWritten;
            if (!ok) {
                failed(Reason::writeFailed);
                if (!existing) {
                    if (copiedNow) runDeleteQuietly(*deviceFile);
                    for (const auto& f : analysisFiles) {
                        runDeleteQuietly(*f);
                        runDeleteQuietly(stagingPath(*f));
                    }
                }
                continue;
            }
            if (!existing)
                for (const auto& f : analysisFiles) own.push_back(*f);
        }

        // Artwork.
        std::optional<std::string> artworkPath = existing ? existing->track.artworkPath : std::nullopt;
        if (item.artwork) {
            const std::string base = "/HALVORN/Artwork/00001/a" + std::to_string(id);
            std::optional<std::string> candidate =
                existing && existing->track.artworkPath ? *existing->track.artworkPath : base + ".jpg";
            auto companion = [](const std::string& p) { return p.substr(0, p.rfind('.')) + "_m.jpg"; };
            auto isFree = [&](const std::string& p) {
                const auto a = onMedium(root, p), b = onMedium(root, companion(p));
                return a && b && !runExists(*a) && !runExists(*b);
            };
            bool known = knownArtwork.contains(*candidate);
            if (!known && !isFree(*candidate)) {
                candidate.reset();
                for (int k = 2; k <= 1000; ++k) {
                    const std::string t = base + "_" + std::to_string(k) + ".jpg";
                    if (knownArtwork.contains(t)) {
                        candidate = t;
                        known = true;
                        break;
                    }
                    if (isFree(t)) {
                        candidate = t;
                        break;
                    }
                }
            }
            if (candidate) {
                if (writeArtwork(*item.artwork, root, *candidate)) {
                    artworkPath = *candidate;
                    if (!known) {
                        knownArtwork.insert(*candidate);
                        for (const auto& p : {*candidate, companion(*candidate)})
                            if (auto f = onMedium(root, p)) own.push_back(*f);
                    }
                } else if (!known) {
                    for (const auto& p : {*candidate, companion(*candidate)})
                        if (auto f = onMedium(root, p)) runDeleteQuietly(*f);
                }
            }
        }

        // Store.
        DeviceTrack t;
        t.id = id;
        t.title = item.title;
        t.artist = item.artist;
        t.album = item.album;
        t.genre = item.genre;
        t.label = item.label;
        t.composer = item.composer;
        t.remixer = item.remixer;
        t.comment = item.comment;
        t.keyName = item.keyName;
        t.bpm = item.bpm;
        t.duration = item.duration;
        t.year = item.year;
        t.trackNumber = item.trackNumber;
        t.playCount = item.playCount;
        t.rating = item.rating;
        t.color = item.color;
        t.sampleRate = info.sampleRate;
        t.bitrate = info.bitrate;
        t.sampleDepth = info.sampleDepth;
        t.fileSize = stamp->size;
        t.fileType = provisional.fileType;
        t.dateAdded = dateAdded;
        t.analyzeDate = day;
        t.devicePath = devicePath;
        t.analysisPath = analysisPath;
        t.artworkPath = artworkPath;
        t.discNumber = item.discNumber;
        t.originalArtist = item.originalArtist;
        t.mixName = item.mixName;
        t.lyricist = item.lyricist;
        t.releaseDate = item.releaseDate;
        t.hotCueAutoLoad = item.hotCueAutoLoad;
        t.dateCreated = dateCreated;
        ManifestTrack entry{std::move(t), stamp->size, stamp->modified, hash,
                            inPlace ? std::optional<bool>(true) : std::nullopt,
                            existing ? existing->myTags : std::nullopt,
                            info.mp3SampleCount ? std::optional<uint32_t>(info.mp3SampleCount) : std::nullopt};
        manifest.tracks[item.sourceKey] = std::move(entry);
        created.insert(created.end(), own.begin(), own.end());
    }

    // Phase 4: after the items.
    if (isCancelled && isCancelled()) return cancelWrite();
    std::map<std::string, uint32_t> idOf;
    for (const auto& [key, t] : manifest.tracks) idOf[key] = t.track.id;
    if (!request.replacePlaylists.empty())
        std::erase_if(manifest.playlists, [&](const ManifestPlaylist& p) {
            return !p.playlist.isFolder && request.replacePlaylists.contains(p.playlist.id);
        });
    for (const auto& node : request.playlists) runMerge(node, 0, manifest, idOf);
    if (request.appendTo) result.appended = append(*request.appendTo, idOf, manifest);
    if (request.mySettings) writeMySettings(*request.mySettings, root, manifest, result);
    auto part = myTagPart(manifest);
    DeviceMyTags::takeMyTags(request.myTags, part);
    const auto extBytes = DeviceMyTags::extData(part);
    DeviceMyTags::noteExt(extBytes, part);
    takeMyTagPart(part, manifest);

    const auto oldPdb = readFile(root / databasePath);
    const auto history = oldPdb ? DevicePDB::history(runView(*oldPdb)) : DeviceHistory{};
    const auto report = DevicePDB::build(library(manifest, day), history);
    for (uint32_t leftOut : report.tracksLeftOut)
        for (const auto& [key, t] : manifest.tracks)
            if (t.track.id == leftOut) {
                result.failures.push_back({key, Reason::rowTooLarge});
                break;
            }
    result.historyRowsLeftOut = report.rowsLeftOut;

    if (auto w = writeManifest(root, manifest); !w) {
        for (const auto& f : created) runDeleteQuietly(f);
        return fail(w.error());
    }
    if (!replace(root / databasePath, report.data))
        return fail(ExportError::of(Kind::unwritable, (root / databasePath).string()));
    if (!replace(root / extDatabasePath, extBytes))
        return fail(ExportError::of(Kind::unwritable, (root / extDatabasePath).string()));
    syncMedium(root);
    result.tracksOnDevice = int64_t(manifest.tracks.size());
    result.playlistsOnDevice = int64_t(manifest.playlists.size());
    if (progress) progress(1.0, "");
    return result;
}

}  // namespace sorvane
