// Writes script files of synthesised media: the demo file, and the large files
// the benchmarks time.
#include "tools/samples/SampleScripts.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: tarnex_sample demo <out.si>\n"
                 "       tarnex_sample media <folder>   (what the demo's objects must extract to)\n"
                 "       tarnex_sample mixed <megabytes> <out.si>\n"
                 "       tarnex_sample objects <count> <out.si>\n"
                 "       tarnex_sample chunks <count> <out.si>\n"
                 "       tarnex_sample animations <frames> <width> <height> [<milliseconds a frame>] <out.si>\n"
                 "       tarnex_sample still <frames> <width> <height> <out.si>   (an FLC whose frames change nothing)\n"
                 "       tarnex_sample picture <width> <height> <out.si>   (a still image of that size in a few KB)\n"
                 "       tarnex_sample deep <levels> <children> <out.si>\n"
                 "       tarnex_sample hostile <out.si>   (names that are markup and script)\n";
    return 2;
}

bool writeFile(const std::string& path, const Samples::Bytes& bytes)
{
    // The folder must already exist, since opening a stream creates no directories.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test below also catches a failure that shows
    // only then, such as a full disk.
    out.close();
    if (!out) {
        std::cerr << "tarnex_sample: could not write " << path << "\n";
    }
    return static_cast<bool>(out);
}

// Palette indices as 8-bit RGB.
Samples::Bytes rgbOf(const std::vector<uint8_t>& indices, const ScriptBuild::ColourTable& colours)
{
    Samples::Bytes rgb;
    rgb.reserve(indices.size() * 3);
    for (uint8_t index : indices) {
        // Three bytes per index in the order red, green, blue: 4 indices give 12 bytes.
        rgb.insert(rgb.end(), {colours[index].red, colours[index].green, colours[index].blue});
    }
    return rgb;
}

// The demo's media in plain forms a decoder's output can be compared with:
// raw samples as stored, pixels as 8-bit RGB top row first, video bytes, and a
// manifest line per object.
int writeDemoMedia(const std::string& folder)
{
    const Samples::DemoMedia media = Samples::demoMedia();
    std::string manifest;
    bool written = true;
    for (const auto& [sound, child] : media.sounds) {
        const std::string name = std::to_string(sound.id) + ".pcm";
        manifest += "wav " + std::to_string(sound.id) + " " + std::to_string(sound.format.channels) + " " +
                    std::to_string(sound.format.sampleRate) + " " + std::to_string(sound.format.bitsPerSample) + " " +
                    name + "\n";
        // &= still calls writeFile after an earlier failure, so one bad file does not stop the
        // rest; it only turns the result to 1.
        written &= writeFile(folder + "/" + name, sound.samples);
    }
    for (const auto& [image, child] : media.images) {
        const std::string name = std::to_string(image.id) + ".rgb";
        manifest += "bmp " + std::to_string(image.id) + " " + std::to_string(image.width) + " " +
                    std::to_string(image.height) + " " + name + "\n";
        written &= writeFile(folder + "/" + name, rgbOf(image.pixels, media.colours));
    }
    for (const Samples::DemoAnimation& animation : media.animations) {
        const char* kind = animation.flc ? "flc" : "phoneme";
        // The size comes from the first frame, so an animation needs at least one. No file name is
        // listed, because each frame has its own file.
        manifest += std::string(kind) + " " + std::to_string(animation.id) + " " +
                    std::to_string(animation.frames.size()) + " " + std::to_string(animation.frames[0].width) + " " +
                    std::to_string(animation.frames[0].height) + " " + std::to_string(animation.speedMilliseconds) +
                    "\n";
        // File names count frames from 1: the first two frames of animation 7 go to 7-1.rgb and
        // 7-2.rgb.
        for (size_t frame = 0; frame < animation.frames.size(); ++frame) {
            written &= writeFile(folder + "/" + std::to_string(animation.id) + "-" + std::to_string(frame + 1) + ".rgb",
                                 rgbOf(animation.frames[frame].cells, media.colours));
        }
    }
    for (const Samples::DemoVideo& video : media.videos) {
        const std::string name = std::to_string(video.id) + ".smk";
        manifest += "smk " + std::to_string(video.id) + " " + name + "\n";
        written &= writeFile(folder + "/" + name, video.video);
    }
    written &= writeFile(folder + "/manifest.txt", Samples::Bytes(manifest.begin(), manifest.end()));
    return written ? 0 : 1;
}

uint32_t number(const char* text)
{
    // Text that does not start with a number gives 0, and digits followed by other text give the
    // digits' value.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        return usage();
    }
    const std::string kind = argv[1];
    if (kind == "media" && argc == 3) {
        return writeDemoMedia(argv[2]);
    }
    Samples::Bytes file;
    if (kind == "demo" && argc == 3) {
        file = Samples::demoScript();
    } else if (kind == "mixed" && argc == 4) {
        file = Samples::mixedScript(size_t{number(argv[2])} << 20);
    } else if (kind == "objects" && argc == 4) {
        file = Samples::manyObjectsScript(number(argv[2]));
    } else if (kind == "chunks" && argc == 4) {
        file = Samples::manyChunksScript(number(argv[2]));
    } else if (kind == "animations" && (argc == 6 || argc == 7)) {
        file = Samples::animationsScript(static_cast<int32_t>(number(argv[2])), static_cast<int32_t>(number(argv[3])),
                                         static_cast<int32_t>(number(argv[4])), argc == 7 ? number(argv[5]) : 0);
    } else if (kind == "still" && argc == 6) {
        file = Samples::stillAnimationScript(static_cast<int32_t>(number(argv[2])), static_cast<uint16_t>(number(argv[3])),
                                             static_cast<uint16_t>(number(argv[4])));
    } else if (kind == "picture" && argc == 5) {
        file = Samples::statedPictureScript(static_cast<int32_t>(number(argv[2])), static_cast<int32_t>(number(argv[3])));
    } else if (kind == "hostile" && argc == 3) {
        file = Samples::hostileNamesScript();
    } else if (kind == "deep" && argc == 5) {
        file = Samples::deepScript(number(argv[2]), number(argv[3]));
    } else {
        return usage();
    }
    return writeFile(argv[argc - 1], file) ? 0 : 1;
}
