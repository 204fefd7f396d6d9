#include "media/Sha256.h"

#include "media/Sha256Blocks.h"

#include <algorithm>
#include <bit>

namespace Writers {

namespace {

void compressBlock(std::array<uint32_t, 8>& state, const uint8_t* block)
{
    std::array<uint32_t, 64> words{};
    for (int i = 0; i < 16; ++i) {
        words[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
                   uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = std::rotr(words[i - 15], 7) ^ std::rotr(words[i - 15], 18) ^ (words[i - 15] >> 3);
        const uint32_t s1 = std::rotr(words[i - 2], 17) ^ std::rotr(words[i - 2], 19) ^ (words[i - 2] >> 10);
        words[i] = words[i - 16] + s0 + words[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + sha256RoundConstants[i] + words[i];
        const uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<uint32_t, 8> added = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) {
        state[i] += added[i];
    }
}

// The compression this processor runs fastest, asked of it once.
Sha256::Compress fastestCompression()
{
    static const Sha256::Compress chosen = shaInstructionsPresent() ? compressWithShaInstructions : compressPortably;
    return chosen;
}

} // namespace

void compressPortably(std::array<uint32_t, 8>& state, const uint8_t* blocks, size_t count)
{
    for (size_t block = 0; block < count; ++block) {
        compressBlock(state, blocks + 64 * block);
    }
}

Sha256::Sha256()
    : Sha256(fastestCompression())
{
}

Sha256::Sha256(Sha256Path path)
    : Sha256(path == Sha256Path::shaInstructions && shaInstructionsPresent() ? compressWithShaInstructions
                                                                             : compressPortably)
{
}

Sha256::Sha256(Compress compress)
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      compress_(compress)
{
}

void Sha256::add(std::span<const uint8_t> bytes)
{
    length_ += bytes.size();
    size_t at = 0;
    if (pending_ > 0) {
        const size_t taken = std::min(bytes.size(), block_.size() - pending_);
        std::copy_n(bytes.begin(), taken, block_.begin() + static_cast<std::ptrdiff_t>(pending_));
        pending_ += taken;
        at = taken;
        if (pending_ < block_.size()) {
            return;
        }
        compress_(state_, block_.data(), 1);
        pending_ = 0;
    }
    const size_t whole = (bytes.size() - at) / block_.size();
    if (whole > 0) {
        compress_(state_, bytes.data() + at, whole);
        at += whole * block_.size();
    }
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), block_.begin());
    pending_ = bytes.size() - at;
}

std::array<uint8_t, 32> Sha256::digest()
{
    // The rest, a 1 bit, zeros, and the length in bits as a 64-bit big-endian
    // number fill one or two last blocks.
    std::array<uint8_t, 128> tail{};
    std::copy_n(block_.begin(), pending_, tail.begin());
    tail[pending_] = 0x80;
    const size_t tailSize = pending_ + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i) {
        tail[tailSize - 1 - static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    }
    compress_(state_, tail.data(), tailSize / 64);
    std::array<uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<uint8_t>(state_[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

std::array<uint8_t, 32> sha256(std::string_view bytes)
{
    Sha256 hash;
    hash.add({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return hash.digest();
}

std::string hexText(const std::array<uint8_t, 32>& digest)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::array<uint8_t, 32> sha256Of(RipUtil::RipInput& input)
{
    Sha256 hash;
    input.seekTo(0);
    for (;;) {
        const std::span<const uint8_t> bytes = input.readAvailable(RipUtil::RipInput::defaultWindowSize);
        if (bytes.empty()) {
            break;
        }
        hash.add(bytes);
    }
    return hash.digest();
}

std::optional<std::string> fileSha256(const std::string& path)
{
    try {
        RipUtil::RipInput file(path);
        return hexText(sha256Of(file));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string base64(std::string_view bytes)
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        }
        for (size_t i = 0; i < 4; ++i) {
            text += i <= count ? alphabet[group >> (18 - 6 * i) & 0x3F] : '=';
        }
    }
    return text;
}

} // namespace Writers
