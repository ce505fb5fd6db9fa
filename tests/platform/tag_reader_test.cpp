#include <gtest/gtest.h>

extern "C" {
#include <libavutil/mem.h>
}

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/tag_reader.h"
#include "support/synth.h"

namespace sorvane {
namespace tag_reader_test {
namespace {

// A 17-byte AIFF once made the stream-facts reader ask FFmpeg for 1.95 GB: the allocation cap
// was set by the decoder alone, so a process that read tags first ran without it. The child is a
// fresh process, where the tag reader is the first FFmpeg user.
TEST(TagReaderDeathTest, TheFirstFFmpegUseCapsAllocations) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    const auto file = dir / "tiny.aiff";
    std::ofstream(file, std::ios::binary) << std::string("FORM\0\0\0\x09" "AIFFCOMM\x7F", 17);
    EXPECT_EXIT(
        {
            (void)readAudioStreamFacts(file);
            void* big = av_malloc(size_t(300) << 20);
            const bool capped = big == nullptr;
            av_free(big);
            std::_Exit(capped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tag_reader_test
}  // namespace sorvane
