#include "media/WaveWriter.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Writers {

using RipUtil::ByteOrder;
using RipUtil::Signedness;

namespace {

constexpr size_t waveHeaderSize = 44;
// Bytes of the header that follow the RIFF size field, counted in that field.
constexpr uint32_t riffSizeBeyondData = waveHeaderSize - 8;
constexpr uint32_t formatBlockSize = 16;
constexpr uint16_t integerPcm = 1;
// Number of gain steps of a fade, however long it is.
constexpr int64_t fadeSteps = 1024;
// Sizes of the blocks in which byte-swapped samples and padding go out.
constexpr size_t writeBlockSize = size_t{1} << 16;
// Largest size a sound may have: byte counts are signed 32-bit.
constexpr double soundSizeLimit = 2147483648.0;
// Largest size a sound with its loop tail may have. Fuzzing builds lower it
// (TARNEX_LOOPED_SOUND_LIMIT): a damaged format of many channels at a high
// rate asks for a legal tail of up to 2 GB, which tells nothing about damage
// and takes seconds to fade.
#ifdef TARNEX_LOOPED_SOUND_LIMIT
constexpr double loopedSoundLimit = TARNEX_LOOPED_SOUND_LIMIT;
static_assert(loopedSoundLimit > 0 && loopedSoundLimit <= soundSizeLimit);
#else
constexpr double loopedSoundLimit = soundSizeLimit;
#endif

bool isSigned(Signedness signedness)
{
    return signedness == Signedness::signedValue;
}

bool isBigEndian(ByteOrder order)
{
    return order == ByteOrder::big;
}

// Bytes of one sample value; 0 or less for widths below one byte.
int32_t valueWidth(const WaveData& data)
{
    return data.bitsPerSample / 8;
}

// The sample bytes that really exist: `byteCount` cut to what `samples` holds.
size_t heldBytes(const WaveData& data)
{
    if (data.byteCount <= 0) {
        return 0;
    }
    return std::min(static_cast<size_t>(data.byteCount), data.samples.size());
}

void storeLittle(uint8_t* destination, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        destination[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void storeValue(uint8_t* destination, uint32_t value, int width, ByteOrder order)
{
    for (int i = 0; i < width; ++i) {
        const int at = isBigEndian(order) ? width - 1 - i : i;
        destination[at] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Reverses each whole `width`-byte value among `count` bytes; a partial value
// at the end stays as it is.
void reverseValues(uint8_t* bytes, size_t count, int32_t width)
{
    if (width < 2) {
        return;
    }
    const size_t end = count - count % static_cast<size_t>(width);
    if (width == 2) {
        for (size_t i = 0; i < end; i += 2) {
            std::swap(bytes[i], bytes[i + 1]);
        }
        return;
    }
    for (size_t i = 0; i < end; i += static_cast<size_t>(width)) {
        std::reverse(bytes + i, bytes + i + width);
    }
}

std::array<uint8_t, waveHeaderSize> waveHeader(const WaveData& data, uint32_t dataLength)
{
    const uint32_t channels = static_cast<uint32_t>(data.channels);
    const uint32_t rate = static_cast<uint32_t>(data.sampleRate);
    const uint32_t bits = static_cast<uint32_t>(data.bitsPerSample);
    // Products wrap at 32 bits; the division by 8 rounds toward zero on the
    // signed reading of the wrapped product.
    const int32_t bytesPerSecond = static_cast<int32_t>(bits * rate * channels) / 8;
    const int32_t bytesPerFrame = static_cast<int32_t>(channels * bits) / 8;

    std::array<uint8_t, waveHeaderSize> header{};
    uint8_t* at = header.data();
    std::memcpy(at + 0, "RIFF", 4);
    storeLittle(at + 4, dataLength + riffSizeBeyondData, 4);
    std::memcpy(at + 8, "WAVE", 4);
    std::memcpy(at + 12, "fmt ", 4);
    storeLittle(at + 16, formatBlockSize, 4);
    storeLittle(at + 20, integerPcm, 2);
    storeLittle(at + 22, channels, 2);
    storeLittle(at + 24, rate, 4);
    storeLittle(at + 28, static_cast<uint32_t>(bytesPerSecond), 4);
    storeLittle(at + 32, static_cast<uint32_t>(bytesPerFrame), 2);
    storeLittle(at + 34, bits, 2);
    std::memcpy(at + 36, "data", 4);
    storeLittle(at + 40, dataLength, 4);
    return header;
}

// Writes the held sample bytes little-endian. Big-endian sounds go out through
// a swapped copy, block by block, so the caller's samples stay as they are.
void writeSamples(RipUtil::OutputFile& file, const WaveData& data, size_t count)
{
    const int32_t width = valueWidth(data);
    if (!isBigEndian(data.byteOrder) || width < 2) {
        file.write(data.samples.data(), count);
        return;
    }
    const size_t block = writeBlockSize - writeBlockSize % static_cast<size_t>(width);
    std::vector<uint8_t> swapped(std::min(block, count));
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(block, count - done);
        std::memcpy(swapped.data(), data.samples.data() + done, piece);
        reverseValues(swapped.data(), piece, width);
        file.write(swapped.data(), piece);
        done += piece;
    }
}

void writeZeros(RipUtil::OutputFile& file, size_t count)
{
    const std::vector<uint8_t> zeros(std::min(writeBlockSize, count));
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(writeBlockSize, count - done);
        file.write(zeros.data(), piece);
        done += piece;
    }
}

// The low 32 bits of `product` truncated toward zero. NaN and infinity have
// no integer part and give 0.
uint32_t wrappedInteger(double product)
{
    if (!std::isfinite(product)) {
        return 0;
    }
    const double whole = std::trunc(product);
    if (std::fabs(whole) < soundSizeLimit) {
        return static_cast<uint32_t>(static_cast<int32_t>(whole));
    }
    // fmod of an integer by 2^32 is exact, and so is lifting a negative rest.
    double low = std::fmod(whole, 4294967296.0);
    if (low < 0) {
        low += 4294967296.0;
    }
    return static_cast<uint32_t>(low);
}

// The command line accepts any real for a duration; what cannot be a length
// of time adds nothing rather than shrinking the sound.
double durationOrZero(double seconds)
{
    return seconds > 0 ? seconds : 0.0;
}

// Silence is the value 0: stored as 0 when signed and as half the range when
// unsigned. Only the low byte of that is repeated, which is exact for 8 bits.
uint8_t silenceByte(const WaveData& data)
{
    if (isSigned(data.signedness)) {
        return 0;
    }
    return static_cast<uint8_t>((uint64_t{1} << data.bitsPerSample) / 2);
}

} // namespace

bool writeWave(const WaveData& data, RipUtil::OutputFile file)
{
    const uint32_t dataLength = data.byteCount > 0 ? static_cast<uint32_t>(data.byteCount) : 0;
    if (!file.isOpen()) {
        return false;
    }
    const auto header = waveHeader(data, dataLength);
    file.write(header.data(), header.size());
    const size_t held = heldBytes(data);
    writeSamples(file, data, held);
    writeZeros(file, dataLength - held);
    return file.close();
}

bool writeWave(const WaveData& format, RipUtil::ByteSource& source, std::span<const RipUtil::InputRun> runs,
               RipUtil::OutputFile file)
{
    uint32_t dataLength = 0;
    for (const RipUtil::InputRun& run : runs) {
        dataLength += static_cast<uint32_t>(run.length);
    }
    if (!file.isOpen()) {
        return false;
    }
    const auto header = waveHeader(format, dataLength);
    file.write(header.data(), header.size());
    file.copyFrom(source, runs);
    return file.close();
}

bool canFormLoop(const WaveData& format, int64_t byteCount)
{
    const int32_t bits = format.bitsPerSample;
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) && byteCount > 0 && format.sampleRate > 0;
}

bool extendLoop(int32_t loopStart, int32_t length, double fadeSeconds, double silenceSeconds, WaveData& data)
{
    const size_t held = heldBytes(data);
    // Without whole-byte values, samples or a rate there is no loop to form;
    // the sound is then written as it is.
    if (!canFormLoop(data, static_cast<int64_t>(held))) {
        return true;
    }
    const int64_t width = data.bitsPerSample / 8;
    const int64_t end = std::clamp<int64_t>(length, 0, static_cast<int64_t>(held) / width);
    const int64_t start = std::clamp<int64_t>(loopStart, 0, end);
    const int64_t lengthBytes = end * width;
    const int64_t loopBytes = lengthBytes - start * width;
    const double fade = durationOrZero(fadeSeconds);
    const double silence = durationOrZero(silenceSeconds);
    // Durations are seconds whatever the channel count: one second holds
    // sampleRate values of every channel. The product is an exact integer.
    const double rate = static_cast<double>(int64_t{data.sampleRate} * std::max(data.channels, 1));

    const double newSizeReal = (fade + silence) * rate * static_cast<double>(width) + static_cast<double>(lengthBytes);
    if (!(newSizeReal < loopedSoundLimit)) {
        return false;
    }
    const int64_t newSize = static_cast<int64_t>(newSizeReal);
    // Nothing to repeat makes the whole tail silence. The cut to the room
    // left keeps rounding from pushing the fade past the end of the buffer.
    const int64_t room = (newSize - lengthBytes) / width;
    const int64_t fadeCount = loopBytes > 0 ? static_cast<int64_t>(std::min(rate * fade, static_cast<double>(room))) : 0;

    std::vector<uint8_t> extended(static_cast<size_t>(newSize));
    uint8_t* out = extended.data();
    const uint8_t* loop = data.samples.data() + start * width;
    std::memcpy(out, data.samples.data(), static_cast<size_t>(lengthBytes));
    // The loop region once, then the part already repeated doubled until the
    // fade is full: whole copies of the region in few large moves.
    uint8_t* tail = out + lengthBytes;
    const int64_t tailBytes = fadeCount * width;
    int64_t done = std::min(tailBytes, loopBytes);
    std::memcpy(tail, loop, static_cast<size_t>(done));
    while (done > 0 && done < tailBytes) {
        const int64_t piece = std::min(done, tailBytes - done);
        std::memcpy(tail + done, tail, static_cast<size_t>(piece));
        done += piece;
    }
    std::fill(tail + tailBytes, out + newSize, silenceByte(data));

    data.samples = std::move(extended);
    data.byteCount = static_cast<int32_t>(newSize);
    fadeSamples(data, static_cast<int32_t>(end), static_cast<int32_t>(end + fadeCount), 0.0);
    return true;
}

void fadeSamples(WaveData& data, int32_t first, int32_t end, double finalGain)
{
    const int32_t width = valueWidth(data);
    if (width < 1 || width > 4) {
        return;
    }
    const int64_t begin = std::max<int64_t>(first, 0);
    const int64_t stop = std::min<int64_t>(end, static_cast<int64_t>(heldBytes(data) / static_cast<size_t>(width)));
    const int64_t count = stop - begin;
    // A single value keeps its level; an empty run has nothing to fade.
    if (count < 2) {
        return;
    }
    // Unsigned values are scaled around their midpoint: when the values fill
    // their bytes, flipping the top bit is adding half the range modulo the
    // range. Otherwise half the range is a multiple of the stored range and
    // the bytes would not change.
    const bool recentre = !isSigned(data.signedness) && data.bitsPerSample == 8 * width;
    const int32_t topByte = isBigEndian(data.byteOrder) ? 0 : width - 1;
    const ByteOrder order = data.byteOrder;
    uint8_t* values = data.samples.data() + begin * width;
    auto scale = [&](int64_t index, double gain) {
        uint8_t* value = values + index * width;
        if (recentre) {
            value[topByte] ^= 0x80;
        }
        const int32_t level = RipUtil::bytesToInt(width, value, order, Signedness::signedValue);
        storeValue(value, wrappedInteger(level * gain), width, order);
        if (recentre) {
            value[topByte] ^= 0x80;
        }
    };

    if (count < fadeSteps) {
        for (int64_t i = 0; i < count; ++i) {
            scale(i, 1.0 - (1.0 - finalGain) * static_cast<double>(i) / static_cast<double>(count - 1));
        }
        return;
    }
    const double step = (1.0 - finalGain) / static_cast<double>(fadeSteps);
    const int64_t period = count / fadeSteps;
    double gain = 1.0;
    int64_t nextDrop = 0;
    for (int64_t i = 0; i < count; ++i) {
        scale(i, gain);
        if (i == nextDrop) {
            gain -= step;
            nextDrop += period;
        }
    }
}

void convertSignedness(Signedness target, WaveData& data)
{
    const int32_t width = valueWidth(data);
    if (width < 1 || isSigned(target) == isSigned(data.signedness)) {
        return;
    }
    // Adding and subtracting half the range are the same modulo the range and
    // only flip the top bit, when the values fill their bytes; otherwise half
    // the range is a multiple of the stored range and the bytes stay.
    if (data.bitsPerSample == 8 * width) {
        const size_t step = static_cast<size_t>(width);
        const size_t end = heldBytes(data) / step * step;
        const size_t topByte = isBigEndian(data.byteOrder) ? 0 : step - 1;
        uint8_t* bytes = data.samples.data();
        for (size_t i = topByte; i < end; i += step) {
            bytes[i] ^= 0x80;
        }
    }
    data.signedness = target;
}

void convertByteOrder(WaveData& data, ByteOrder target)
{
    if (isBigEndian(data.byteOrder) != isBigEndian(target)) {
        reverseValues(data.samples.data(), heldBytes(data), valueWidth(data));
    }
    data.byteOrder = target;
}

} // namespace Writers
