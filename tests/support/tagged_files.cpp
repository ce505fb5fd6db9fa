#include "support/tagged_files.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include "support/synth.h"

namespace sorvane::test {

void writeTaggedWav(const std::filesystem::path& path, const std::map<std::string, std::string>& frames,
                    double seconds) {
    writeWav(path, toStereo(sine(440, seconds, 44100), 44100));
    if (frames.empty()) return;
    TagLib::RIFF::WAV::File file(path.c_str(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    for (const auto& [id, value] : frames) {
        if (id == "APIC") {
            auto* pic = new TagLib::ID3v2::AttachedPictureFrame();
            pic->setPicture(TagLib::ByteVector(value.data(), unsigned(value.size())));
            pic->setMimeType("image/png");
            tag->addFrame(pic);
            continue;
        }
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id.c_str(), 4),
                                                                 TagLib::String::UTF8);
        frame->setText(TagLib::String(value, TagLib::String::UTF8));
        tag->addFrame(frame);
    }
    file.save(TagLib::RIFF::WAV::File::ID3v2);
}

}  // namespace sorvane::test
