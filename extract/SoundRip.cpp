#include "files/Exceptions.h"
#include "extract/Extractors.h"
#include "media/WaveWriter.h"

#include <limits>
#include <vector>

namespace LegoIsland {

namespace {

// A WAV file that cannot be written can end the run, unlike a picture, a
// video or the report, which give an ERROR line and let the rip go on; a
// file kept is never a failure. Handed to the writers, its failure is known
// only in its turn, and ends the run there.
void noteSound(ObjectFiles& files, const SoundForms& forms, const std::string& name, bool written)
{
    if (!forms.unwrittenEndsRun) {
        files.note(name, written);
        return;
    }
    const auto endRun = [] { throw RipUtil::DefaultException(RipUtil::FailureKind::writeFailure); };
    if (!written) {
        endRun();
    }
    files.noteEnding(name, endRun);
}

// Nothing after a sound whose failure ends the run may take its name before
// the sound has.
RipUtil::OutputFile createSound(ObjectFiles& files, const SoundForms& forms, const std::string& name)
{
    return forms.unwrittenEndsRun ? files.createEnding(name) : files.create(name);
}

} // namespace

void ripSound(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks, const SoundForms& forms)
{
    Writers::WaveData wave;
    wave.signedness = RipUtil::Signedness::unsignedValue;
    wave.byteOrder = RipUtil::ByteOrder::little;

    const MxChChunk& format = *chunks.front();
    wave.channels = static_cast<int32_t>(readMediaField(input, format, SoundFormat::channelsAt, 2));
    wave.sampleRate = static_cast<int32_t>(readMediaField(input, format, SoundFormat::sampleRateAt, 4));
    wave.bitsPerSample = static_cast<int32_t>(readMediaField(input, format, SoundFormat::bitsPerSampleAt, 2));

    // The last chunk carries no samples. Salvaged, a last chunk that the end
    // of the input cuts off is taken for what it is, one whose successors
    // are gone, and its samples are kept.
    const MxChChunk& last = *chunks.back();
    const bool lastCutOff = forms.salvage && mediaRun(input, last).length < mediaLength(last);
    const size_t sampleEnd = chunks.size() > 1 && lastCutOff ? chunks.size() : chunks.size() - 1;
    std::vector<RipUtil::InputRun> runs;
    int64_t byteCount = 0;
    for (size_t k = 1; k < sampleEnd; ++k) {
        // As in any wave file, values of up to 8 bits are unsigned, wider ones signed.
        wave.signedness =
            wave.bitsPerSample > 8 ? RipUtil::Signedness::signedValue : RipUtil::Signedness::unsignedValue;
        runs.push_back(mediaRun(input, *chunks[k]));
        byteCount += runs.back().length;
    }

    const std::string name = files.name(mediaKindInfo(MediaKind::sound)->fileWord, mediaKindInfo(MediaKind::sound)->extension);
    if (!forms.forceLoop || !Writers::canFormLoop(wave, byteCount)) {
        // Copied from the input file by the system: a sound costs no memory of its own.
        noteSound(files, forms, name, Writers::writeWave(wave, input.source(), runs, createSound(files, forms, name)));
        return;
    }
    if (byteCount > std::numeric_limits<int32_t>::max()) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::loopTailTooLong);
    }
    wave.samples.reserve(static_cast<size_t>(byteCount));
    for (size_t k = 1; k < sampleEnd; ++k) {
        const auto piece = readMedia(input, *chunks[k]);
        wave.samples.insert(wave.samples.end(), piece.begin(), piece.end());
    }
    wave.byteCount = static_cast<int32_t>(byteCount);
    // The whole sound is the loop.
    if (!Writers::extendLoop(0, wave.byteCount / (wave.bitsPerSample / 8), forms.loopFadeLength, forms.loopFadeSilence,
                             wave)) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::loopTailTooLong);
    }
    noteSound(files, forms, name, Writers::writeWave(wave, createSound(files, forms, name)));
}

} // namespace LegoIsland
