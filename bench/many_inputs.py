#!/usr/bin/env python3
"""Times `tarnex extract` over many small inputs: how long until the first
input's folder appears (everything the run does before it writes) and how
long the whole run takes, for each count of inputs, medians of a few runs.

    bench/many_inputs.py [--counts 1000,10000] [--runs N] [--work DIR] [--tarnex PATH] [--sample PATH]

The inputs are copies of one small file written by the project's sample tool
(two sound objects), each in a folder of its own, so that every input gets a
folder of its own too. What a run costs per input should not grow with the
number of inputs.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_inputs(work, sample, count):
    folder = os.path.join(work, f"in{count}")
    if os.path.isdir(folder) and len(os.listdir(folder)) == count:
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(work, "small.si")
    if not os.path.exists(source):
        subprocess.run([sample, "objects", "2", source], check=True)
    for index in range(count):
        shutil.copyfile(source, os.path.join(folder, f"s{index:05d}.si"))
    return folder


def one_run(tarnex, work, folder):
    """Seconds until the first input's folder exists, and of the whole run."""
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    names = sorted(os.listdir(folder))
    inputs = [os.path.join(os.path.basename(folder), name) for name in names]
    first = os.path.join(out, os.path.basename(folder), names[0][:-3])
    subprocess.run(["sync"], check=True)
    start = time.perf_counter()
    process = subprocess.Popen([tarnex, "extract", "-q", "-C", out, *inputs], cwd=work, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    first_write = None
    while process.poll() is None:
        if first_write is None and os.path.isdir(first):
            first_write = time.perf_counter() - start
        time.sleep(0.0005)
    whole = time.perf_counter() - start
    if process.returncode != 0:
        sys.exit(f"tarnex failed with status {process.returncode}")
    if first_write is None:
        first_write = whole
    return first_write, whole


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--counts", default="1000,10000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=None)
    parser.add_argument("--tarnex", default=os.path.join(ROOT, "build", "demo", "tarnex"))
    parser.add_argument("--sample", default=os.path.join(ROOT, "build", "demo", "tarnex_sample"))
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="tarnex-many-")
    os.makedirs(work, exist_ok=True)
    print(f"{'inputs':>8} {'first write s':>14} {'whole run s':>12} {'µs per input':>13}")
    for count in (int(text) for text in args.counts.split(",")):
        folder = make_inputs(work, args.sample, count)
        runs = [one_run(os.path.abspath(args.tarnex), work, folder) for _ in range(args.runs)]
        first = statistics.median(run[0] for run in runs)
        whole = statistics.median(run[1] for run in runs)
        print(f"{count:>8} {first:>14.3f} {whole:>12.3f} {whole / count * 1e6:>13.0f}")
    if args.work is None:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
