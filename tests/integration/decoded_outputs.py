#!/usr/bin/env python3
"""Extracts the demo script file and opens every output with independent
decoders: Python's wave module for WAV headers, ffprobe for formats and
durations, ffmpeg for the samples and pixels themselves. Each is compared with
the media the sample tool synthesised."""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

SKIP = 77


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def decoded(path, output_format, *extra):
    """The raw bytes ffmpeg decodes from `path`."""
    return run(["ffmpeg", "-v", "error", "-i", path, *extra, "-f", output_format, "-"]).stdout


def probe(path):
    """ffprobe's view of the first stream: a dict of its fields."""
    text = run(["ffprobe", "-v", "error", "-show_streams", "-show_format", path], text=True).stdout
    fields = {}
    for line in text.splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            fields.setdefault(key, value)
    return fields


def check_wave(path, channels, rate, bits, expected, failures):
    with wave.open(path, "rb") as w:
        header = (w.getnchannels(), w.getframerate(), w.getsampwidth() * 8, w.getnframes())
    frames = len(expected) // (channels * bits // 8)
    if header != (channels, rate, bits, frames):
        failures.append(f"{path}: wave module reads {header}, expected {(channels, rate, bits, frames)}")
    fields = probe(path)
    codec = "pcm_u8" if bits == 8 else "pcm_s16le"
    if fields.get("codec_name") != codec or int(fields.get("sample_rate", 0)) != rate \
            or int(fields.get("channels", 0)) != channels:
        failures.append(f"{path}: ffprobe reads {fields.get('codec_name')} {fields.get('sample_rate')} "
                        f"{fields.get('channels')}")
    duration = float(fields.get("duration", "nan"))
    if abs(duration - frames / rate) > 0.001:
        failures.append(f"{path}: ffprobe duration {duration}, expected {frames / rate}")
    samples = decoded(path, "u8" if bits == 8 else "s16le")
    if samples != expected:
        failures.append(f"{path}: ffmpeg decodes {len(samples)} sample bytes that differ from the tones")


def check_bitmap(path, width, height, expected, failures):
    fields = probe(path)
    if (fields.get("codec_name"), int(fields.get("width", 0)), int(fields.get("height", 0))) != ("bmp", width, height):
        failures.append(f"{path}: ffprobe reads {fields.get('codec_name')} {fields.get('width')}x{fields.get('height')}")
    pixels = decoded(path, "rawvideo", "-pix_fmt", "rgb24")
    if pixels != expected:
        failures.append(f"{path}: ffmpeg decodes pixels that differ from the picture")


def main():
    tarnex, sample_tool = sys.argv[1], sys.argv[2]
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        if os.environ.get("CI") == "true":
            print("ffmpeg and ffprobe are required under CI but are missing")
            return 1
        print("SKIPPED: ffmpeg/ffprobe not installed; install ffmpeg to check outputs with a real decoder")
        return SKIP

    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "demo.si")
        media = os.path.join(folder, "media")
        os.mkdir(media)
        run([sample_tool, "demo", script])
        run([sample_tool, "media", media])
        result = run([tarnex, script, "-o", os.path.join(folder, "out"), "--enable_partial_flc",
                      "--enable_partial_phoneme"], text=True)
        if "ERROR" in result.stdout or "WARNING" in result.stdout:
            print(result.stdout)
            return 1

        failures = []
        checked = 0
        with open(os.path.join(media, "manifest.txt")) as manifest:
            for line in manifest:
                kind, object_id, *rest = line.split()
                if kind in ("flc", "phoneme"):
                    frames, width, height = map(int, rest[:3])
                    for frame in range(1, frames + 1):
                        output = os.path.join(folder, f"out-{kind}-{object_id}-{frame}.bmp")
                        expected = open(os.path.join(media, f"{object_id}-{frame}.rgb"), "rb").read()
                        if not os.path.exists(output):
                            failures.append(f"{output} was not written")
                            continue
                        check_bitmap(output, width, height, expected, failures)
                        checked += 1
                    continue
                expected = open(os.path.join(media, rest[-1]), "rb").read()
                output = os.path.join(folder, f"out-{kind}-{object_id}.{kind}")
                if not os.path.exists(output):
                    failures.append(f"{output} was not written")
                    continue
                if kind == "wav":
                    channels, rate, bits = map(int, rest[:3])
                    check_wave(output, channels, rate, bits, expected, failures)
                elif kind == "bmp":
                    width, height = map(int, rest[:2])
                    check_bitmap(output, width, height, expected, failures)
                elif open(output, "rb").read() != expected:
                    failures.append(f"{output} differs from the embedded video")
                checked += 1

    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked} outputs checked with ffprobe/ffmpeg, {len(failures)} failures")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
