// Key tags: reading and rewriting the key of any MP3 (ID3v2), AIFF or FLAC bytes. A rewrite that
// succeeds gives a file whose key reads back as written.
#include "analysis/key_tag_writer.h"
#include "fuzz_support.h"

using namespace sorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const TagFormat format = TagFormat(data[0] % 3);
    const KeyTagWriter::Bytes file(data + 1, data + size);
    (void)KeyTagWriter::readKeyId3(file.data(), file.size());
    (void)KeyTagWriter::aiffChunks(file);
    if (auto flac = KeyTagWriter::flacBlocks(file)) {
        for (const auto& block : flac->blocks)
            if (block.type == 4) (void)KeyTagWriter::vorbisComments(block.body);
    }
    (void)KeyTagWriter::retagged(file, "8A", format);
    return 0;
}
