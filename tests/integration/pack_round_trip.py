#!/usr/bin/env python3
"""Takes the demo script file apart with `extract --manifest`, edits one
output at a time as a user would (a sound with Python's wave module and with
ffmpeg, a picture with Pillow, a video's bytes), puts it back with `pack`,
and extracts the result again: the edited object comes out as the new media
(the same samples and format, the same pixels and colours, the same bytes),
every other output byte for byte as before, `check` calls the file OK, and
`diff` names exactly the object put back, in its lines and in the JSON that
Python's json reads. An untouched folder packs into a copy of the file, and
a dry run writes nothing."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import wave

SKIP = 77


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def extracted(tarnex, script, folder):
    """Extracts `script` with the manifest into `folder`: {name without the stem: bytes}."""
    result = run([tarnex, "extract", "-q", "--manifest", "-C", folder, script])
    if result.returncode != 0 or result.stderr:
        raise RuntimeError(f"extract {script}: status {result.returncode}: {result.stderr}")
    stem = os.path.splitext(os.path.basename(script))[0]
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                files[name[len(stem):]] = f.read()
    return files, os.path.join(folder, stem, stem)


def wave_content(path):
    with wave.open(path, "rb") as w:
        return (w.getnchannels(), w.getsampwidth(), w.getframerate()), w.readframes(w.getnframes())


def write_wave(path, params, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(params[0])
        w.setsampwidth(params[1])
        w.setframerate(params[2])
        w.writeframes(frames)


def edit_sound_longer(path):
    params, frames = wave_content(path)
    write_wave(path, params, frames + frames[::-1])


def edit_sound_shorter(path):
    params, frames = wave_content(path)
    frame = params[0] * params[1]
    write_wave(path, params, frames[: len(frames) // frame // 3 * frame])


def edit_sound_same_size(path):
    params, frames = wave_content(path)
    # 16-bit samples negated, byte pairs kept whole.
    samples = bytearray(frames)
    for at in range(0, len(samples) - 1, 2):
        value = (-int.from_bytes(samples[at : at + 2], "little", signed=True)) & 0xFFFF
        samples[at : at + 2] = value.to_bytes(2, "little")
    write_wave(path, params, bytes(samples))


def edit_sound_with_ffmpeg(path):
    # Another rate and channel count, and the metadata chunks ffmpeg adds.
    temporary = path + ".ffmpeg.wav"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", path, "-ar", "8000", "-ac", "2",
                    "-metadata", "title=edited", temporary], check=True)
    os.replace(temporary, path)


def same_sound(edited, put_back):
    return wave_content(edited) == wave_content(put_back)


def picture(path):
    from PIL import Image
    with Image.open(path) as image:
        return image.mode, image.size, image.getpalette()[: 3 * 256], list(image.getdata())


def edit_picture(size):
    def edit(path):
        from PIL import Image
        with Image.open(path) as image:
            changed = image.resize(size) if size else image.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
            changed.save(path)
    return edit


def same_picture(edited, put_back):
    a, b = picture(edited), picture(put_back)
    colours = len(set(a[3]))
    # The colours the picture uses, and every cell.
    return a[1] == b[1] and a[3] == b[3] and all(
        a[2][3 * i : 3 * i + 3] == b[2][3 * i : 3 * i + 3] for i in set(a[3])) and colours > 0


def edit_bytes(change):
    def edit(path):
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(change(data))
    return edit


def same_bytes(edited, put_back):
    with open(edited, "rb") as a, open(put_back, "rb") as b:
        return a.read() == b.read()


# (label, output suffix, object id, name, edit, comparison)
CASES = [
    ("sound longer", "-wav-1.wav", 1, "chord", edit_sound_longer, same_sound),
    ("sound shorter", "-wav-2.wav", 2, "stereo", edit_sound_shorter, same_sound),
    ("sound same size", "-wav-3.wav", 3, "loop", edit_sound_same_size, same_sound),
    ("sound by ffmpeg", "-wav-11.wav", 11, "scene voice", edit_sound_with_ffmpeg, same_sound),
    ("image larger", "-bmp-4.bmp", 4, "card", edit_picture((61, 23)), same_picture),
    ("image smaller", "-bmp-12.bmp", 12, "scene still", edit_picture((5, 3)), same_picture),
    ("image same size", "-bmp-5.bmp", 5, "narrow", edit_picture(None), same_picture),
    ("smacker longer", "-smk-6.smk", 6, "intro", edit_bytes(lambda d: d + bytes(range(256)) * 40), same_bytes),
    ("smacker shorter", "-smk-6.smk", 6, "intro", edit_bytes(lambda d: d[:3001]), same_bytes),
    ("smacker same size", "-smk-6.smk", 6, "intro", edit_bytes(lambda d: d[:4] + bytes(255 - b for b in d[4:])),
     same_bytes),
]


def check_case(tarnex, script, work, original, case, failures):
    label, suffix, object_id, name, edit, same = case
    folder = os.path.join(work, label.replace(" ", "-"))
    files, base = extracted(tarnex, script, folder)
    edited = base + suffix
    edit(edited)
    out = os.path.join(work, "out.si")

    dry = run([tarnex, "pack", "-n", script, os.path.dirname(base), "-o", out])
    if dry.returncode != 0 or os.path.exists(out) or f'object {object_id} "{name}": ' not in dry.stdout:
        failures.append(f"[{label}] dry run: status {dry.returncode}, {dry.stdout!r} {dry.stderr!r}")

    packed = run([tarnex, "pack", script, os.path.dirname(base), "-o", out])
    lines = packed.stdout.splitlines()
    if packed.returncode != 0 or len(lines) != 1 or not lines[0].startswith(f'object {object_id} "{name}": '):
        failures.append(f"[{label}] pack: status {packed.returncode}, {packed.stdout!r} {packed.stderr!r}")
        return
    if lines != dry.stdout.splitlines():
        failures.append(f"[{label}] the dry run told {dry.stdout!r}, the pack {packed.stdout!r}")

    checked = run([tarnex, "check", out])
    if checked.returncode != 0 or checked.stdout != f"{out}: OK\n" or checked.stderr:
        failures.append(f"[{label}] check: status {checked.returncode}, {checked.stdout!r} {checked.stderr!r}")

    again, again_base = extracted(tarnex, out, os.path.join(work, label.replace(" ", "-") + "-again"))
    if sorted(again) != sorted(original):
        failures.append(f"[{label}] outputs {sorted(again)} instead of {sorted(original)}")
    for key, data in original.items():
        if key in (suffix, "-objects.json"):
            continue
        if again.get(key) != data:
            failures.append(f"[{label}] {key} is not as it was")
    if not same(edited, again_base + suffix):
        failures.append(f"[{label}] {suffix} does not come out as the edited file")

    differ = run([tarnex, "diff", script, out])
    if differ.returncode != 8 or differ.stdout != f'changed {object_id} "{name}": media\n':
        failures.append(f"[{label}] diff: status {differ.returncode}, {differ.stdout!r}")
    as_json = run([tarnex, "diff", "-q", "--json", script, out])
    try:
        elements = json.loads(as_json.stdout)
        if ([e["id"] for e in elements] != [object_id] or elements[0]["change"] != "changed"
                or elements[0]["media"] is not True or elements[0]["record"] != []
                or elements[0]["before"]["sha256"] == elements[0]["after"]["sha256"]):
            failures.append(f"[{label}] diff --json: {elements}")
    except (ValueError, KeyError, IndexError) as error:
        failures.append(f"[{label}] diff --json: {error}: {as_json.stdout!r}")
    os.remove(out)


def main():
    tarnex, sample_tool = sys.argv[1], sys.argv[2]
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("Pillow is not installed: skipped")
        return SKIP
    if shutil.which("ffmpeg") is None:
        print("ffmpeg is not installed: skipped")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "demo.si")
        subprocess.run([sample_tool, "demo", script], check=True, capture_output=True)
        original, base = extracted(tarnex, script, os.path.join(work, "untouched"))

        # Nothing changed: the copy is the file, and diff finds nothing.
        out = os.path.join(work, "out.si")
        packed = run([tarnex, "pack", script, os.path.dirname(base), "-o", out])
        with open(script, "rb") as a, open(out, "rb") as b:
            if packed.returncode != 0 or packed.stdout or a.read() != b.read():
                failures.append(f"untouched folder: status {packed.returncode}, {packed.stdout!r}, or another file")
        same = run([tarnex, "diff", script, out])
        if same.returncode != 0 or same.stdout or json.loads(run([tarnex, "diff", "--json", script, out]).stdout) != []:
            failures.append(f"diff of a copy: status {same.returncode}, {same.stdout!r}")
        os.remove(out)

        for case in CASES:
            check_case(tarnex, script, work, original, case, failures)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES)} edits put back, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
