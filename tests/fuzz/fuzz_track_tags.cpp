// Track tags: any bytes as an audio file of each kind (the first byte picks the extension) read by
// the track readers with their picking rules: tags, numbers, file facts and artwork. A regular file
// always reads as readable.
#include "fuzz_support.h"
#include "model/library/track_readers.h"
#include "platform/tag_reader.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const names[] = {"in.mp3", "in.m4a", "in.flac", "in.wav", "in.aiff", "in.ogg", "in.mp4", "in"};
    if (size < 1) return 0;
    const auto file = fuzz::scratchFile(names[data[0] % 8], data + 1, size - 1);
    const auto all = TrackReaders::readAll(file);
    fuzz::check(all.readable);
    const FileMetadata m = readMetadata(file);
    fuzz::check(TrackReaders::tags(m) == all.tags);
    fuzz::check(TrackReaders::numbers(m) == all.numbers);
    (void)TrackReaders::readArtwork(file);
    return 0;
}
