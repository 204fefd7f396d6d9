#pragma once

#include "files/OutputFile.h"
#include "files/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Writers {

// A PCM sound in memory. One sample value is one channel's value of one frame
// and takes bitsPerSample / 8 bytes; channels are interleaved as stored.
// Positions and counts handed to the operations below are in sample values.
struct WaveData {
    // The sample bytes; expected to hold at least `byteCount` bytes.
    std::vector<uint8_t> samples;
    int32_t byteCount = 0;
    int32_t channels = 0;
    // Sample frames per second.
    int32_t sampleRate = 0;
    int32_t bitsPerSample = 0;
    // Only `signedValue` counts as signed; any other value as unsigned.
    RipUtil::Signedness signedness = RipUtil::Signedness::unsignedValue;
    // Only `big` counts as big-endian; any other value as little-endian.
    RipUtil::ByteOrder byteOrder = RipUtil::ByteOrder::little;
};

// Writes `data` as `file`, a RIFF WAVE file, and completes it: the 44-byte
// canonical header, then max(byteCount, 0) sample bytes, little-endian
// whatever `data.byteOrder` says (big-endian values are written
// byte-swapped). Signedness is not changed. Header products wrap modulo
// 2^32. Should `samples` hold fewer bytes than `byteCount`, zero bytes make
// up the rest so the file agrees with its header. False when the file could
// not be created (also when its name denotes the run's input file) or not
// all of it reaches the disk; the file is then removed. What that means for
// the run is the caller's to decide. Throws as OutputFile::write does.
[[nodiscard]] bool writeWave(const WaveData& data, RipUtil::OutputFile file);

// Writes a little-endian sound whose sample bytes are runs of `source` (the
// media bytes of data chunks) without holding them: the header of `format`
// (whose samples are not used) with a data length of the runs' total,
// wrapping modulo 2^32, then the runs in order, copied from file to file.
// Fails as the other writeWave does.
[[nodiscard]] bool writeWave(const WaveData& format, RipUtil::ByteSource& source,
                             std::span<const RipUtil::InputRun> runs, RipUtil::OutputFile file);

// True when extendLoop would form a tail for a sound of this format holding
// `byteCount` sample bytes: whole-byte values of 8, 16, 24 or 32 bits, some
// bytes, and a sample rate above 0.
bool canFormLoop(const WaveData& format, int64_t byteCount);

// Appends a tail for sounds made to loop: the values from `loopStart` up to
// `length` played again and again for `fadeSeconds` while fading to silence,
// then `silenceSeconds` of silence. Values from `length` on are dropped first.
// Durations are in seconds of sound whatever the channel count: a second is
// sampleRate x max(channels, 1) values. Replaces `samples` and `byteCount`.
// Leaves `data` untouched unless bitsPerSample is 8, 16, 24 or 32, there are
// sample bytes and sampleRate is above 0. Negative or NaN durations count as 0;
// `length` is cut to the values held and `loopStart` to [0, length]. An empty
// loop region makes the fade part silence.
// False, with `data` unchanged, when the result would exceed 2^31 - 1 bytes.
[[nodiscard]] bool extendLoop(int32_t loopStart, int32_t length, double fadeSeconds, double silenceSeconds, WaveData& data);

// Ramps the gain of the sample values [first, end) down from 1 towards
// `finalGain`, in place. From 1024 values on, the gain drops by
// (1 - finalGain) / 1024 after the first value and after every further
// (count / 1024)-th value. For fewer, value i gets 1 - (1 - finalGain) * i / (count - 1),
// so the last value gets exactly `finalGain` (a single value keeps its level).
// Unsigned values are scaled around their midpoint. Products are truncated
// toward zero and only their low bytes are stored, so gains above 1 wrap
// (a NaN or infinite product stores 0).
// The run is first cut to the values held; values wider than 4 bytes or
// narrower than 1 byte are left alone.
void fadeSamples(WaveData& data, int32_t first, int32_t end, double finalGain);

// Converts every sample value between signed and unsigned by subtracting or
// adding half the value range (modulo the value's width) and records `target`.
// Nothing changes when the data already has the target signedness or values
// are narrower than one byte.
void convertSignedness(RipUtil::Signedness target, WaveData& data);

// Reverses the bytes of every whole sample value when the data's byte order
// differs from `target`, then records `target`. Bytes after the last whole
// value are left as they are.
void convertByteOrder(WaveData& data, RipUtil::ByteOrder target);

} // namespace Writers
