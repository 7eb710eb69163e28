#!/usr/bin/env python3
"""Runs the benchmark suite once and prints each measurement against its goal.

Every ratio compares two benchmarks of the same run. The repetitions are interleaved in random
order and each figure is the median of its repetitions, so a slow moment of the machine lands on
both sides of a ratio instead of deciding it. Exits with status 1 if a goal is missed.
"""
import argparse
import json
import subprocess
import sys

# (numerator, denominator, label, upper goal)
RATIOS = [
    ("render/glide", "floor/pow_per_sample", "glide / one pow per sample", 1.15),
    ("render/settled", "floor/oscillator", "settled note / bare oscillator", 1.6),
    ("render/silent_tail", "render/settled", "silent tail / settled note", 1.10),
    ("frame/editor", "frame/two_copies", "editor frame / two plain copies", 3.0),
    # The fixed cost of a render call, where a host calls with a frame or a few.
    ("block/quorvane/1", "block/nekobi/1", "call of 1 frame / Nekobi's", 1.0),
    ("block/quorvane/8", "block/nekobi/8", "call of 8 frames / Nekobi's", 1.0),
]
# The cost of one render call at each block size, ours and the peer's.
BLOCK_SIZES = (1, 8, 64, 512, 4096)
TIMES = [
    ("lifecycle/create_and_close_effect", "create and close one effect"),
    ("lifecycle/load_module", "load and unload the module"),
]
# The many-instances benchmark: ours and the peer's, measured in the same run. Per instance after
# the first: (counter, label, unit, our upper goal or None).
INSTANCES = ("instances/quorvane", "instances/nekobi")
FIRST_INSTANCE_FIGURES = [
    ("first_create_us", "create", "us", 100.0),
    ("first_private_kb", "memory of its own", "KB", 500.0),
    ("first_resident_kb", "resident, with file pages", "KB", None),
]
INSTANCE_FIGURES = [
    ("create_us", "create", "us", 50.0),
    ("close_us", "close", "us", None),
    ("resident_kb", "resident memory while playing", "KB", 64.0),
    ("kept_after_close_kb", "memory left after closing", "KB", None),
    ("render_ns_per_frame", "render, per frame", "ns", None),
]
# Per instance after the first, in every format: each against VST 2's, measured in the same run.
FORMATS = ("vst2", "clap", "vst3", "lv2")
PEER_FORMATS = ("nekobi_vst2", "nekobi_lv2")
FIRST_FORMAT_FIGURES = [
    ("first_create_us", "create", "us", 100.0),
    ("first_private_kb", "own memory", "KB", 500.0),
    ("first_resident_kb", "resident", "KB", None),
]
FORMAT_FIGURES = [("create_us", "create", "us", 1.1), ("resident_kb", "resident memory", "KB", 1.1)]
# quorvane-host's render as a whole process, in every format: against its floor, the plug-in's
# own time in the same blocks plus plain writes of the same bytes, and against VST 2's.
RENDER_FLOOR_GOAL = 1.15
RENDER_FORMAT_GOAL = 1.02
# A state benchmark measures what it claims only if its followers move (or rest) as intended:
# the least and the most share of samples at which each one moves.
MOTION = {
    "render/glide": {"pitch_moving": (0.99, 1.0), "loudness_moving": (0.0, 0.0)},
    "render/settled": {"pitch_moving": (0.0, 0.0), "loudness_moving": (0.0, 0.0)},
    "render/silent_tail": {"pitch_moving": (0.0, 0.0), "loudness_moving": (0.0, 0.0)},
}


def run(executable, repetitions, min_time, extra):
    command = [
        executable,
        "--benchmark_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true",
        f"--benchmark_min_time={min_time}",
        *extra,
    ]
    result = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True)
    return json.loads(result.stdout)


def medians(report):
    # A benchmark with a fixed count of iterations carries it in its name.
    return {
        b["run_name"].split("/iterations:")[0]: b for b in report["benchmarks"] if b.get("aggregate_name") == "median"
    }


def nanoseconds(row):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[row.get("time_unit", "ns")]
    return row["real_time"] * scale


