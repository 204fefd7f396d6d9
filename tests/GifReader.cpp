/*
 * Parses a GIF from front to back and rebuilds the whole screen after each frame, throwing on
 * structures it does not accept. decodeGif moves one offset through the file; the values of a
 * graphic control extension wait in a pending frame until the next image takes them. An image's
 * sub-blocks are joined and passed to decodeGifCodes, which rebuilds the string table from the
 * codes themselves, and the resulting indices are copied into a screen carried from frame to
 * frame.
 */
#include "tests/GifReader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace TestSupport {

DecodedCodes decodeGifCodes(const Bytes& data, int minimumCodeSize)
{
    const uint32_t clearCode = 1u << minimumCodeSize;
    const uint32_t endCode = clearCode + 1;
    DecodedCodes decoded;
    std::vector<Bytes> strings;
    int width = minimumCodeSize + 1;
    size_t bitPosition = 0;
    // The code before, none right after a clear code.
    uint32_t previous = 0;
    bool hasPrevious = false;
    // A code is the position of its string, so the clear and end codes get entries too, which no
    // lookup reads. With a code size of 2 there are 6 entries, the first added string becomes code
    // 6 and codes start 3 bits wide.
    const auto reset = [&] {
        strings.clear();
        for (uint32_t code = 0; code < clearCode + 2; ++code) {
            strings.push_back(Bytes{static_cast<uint8_t>(code)});
        }
        width = minimumCodeSize + 1;
        hasPrevious = false;
    };
    reset();
    bool first = true;
    while (true) {
        if (bitPosition + static_cast<size_t>(width) > data.size() * 8) {
            throw std::runtime_error("data ends before the end code");
        }
        uint32_t code = 0;
        // Bits come lowest first and a code may cross bytes: at position 6 with width 3 it takes
        // the top two bits of byte 0, then the lowest bit of byte 1.
        for (int bit = 0; bit < width; ++bit, ++bitPosition) {
            code |= static_cast<uint32_t>((data[bitPosition / 8] >> (bitPosition % 8)) & 1) << bit;
        }
        decoded.widestCode = std::max(decoded.widestCode, width);
        if (first && code != clearCode) {
            throw std::runtime_error("the stream does not open with a clear code");
        }
        first = false;
        if (code == clearCode) {
            ++decoded.clearCodes;
            reset();
            continue;
        }
        if (code == endCode) {
            break;
        }
        Bytes string;
        if (code < strings.size()) {
            string = strings[code];
        } else if (code == strings.size() && hasPrevious) {
            // This code names the string that is only added below, which must be the previous
            // string plus its own first index: after 1 2 it is 1 2 1.
            string = strings[previous];
            string.push_back(strings[previous][0]);
        } else {
            throw std::runtime_error("code " + std::to_string(code) + " not yet defined");
        }
        decoded.indices.insert(decoded.indices.end(), string.begin(), string.end());
        // Adding lags one code behind, because the new string ends in the first index of the
        // current one; the first code after a clear adds nothing.
        if (hasPrevious && strings.size() < 4096) {
            Bytes added = strings[previous];
            added.push_back(string[0]);
            strings.push_back(std::move(added));
            // With 8 strings at width 3 the next code may be 8, which needs 4 bits.
            if (strings.size() == (size_t{1} << width) && width < 12) {
                ++width;
            }
        }
        previous = code;
        hasPrevious = true;
    }
    // Only the padding of the last byte, zero bits, may follow the end code.
    if ((bitPosition + 7) / 8 != data.size() || (bitPosition % 8 != 0 && data.back() >> (bitPosition % 8) != 0)) {
        // After an end at bit 13, for example, the data must be 2 bytes long with the upper 3 bits
        // of the second zero.
        throw std::runtime_error("bytes after the end code");
    }
    return decoded;
}

