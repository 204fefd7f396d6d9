#!/usr/bin/env python3
"""Extracts the demo script file and a long generated animation with the BMP
series and the GIFs of every animation, then decodes each GIF with two
independent decoders, ffmpeg and Pillow, and compares every frame's pixels with
the BMP frames of the same object, in order, and every frame's delay with the
speed the animation's header states. Pillow is Debian's python3-pil, so this
runs under the system's Python."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# The long animation: enough frames and cells for full code tables, clear
# codes and hundreds of changed rectangles. Its speed rounds down to 7 hundredths.
LONG_FRAMES, LONG_WIDTH, LONG_HEIGHT, LONG_SPEED = 300, 160, 120, 66


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def shown_milliseconds(speed):
    """How long a player shows each frame of an animation whose header states
    `speed` milliseconds: hundredths rounded to nearest, halves up; 0 or more
    than ten seconds is a tenth of a second; never below 2 hundredths."""
    if speed == 0 or speed > 10000:
        return 100
    return max((speed + 5) // 10, 2) * 10


def bmp_frames(image_module, base, kind, object_id):
    """The pictures of the BMP series as RGB bytes, in frame order."""
    pattern = re.compile(re.escape(f"{base}-{kind}-{object_id}-") + r"(\d+)\.bmp$")
    numbered = []
    for path in glob.glob(f"{glob.escape(base)}-{kind}-{object_id}-*.bmp"):
        match = pattern.match(path)
        if match:
            numbered.append((int(match.group(1)), path))
    frames = []
    for _, path in sorted(numbered):
        with image_module.open(path) as picture:
            frames.append(picture.convert("RGB").tobytes())
    return frames


def ffmpeg_frames(path, width, height):
    """Every frame ffmpeg decodes, each exactly once whatever its delay."""
    raw = run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-enc_time_base", "-1",
               "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]).stdout
    size = width * height * 3
    if len(raw) % size != 0:
        raise ValueError(f"ffmpeg decodes {len(raw)} bytes, not whole frames of {width}x{height}")
    return [raw[at:at + size] for at in range(0, len(raw), size)]


def pillow_frames(image_module, sequence_module, path):
    """Pillow's frames as RGB bytes, their durations, the loop count and the size."""
    with image_module.open(path) as gif:
        frames, durations = [], []
        for frame in sequence_module.Iterator(gif):
            frames.append(frame.convert("RGB").tobytes())
            durations.append(frame.info.get("duration"))
        return frames, durations, gif.info.get("loop"), gif.size


def check_gif(modules, base, kind, object_id, width, height, speed, expected_count, failures):
    image_module, sequence_module = modules
    gif = f"{base}-{kind}-{object_id}.gif"
    if not os.path.exists(gif):
        failures.append(f"{gif} was not written")
        return
    expected = bmp_frames(image_module, base, kind, object_id)
    if len(expected) != expected_count:
        failures.append(f"{base}-{kind}-{object_id}: {len(expected)} BMP frames, expected {expected_count}")
        return

    decoded = ffmpeg_frames(gif, width, height)
    if len(decoded) != len(expected):
        failures.append(f"{gif}: ffmpeg decodes {len(decoded)} frames, the series has {len(expected)}")
    for index, (frame, picture) in enumerate(zip(decoded, expected), 1):
        if frame != picture:
            failures.append(f"{gif}: ffmpeg's frame {index} differs from BMP frame {index}")

    frames, durations, loop, size = pillow_frames(image_module, sequence_module, gif)
    if size != (width, height):
        failures.append(f"{gif}: Pillow reads a size of {size}, expected {(width, height)}")
    if loop != 0:
        failures.append(f"{gif}: Pillow reads a loop count of {loop}, expected 0 (for ever)")
    if len(frames) != len(expected):
        failures.append(f"{gif}: Pillow decodes {len(frames)} frames, the series has {len(expected)}")
    for index, (frame, picture) in enumerate(zip(frames, expected), 1):
        if frame != picture:
            failures.append(f"{gif}: Pillow's frame {index} differs from BMP frame {index}")
    wanted = shown_milliseconds(speed)
    wrong = [index for index, duration in enumerate(durations, 1) if duration != wanted]
    if wrong:
        failures.append(f"{gif}: frames {wrong[:5]} last {durations[wrong[0] - 1]} ms, expected {wanted} ms "
                        f"(speed {speed} ms)")


def extract(tarnex, script, base):
    result = run([tarnex, script, "-o", base, "--enable_partial_flc", "--enable_partial_phoneme", "--gif"],
                 text=True)
    if "ERROR" in result.stdout or "WARNING" in result.stdout:
        raise RuntimeError(result.stdout)


def main():
    tarnex, sample_tool = sys.argv[1], sys.argv[2]
    missing = []
    if shutil.which("ffmpeg") is None:
        missing.append("ffmpeg")
    try:
        from PIL import Image, ImageSequence
    except ImportError:
        missing.append("Pillow (python3-pil)")
    if missing:
        if os.environ.get("CI") == "true":
            print(f"{' and '.join(missing)} required under CI but missing")
            return 1
        print(f"SKIPPED: {' and '.join(missing)} not installed; tools/setup.sh installs the GIF decoders")
        return SKIP
    modules = (Image, ImageSequence)

    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        demo, media = os.path.join(folder, "demo.si"), os.path.join(folder, "media")
        long_animation = os.path.join(folder, "long.si")
        os.mkdir(media)
        run([sample_tool, "demo", demo])
        run([sample_tool, "media", media])
        run([sample_tool, "animations", str(LONG_FRAMES), str(LONG_WIDTH), str(LONG_HEIGHT), str(LONG_SPEED),
             long_animation])

        animations = []
        demo_base = os.path.join(folder, "demo")
        extract(tarnex, demo, demo_base)
        with open(os.path.join(media, "manifest.txt")) as manifest:
            for line in manifest:
                kind, object_id, *rest = line.split()
                if kind in ("flc", "phoneme"):
                    frames, width, height, speed = map(int, rest)
                    animations.append((demo_base, kind, object_id, width, height, speed, frames))
        long_base = os.path.join(folder, "long")
        extract(tarnex, long_animation, long_base)
        for kind, object_id in (("flc", 1), ("phoneme", 2)):
            animations.append((long_base, kind, object_id, LONG_WIDTH, LONG_HEIGHT, LONG_SPEED, LONG_FRAMES))

        for base, kind, object_id, width, height, speed, frames in animations:
            check_gif(modules, base, kind, object_id, width, height, speed, frames, failures)
            checked += 1

    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked} GIFs checked with ffmpeg and Pillow against their BMP series, {len(failures)} failures")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
