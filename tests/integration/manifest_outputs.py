#!/usr/bin/env python3
"""Extracts the demo script file with the manifest and the other switches and
checks the manifest against the folder: every output it names exists, and
every file the run wrote (other than the log, the report and the manifest) is
named in it, once. Run with the selection options too, where most objects
are named as not selected. Then lists it with the command words: the digests
list --json gives, without writing, are those hashlib reads from the files
extract writes with the same options."""

import hashlib
import json
import os
import subprocess
import sys
import tempfile

RUNS = [
    ["--enable_partial_flc", "--enable_partial_phoneme", "--raw", "--enable_report"],
    ["--names", "--enable_partial_flc", "--enable_partial_phoneme", "--raw", "--gif"],
    ["--gif", "--names", "--id", "7..8"],
    ["--names", "--name", "scene", "--id", "1,6..7", "--enable_partial_flc"],
    ["--nowave", "--raw"],
]
OWN_FILES = ("-log.txt", "-report.txt", "-objects.json")
LISTED_RUNS = [
    [],
    ["--flc", "--phoneme", "--raw", "--names"],
    ["--nowave", "--id", "7..12", "--flc"],
]


def refuse_constant(name):
    raise ValueError(f"not JSON: {name}")


def check_run(tarnex, script, folder, options, failures):
    base = os.path.join(folder, "out")
    result = subprocess.run([tarnex, script, "-o", base, "--manifest", *options], capture_output=True, text=True)
    label = " ".join(options)
    if result.returncode != 0 or "ERROR" in result.stdout or "WARNING" in result.stdout:
        failures.append(f"[{label}] status {result.returncode}: {result.stdout}{result.stderr}")
        return 0
    with open(base + "-objects.json", encoding="utf-8") as f:
        manifest = json.load(f)
    if manifest["input"] != os.path.basename(script) or manifest["inputSize"] != os.path.getsize(script):
        failures.append(f"[{label}] input {manifest['input']} of {manifest['inputSize']} bytes")

    named = []
    for entry in manifest["objects"] + manifest["orphans"]:
        if ("outputs" in entry) == ("skipped" in entry):
            failures.append(f"[{label}] object {entry['id']} needs either outputs or skipped: {entry}")
        named += entry.get("outputs", [])
    written = sorted(name for name in os.listdir(folder) if not name.endswith(OWN_FILES))
    if sorted(named) != written:
        failures.append(f"[{label}] manifest names {sorted(named)}, the folder holds {written}")
    for name in named:
        if not os.path.isfile(os.path.join(folder, name)):
            failures.append(f"[{label}] {name} is named but was not written")
    return len(named)


def check_listed_digests(tarnex, script, folder, options, failures):
    label = "list --json " + " ".join(options)
    listed = subprocess.run([tarnex, "list", "--json", script, *options], capture_output=True, text=True)
    extracted = subprocess.run([tarnex, "extract", "-q", "-C", folder, script, *options], capture_output=True, text=True)
    if listed.returncode != 0 or extracted.returncode != 0 or listed.stderr:
        failures.append(f"[{label}] status {listed.returncode}, extract {extracted.returncode}: {listed.stderr}")
        return 0
    document = json.loads(listed.stdout, parse_constant=refuse_constant)[0]
    outputs = os.path.join(folder, os.path.splitext(os.path.basename(script))[0])
    with open(script, "rb") as f:
        if document["sha256"] != hashlib.sha256(f.read()).hexdigest():
            failures.append(f"[{label}] the input's digest {document['sha256']}")
    checked = 0
    for entry in document["objects"] + document["orphans"]:
        if "outputs" not in entry:
            continue
        digests = entry.get("sha256")
        if digests is None or list(digests) != entry["outputs"]:
            failures.append(f"[{label}] object {entry['id']}: digests {digests} for {entry['outputs']}")
            continue
        for name, digest in digests.items():
            with open(os.path.join(outputs, name), "rb") as f:
                if hashlib.sha256(f.read()).hexdigest() != digest:
                    failures.append(f"[{label}] {name}: listed {digest}")
            checked += 1
    return checked


def main():
    tarnex, sample_tool = sys.argv[1], sys.argv[2]
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "demo.si")
        subprocess.run([sample_tool, "demo", script], check=True, capture_output=True)
        for index, options in enumerate(RUNS):
            folder = os.path.join(work, f"run{index}")
            os.mkdir(folder)
            checked += check_run(tarnex, script, folder, options, failures)
        hashed = 0
        for index, options in enumerate(LISTED_RUNS):
            hashed += check_listed_digests(tarnex, script, os.path.join(work, f"listed{index}"), options, failures)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{checked} outputs named in {len(RUNS)} manifests, {hashed} digests listed in {len(LISTED_RUNS)} "
          f"listings, {len(failures)} failures")
    return 1 if failures or checked == 0 or hashed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