def print_figures(figures, ours, peer):
    """Prints each (counter, label, unit, goal) of ours beside the peer's; true when a goal is missed."""
    missed = False
    for counter, label, unit, goal in figures:
        value = ours.get(counter, float("nan"))
        theirs = f"{peer[counter]:8.2f}" if peer is not None and counter in peer else "       -"
        line = f"  {label:<34} {value:8.2f} {theirs} {unit}"
        if goal is not None:
            verdict = "met" if value <= goal else "MISSED"
            missed |= not value <= goal
            line += f"  (at most {goal:g})  {verdict}"
        print(line)
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("executable", help="the quorvane_bench executable")
    parser.add_argument("--repetitions", type=int, default=15)
    parser.add_argument("--min-time", type=float, default=0.1, help="seconds per repetition")
    parser.add_argument("extra", nargs="*", help="further arguments for the benchmark executable")
    arguments = parser.parse_args()

    found = medians(run(arguments.executable, arguments.repetitions, arguments.min_time, arguments.extra))
    missed = False

    print(f"Per sample (medians of {arguments.repetitions} interleaved repetitions):")
    for name, row in sorted(found.items()):
        if "items_per_second" in row:
            print(f"  {name:<28} {1e9 / row['items_per_second']:8.2f} ns")
        for counter, (low, high) in MOTION.get(name, {}).items():
            share = row.get(counter, -1.0)
            if not low <= share <= high:
                print(f"    warning: {counter} is {share:.3f}, not within {low}..{high}: not the state it claims")

    print("Ratios, each against its goal:")
    for numerator, denominator, label, goal in RATIOS:
        if numerator not in found or denominator not in found:
            print(f"  {label:<34}     -   (at most {goal:g})  not measured in this run")
            continue
        ratio = nanoseconds(found[numerator]) / nanoseconds(found[denominator])
        verdict = "met" if ratio <= goal else "MISSED"
        missed |= ratio > goal
        print(f"  {label:<34} {ratio:5.2f}  (at most {goal:g})  {verdict}")

    if any(f"block/quorvane/{size}" in found for size in BLOCK_SIZES):
        print("Per render call, by block size (ours, the DPF synth Nekobi):")
        for size in BLOCK_SIZES:
            cells = [found.get(f"block/{who}/{size}") for who in ("quorvane", "nekobi")]
            text = "".join(f"{nanoseconds(row):10.1f}" if row else "         -" for row in cells)
            print(f"  {size:>5} frames {text} ns")

    ours, peer = (found.get(name) for name in INSTANCES)
    if ours is not None:
        print("The first instance in the process (ours, the DPF synth Nekobi):")
        missed |= print_figures(FIRST_INSTANCE_FIGURES, ours, peer)
        print("Per instance after the first, 256 in one process (ours, the DPF synth Nekobi):")
        missed |= print_figures(INSTANCE_FIGURES, ours, peer)

    renders = {fmt: found.get(f"render_command/{fmt}") for fmt in FORMATS}
    writes = found.get("render_floor/plain_writes")
    if renders["vst2"] is not None and writes is not None:
        print("quorvane-host's render, whole-process CPU (600 s at blocks of 512):")
        for fmt in FORMATS:
            alone = found.get(f"render_floor/plugin/{fmt}")
            if renders[fmt] is None or alone is None:
                continue
            whole, floor = nanoseconds(renders[fmt]), nanoseconds(alone) + nanoseconds(writes)
            against_floor, against_vst2 = whole / floor, whole / nanoseconds(renders["vst2"])
            missed |= against_floor > RENDER_FLOOR_GOAL or against_vst2 > RENDER_FORMAT_GOAL
            print(
                f"  {fmt:<5} {whole / 1e6:7.1f} ms; floor {floor / 1e6:7.1f} ms (plug-in {nanoseconds(alone) / 1e6:.1f}"
                f" + writes {nanoseconds(writes) / 1e6:.1f}): {against_floor:4.2f} (at most {RENDER_FLOOR_GOAL:g}),"
                f" {against_vst2:4.2f} of VST 2's (at most {RENDER_FORMAT_GOAL:g})"
            )

    rows = {fmt: found.get(f"format_instances/{fmt}") for fmt in FORMATS + PEER_FORMATS}
    if rows["vst2"] is not None:
        print("The first instance after loading the module, by format:")
        for counter, label, unit, goal in FIRST_FORMAT_FIGURES:
            cells = []
            for fmt in FORMATS:
                value = rows[fmt].get(counter, float("nan")) if rows[fmt] is not None else float("nan")
                missed |= goal is not None and rows[fmt] is not None and not value <= goal
                cells.append(f"{fmt} {value:7.2f}")
            peers = [f"{fmt} {rows[fmt][counter]:7.2f}" for fmt in PEER_FORMATS if rows[fmt] is not None and counter in rows[fmt]]
            goal_text = f"  (each at most {goal:g})  " if goal is not None else "  "
            print(f"  {label:<18} {unit:<3} " + "  ".join(cells) + goal_text + "  ".join(peers))
        print("Per instance after the first, by format (each against VST 2's, at most 1.1 times):")
        for counter, label, unit, goal in FORMAT_FIGURES:
            base = rows["vst2"].get(counter, float("nan"))
            cells = []
            for fmt in FORMATS:
                value = rows[fmt].get(counter, float("nan")) if rows[fmt] is not None else float("nan")
                ratio = value / base if base > 0 else float("nan")
                if fmt != "vst2" and rows[fmt] is not None:
                    missed |= not ratio <= goal
                cells.append(f"{fmt} {value:6.2f}" + ("" if fmt == "vst2" else f" ({ratio:4.2f}{'' if ratio <= goal else ' MISSED'})"))
            peers = [f"{fmt} {rows[fmt][counter]:6.2f}" for fmt in PEER_FORMATS if rows[fmt] is not None and counter in rows[fmt]]
            print(f"  {label:<18} {unit:<3} " + "  ".join(cells) + "  " + "  ".join(peers))

    measured = [(label, found[name]) for name, label in TIMES if name in found]
    if measured:
        print("Lifecycle:")
    for label, row in measured:
        print(f"  {label:<34} {nanoseconds(row) / 1e3:7.1f} us")

    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