GifSeen decodeGif(const Bytes& file)
{
    size_t at = 0;
    const auto need = [&](size_t count) {
        if (count > file.size() - at) {
            throw std::runtime_error("file ends at " + std::to_string(at));
        }
    };
    const auto byte = [&] {
        need(1);
        return file[at++];
    };
    const auto word = [&] {
        // Read in a statement of its own, since the order of two byte() calls within one
        // expression is unspecified. Bytes 0x2C 0x01 give 300.
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    };
    const auto subBlocks = [&] {
        Bytes data;
        for (uint8_t length = byte(); length != 0; length = byte()) {
            need(length);
            data.insert(data.end(), file.begin() + static_cast<ptrdiff_t>(at),
                        file.begin() + static_cast<ptrdiff_t>(at + length));
            at += length;
        }
        return data;
    };

    need(6);
    if (std::string(file.begin(), file.begin() + 6) != "GIF89a") {
        throw std::runtime_error("not a GIF89a file");
    }
    at = 6;
    GifSeen gif;
    gif.width = word();
    gif.height = word();
    const uint8_t flags = byte();
    at += 2; // background colour, aspect ratio
    if ((flags & 0x80) != 0) {
        // Low bits of 7 give 2 << 7 = 256 colours, 768 bytes; low bits of 0 give 2 colours, 6
        // bytes.
        const size_t tableBytes = 3 * (size_t{2} << (flags & 7));
        need(tableBytes);
        gif.colourTable.assign(file.begin() + static_cast<ptrdiff_t>(at),
                               file.begin() + static_cast<ptrdiff_t>(at + tableBytes));
        at += tableBytes;
    }
    Bytes screen(static_cast<size_t>(gif.width) * gif.height, 0);
    FrameSeen pending;
    while (true) {
        const uint8_t introducer = byte();
        if (introducer == 0x3B) {
            if (at != file.size()) {
                throw std::runtime_error("bytes after the trailer");
            }
            return gif;
        }
        if (introducer == 0x21) {
            const uint8_t label = byte();
            const Bytes body = subBlocks();
            if (label == 0xF9) {
                if (body.size() != 4) {
                    throw std::runtime_error("graphic control extension of the wrong size");
                }
                pending.disposal = (body[0] >> 2) & 7;
                pending.delay = static_cast<uint16_t>(body[1] | body[2] << 8);
            } else if (label == 0xFF && body.size() == 14 &&
                       std::string(body.begin(), body.begin() + 11) == "NETSCAPE2.0" && body[11] == 1) {
                gif.loopCount = static_cast<uint16_t>(body[12] | body[13] << 8);
            }
            continue;
        }
        if (introducer != 0x2C) {
            throw std::runtime_error("unknown block " + std::to_string(introducer));
        }
        FrameSeen frame = pending;
        // The values hold for one image: a following one without its own extension gets delay 0
        // and disposal -1.
        pending = FrameSeen{};
        frame.left = word();
        frame.top = word();
        frame.width = word();
        frame.height = word();
        if (byte() != 0) {
            throw std::runtime_error("local colour table or interlacing");
        }
        const int minimumCodeSize = byte();
        const Bytes pixels = decodeGifCodes(subBlocks(), minimumCodeSize).indices;
        // The row copies below rely on these checks. The sums are made as int, so 16-bit values
        // cannot wrap.
        if (pixels.size() != static_cast<size_t>(frame.width) * frame.height || frame.left + frame.width > gif.width ||
            frame.top + frame.height > gif.height) {
            throw std::runtime_error("frame does not fit its rectangle or the screen");
        }
        for (size_t row = 0; row < frame.height; ++row) {
            // On a screen 10 wide, row 1 of a frame at left 2, top 3 starts at (3 + 1) * 10 + 2 =
            // 42.
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(row * frame.width), frame.width,
                        screen.begin() + static_cast<ptrdiff_t>((frame.top + row) * gif.width + frame.left));
        }
        frame.screen = screen;
        gif.frames.push_back(std::move(frame));
    }
}

} // namespace TestSupport
