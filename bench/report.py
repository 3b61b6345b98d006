#!/usr/bin/env python3
"""Prints the benchmark table and the goals from the JSON files of one bench run.

A bench run is several rounds; in each round every program runs once, and a goal's two sides
(the game and its floor, level 10000 and level 50) run one straight after the other. Files named
NAME.rK.json belong to round K; files without a round (peak memory) belong to every round.

Within a round, each figure is the fastest repetition of its benchmark (the least disturbed by
whatever else the machine was doing), road generation the median one; counters come from that
same repetition. A figure in the table is the median of its rounds, with the fastest and slowest
round beside it. A goal is worked out in every round from that round's two sides, and judged on
the median of those ratios; their min / median / max are printed, so a goal that sits near its
limit shows it. Single-threaded work is timed in the process's CPU time, which a busy machine
disturbs least; the rendered frame (Mesa draws on several threads) and the whole run (game
seconds per wall second) in real time.
"""
import json
import os
import re
import statistics
import sys

FRAME_MS = 16.7
LONGEST_LEVEL = 499850  # 100,000 middle tiles, the longest road the generator lays
# Figures taken as the median repetition (its counters with it) instead of the fastest: road
# generation swings with where the heap and the pools put a pass's memory, so one lucky
# repetition says little.
MEDIAN_OF = ("BM_RoadGeneration/",)
# Figures taken as the fastest lap of any repetition (a counter in microseconds): the physics
# step's laps are the same work each, each shorter than a shared machine's swings.
FASTEST_LAP_OF = {"BM_PhysicsStep/": "fastest_lap_us_per_step"}


def time_field(name):
    return "real_time" if name.endswith("/real_time") or name.endswith("/manual_time") else "cpu_time"


def round_files(folder):
    """The JSON files of each round (in round order), the files without a round in every one."""
    rounds = {}
    shared = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        m = re.match(r"^(.+)\.r(\d+)\.json$", name)
        path = os.path.join(folder, name)
        if m:
            rounds.setdefault(int(m.group(2)), []).append(path)
        else:
            shared.append(path)
    if not rounds:
        return [shared]
    return [rounds[k] + shared for k in sorted(rounds)]


def load_runs(paths):
    runs = {}
    skipped = {}
    medians = {}
    for path in paths:
        with open(path) as f:
            try:
                doc = json.load(f)
            except json.JSONDecodeError:
                continue
        for b in doc.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            # A benchmark with its own repetition count carries it in its name.
            key = re.sub(r"/repeats:\d+", "", b.get("run_name", b["name"]))
            if b.get("error_occurred"):
                skipped[key] = b.get("error_message", "skipped")
                continue
            if key.startswith(MEDIAN_OF):
                medians.setdefault(key, []).append(b)
                continue
            best = runs.get(key)
            field = next((c for p, c in FASTEST_LAP_OF.items() if key.startswith(p) and c in b), None)
            field = field or time_field(key)
            if best is None or b[field] < best.get(field, float("inf")):
                runs[key] = b
    for key, reps in medians.items():
        reps.sort(key=lambda r: r[time_field(key)])
        runs[key] = reps[(len(reps) - 1) // 2]
    return runs, skipped


def to_us(b, field=None):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
    return b[field or time_field(b.get("run_name", b["name"]))] * scale


class Table:
    def __init__(self, runs, skipped):
        self.runs = runs
        self.skipped = skipped
        self.rows = []
        self.goals = []

    def get(self, name):
        return self.runs.get(name)

    def why_missing(self, name):
        return self.skipped.get(name, "not run")

    def row(self, what, value, note=""):
        self.rows.append((what, value, note))

    def goal(self, what, ratio, limit, text, higher_is_better=False):
        self.goals.append((what, ratio, limit, text, higher_is_better))


def median_run(key, reps):
    """The round whose figure is the median of the rounds' (the lower one of an even count)."""
    field = next((c for p, c in FASTEST_LAP_OF.items() if key.startswith(p) and c in reps[0]), None)
    field = field or time_field(key)
    reps = sorted(reps, key=lambda r: r.get(field, float("inf")))
    return reps[(len(reps) - 1) // 2]


def spread(values):
    """min, median, max of the values that are there (None when none are)."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    return min(values), statistics.median(values), max(values)


def fmt_us(us):
    if us >= 1000:
        return f"{us / 1000:.3f} ms"
    if us >= 1:
        return f"{us:.3f} us"
    return f"{us * 1000:.1f} ns"


def build(runs, skipped):
    t = Table(runs, skipped)

    # Road generation.
    per_tile = {}
    whole = {}
    for level in (50, 300, 2000, 10000, LONGEST_LEVEL):
        b = t.get(f"BM_RoadGeneration/level:{level}")
        if not b:
            t.row(f"road generation, level {level}", "missing", t.why_missing(f"BM_RoadGeneration/level:{level}"))
            continue
        us = to_us(b)
        tiles = b.get("tiles", 0)
        whole[level] = us
        per_tile[level] = us / tiles if tiles else None
        t.row(f"road generation, level {level}", fmt_us(us),
              f"{int(tiles)} tiles, {int(b.get('objects', 0))} objects, {fmt_us(per_tile[level])} per tile, "
              f"{b.get('allocs_per_object', 0):.2f} allocations per object")

    # Physics step and headless frame.
    step = {}
    for level in (50, 10000):
        b = t.get(f"BM_PhysicsStep/level:{level}")
        if b:
            lap = b.get("fastest_lap_us_per_step")
            step[level] = (lap if lap is not None else to_us(b), b.get("allocs_per_step", 0.0))
            t.row(f"physics step, level {level}", fmt_us(step[level][0]),
                  (f"fastest lap; {fmt_us(to_us(b))} over the repetition, " if lap is not None else "")
                  + f"{int(b.get('allocs', 0))} allocations in {int(b.get('steps', 0))} steps, "
                  f"{int(b.get('objects', 0))} objects"
                  + (f", {b['pulsing']:.1f} markers pulsing" if "pulsing" in b else ""))
        else:
            t.row(f"physics step, level {level}", "missing", t.why_missing(f"BM_PhysicsStep/level:{level}"))
    hframe = {}
    for level in (50, 10000):
        b = t.get(f"BM_HeadlessFrame/level:{level}")
        if b:
            hframe[level] = (to_us(b), b.get("allocs_per_frame", 0.0))
            t.row(f"headless frame, level {level}", fmt_us(hframe[level][0]),
                  f"{int(b.get('allocs', 0))} allocations in {int(b.get('frames', 0))} frames")

    # Save record.
    save = {}
    for key, what in (("ParseDefault", "Load() parse only, default record"),
                      ("ParseMilestones", "Load() parse only, with milestone lists"),
                      ("LoadDefault", "Load() with the file read, default record"),
                      ("LoadMilestones", "Load() with the file read, with milestone lists"),
                      ("SaveDefault", "Save(), default record"),
                      ("SaveMilestones", "Save(), with milestone lists"),
                      ("WriteDefault", "stream written to memory, default record"),
                      ("WriteMilestones", "stream written to memory, with milestone lists")):
        b = t.get(f"BM_{key}")
        if b:
            save[key] = to_us(b)
            size = b.get("bytes_per_second")
            note = ""
            if size and key.startswith("Parse"):
                note = f"{b['bytes_per_second'] * to_us(b) / 1e6:.0f} bytes"
            t.row(what, fmt_us(save[key]), note)
        else:
            t.row(what, "missing", t.why_missing(f"BM_{key}"))

    # The .NET peer on the same file, in the same bench run (bench/dotnet).
    dotnet = t.get("BM_DotNetParseDefault")
    if dotnet:
        t.row(".NET BinaryFormatter, default record (Mono)", fmt_us(to_us(dotnet)),
              f"{int(dotnet.get('bytes', 0))} bytes, the same file")
    else:
        t.row(".NET BinaryFormatter, default record (Mono)", "missing", t.why_missing("BM_DotNetParseDefault"))

    # The game as a program (process_bench).
    starts = {}
    for key, what in (("StartHelp", "start-up: --help"), ("StartHeadless", "start-up to the first menu frame, headless")):
        name = f"BM_{key}/iterations:3/manual_time"
        b = t.get(name)
        if b:
            starts[key] = to_us(b)
            t.row(what, fmt_us(starts[key]), f"fastest of 5 starts; {b.get('cpu_ms', 0):.1f} ms CPU")
        else:
            t.row(what, "skipped", t.why_missing(name))
    first = {}
    name = "BM_FirstFrame/iterations:1/manual_time"
    b = t.get(name)
    if b:
        rounds = int(b.get("rounds", 0))
        for key, what in (("game_first_ms", "start-up windowed: spawn to the first frame shown"),
                          ("floor_first_ms", "first-frame floor: spawn to its frame shown"),
                          ("game_exit_ms", "start-up windowed: spawn to exit"),
                          ("floor_exit_ms", "first-frame floor: spawn to exit")):
            t.row(what, f"{b[key + '_median']:.1f} ms",
                  f"median of {rounds} starts taking turns; {b[key + '_min']:.1f} to {b[key + '_max']:.1f} ms"
                  + (f"; {int(b.get('triangles', 0))} triangles in the first frame" if key == "floor_first_ms" else ""))
        for key in ("first_ratio", "exit_ratio"):
            first[key] = b[key + "_median"]
        t.row("start-up windowed / floor, per start", f"{b['first_ratio_median']:.3g}",
              f"first frame {b['first_ratio_min']:.3g} to {b['first_ratio_max']:.3g}; exit {b['exit_ratio_median']:.3g} "
              f"({b['exit_ratio_min']:.3g} to {b['exit_ratio_max']:.3g})")
    else:
        t.row("start-up windowed: spawn to the first frame shown", "skipped", t.why_missing(name))
    autoplay = None
    recorder = None
    b = t.get("BM_Autoplay/iterations:1/manual_time")
    if b:
        wall_s = to_us(b) / 1e6
        game_s = b.get("game_seconds", 0.0)
        autoplay = game_s / wall_s if wall_s > 0 else None
        cpu_s = b.get("cpu_seconds", 0.0)
        recorder = b.get("recorder_share")
        t.row("autoplay, 30 runs (seed 5), data folder on disk", f"{autoplay:.0f}x real time",
              f"{game_s:.1f} game s in {fmt_us(to_us(b))} wall ({game_s / cpu_s if cpu_s else 0:.0f}x per CPU second), "
              f"median of 3; {b.get('unrecorded_seconds', 0) * 1e3:.1f} ms without recording")
        if recorder is not None:
            t.row("the recorder's share of an autoplay session", f"{recorder * 100:.1f} %",
                  "1 - unrecorded / recorded wall time, median of 3 pairs")
    else:
        t.row("autoplay, 30 runs (seed 5), data folder on disk", "missing",
              t.why_missing("BM_Autoplay/iterations:1/manual_time"))
    balance = None
    b = t.get("BM_Balance/iterations:1/manual_time")
    if b:
        balance = to_us(b) / 1e6
        t.row("balance, 50 players x 200 runs, 6 workers", f"{balance:.2f} s wall", "")
    else:
        t.row("balance, 50 players x 200 runs, 6 workers", "missing", t.why_missing("BM_Balance/iterations:1/manual_time"))

    # Whole runs.
    speed = {}
    for level in (50, 2000):
        name = f"BM_WholeRun/level:{level}/real_time"
        b = t.get(name)
        if b:
            wall_s = to_us(b) / 1e6
            game_s = b.get("game_seconds", 0.0)
            speed[level] = game_s / wall_s if wall_s > 0 else None
            cpu_s = to_us(b, "cpu_time") / 1e6
            t.row(f"whole run headless, level {level}", f"{speed[level]:.0f}x real time",
                  f"{game_s:.1f} game s in {fmt_us(to_us(b))} wall ({game_s / cpu_s:.0f}x per CPU second), "
                  f"{int(b.get('frames', 0))} frames")
        else:
            t.row(f"whole run headless, level {level}", "missing", t.why_missing(name))

    # Rendered frames, their floor and the windowed run.
    rframe = {}
    dallocs = {}
    interface_ms = None
    frames = {}  # (level, msaa, extra) -> us
    extras = {0: "", 1: ", smashes in sight", 2: ", consent screen over the run"}
    for level, msaa, extra in ((50, 4, 0), (10000, 4, 0), (50, 4, 1), (50, 4, 2), (50, 2, 0), (50, 0, 0)):
        name = f"BM_RenderedFrame/level:{level}/msaa:{msaa}/extra:{extra}/iterations:120/manual_time"
        what = f"rendered frame, level {level}, {msaa}x msaa{extras[extra]}"
        b = t.get(name)
        if not b:
            t.row(what, "skipped", t.why_missing(name))
            continue
        frames[(level, msaa, extra)] = to_us(b)
        if extra == 0 and msaa == 4:
            rframe[level] = to_us(b)
            dallocs[level] = b.get("allocs_per_frame", 0.0)
        if (level, msaa, extra) == (50, 4, 0):
            interface_ms = b.get("interface_ms")
        t.row(what, fmt_us(to_us(b)),
              f"{int(b.get('draw_calls', 0))} draws, {int(b.get('triangles', 0))} triangles, "
              f"{int(b.get('state_changes', 0))} state changes, {int(b.get('uniform_uploads', 0))} uniform uploads; "
              f"passes {b.get('scene_ms', 0):.2f} / {b.get('interface_ms', 0):.2f} / {b.get('present_ms', 0):.2f} ms "
              f"(scene / interface / present); {b.get('allocs_per_frame', 0):.2f} allocations a frame")
    floor = {}
    for level, msaa in ((50, 4), (10000, 4), (50, 2), (50, 0)):
        name = f"BM_RenderFloor/level:{level}/msaa:{msaa}/iterations:120/manual_time"
        b = t.get(name)
        if b:
            floor[(level, msaa)] = to_us(b)
            t.row(f"floor, level {level}, {msaa}x msaa", fmt_us(to_us(b)),
                  f"{int(b.get('triangles', 0))} triangles in one instanced draw, same target, shader, resolve and copy")
        else:
            t.row(f"floor, level {level}, {msaa}x msaa", "skipped", t.why_missing(name))
    for msaa in (2, 4):
        if (50, msaa, 0) in frames and (50, 0, 0) in frames:
            t.row(f"cost of {msaa}x msaa, level 50", fmt_us(frames[(50, msaa, 0)] - frames[(50, 0, 0)]),
                  "frame with it minus frame without")
    windowed = None
    b = t.get("BM_WindowedRun/iterations:1/real_time")
    if b:
        windowed = to_us(b) / 1e6
        t.row("windowed run, 10 game s with smashes", f"{windowed:.2f} s wall", "paced to 60 frames a second")
    else:
        t.row("windowed run, 10 game s with smashes", "skipped", t.why_missing("BM_WindowedRun/iterations:1/real_time"))

    # Peak memory.
    peak = {}
    for level in (50, 10000, LONGEST_LEVEL):
        name = f"BM_PeakMemory/level:{level}/iterations:1/real_time"
        if level == LONGEST_LEVEL:
            name = f"BM_PeakMemoryRoad/level:{level}/iterations:1/real_time"
        b = t.get(name)
        if b:
            peak[level] = b.get('peak_rss_mb', 0)
            what = "road laid and 10 s driven" if level == LONGEST_LEVEL else "whole run"
            t.row(f"peak memory of a headless run, level {level}", f"{b.get('peak_rss_mb', 0):.1f} MB",
                  f"{what} in {fmt_us(to_us(b))}")
        else:
            t.row(f"peak memory of a headless run, level {level}", "missing", t.why_missing(name))

    # Goals.
    def ratio(a, b):
        return a / b if a is not None and b else None

    t.goal("generation per tile, 10000 / 50", ratio(per_tile.get(10000), per_tile.get(50)), 1.2,
           "linear: at most 1.2")
    t.goal("whole pass at 10000 / 16.7 ms", ratio(whole.get(10000), FRAME_MS * 1000), 1.0, "at most one frame")
    t.goal("physics step, 10000 / 50", ratio(step.get(10000, (None,))[0], step.get(50, (None,))[0]), 1.2,
           "at most 1.2")
    t.goal("rendered frame, 10000 / 50", ratio(rframe.get(10000), rframe.get(50)), 1.2, "at most 1.2")
    for (level, msaa, extra), what in (((50, 4, 0), "rendered frame / floor, level 50"),
                                       ((10000, 4, 0), "rendered frame / floor, level 10000"),
                                       ((50, 4, 1), "frame with smashes / floor, level 50"),
                                       ((50, 4, 2), "frame under the consent screen / floor, level 50")):
        t.goal(what, ratio(frames.get((level, msaa, extra)), floor.get((level, msaa))), 1.5, "at most 1.5")
    t.goal("interface pass / 1 ms", interface_ms, 1.0, "at most 1 ms")
    t.goal("windowed run of 10 game s / 10.5 s wall", ratio(windowed, 10.5), 1.0, "at most 10.5 s")
    worst_step = max([v[1] for v in step.values()], default=None)
    t.goal("heap allocations per physics step", worst_step, 0.0, "zero while cruising")
    worst_frame = max([v[1] for v in hframe.values()] + list(dallocs.values()), default=None)
    t.goal("heap allocations per frame", worst_frame, 0.0, "zero while cruising (headless and desktop)")
    parse = save.get("ParseDefault")
    t.goal("Load() parse only / 10 us", ratio(parse, 10.0), 1.0, "under 10 us")
    t.goal(".NET deserialiser / Load() parse only, same file", ratio(to_us(dotnet) if dotnet else None, parse), 40.0,
           "at least 40 (measured in this run)", higher_is_better=True)
    t.goal("simulated run at 50, game s per wall s", speed.get(50), 1000.0, "over 1000",
           higher_is_better=True)
    t.goal("autoplay on disk, game s per wall s", autoplay, 2000.0, "at least 2000", higher_is_better=True)
    t.goal("the recorder's share of an autoplay session", recorder, 0.10, "at most 10%")
    t.goal("balance 50 x 200 on 6 workers / 12 s", ratio(balance, 12.0), 1.0, "at most 12 s")
    t.goal("start-up headless / --help", ratio(starts.get("StartHeadless"), starts.get("StartHelp")), 2.5,
           "at most 2.5")
    t.goal("start-up windowed, first frame shown / floor's", first.get("first_ratio"), 1.15,
           "at most 1.15 (median of the starts)")
    t.goal("start-up windowed, spawn to exit / floor's", first.get("exit_ratio"), 1.5,
           "at most 1.5 (median of the starts)")
    t.goal(f"generation per tile, longest road / 50",
           ratio(per_tile.get(LONGEST_LEVEL), per_tile.get(50)), 1.2, "at most 1.2")
    t.goal("peak memory, longest road", ratio(peak.get(LONGEST_LEVEL), 500.0), 1.0, "under 500 MB")
    return t


def judge(rounds):
    """Each goal's min / median / max over the rounds and its result on the median."""
    out = []
    for i, (what, _, limit, text, higher) in enumerate(rounds[0].goals):
        s = spread([t.goals[i][1] for t in rounds])
        if s is None:
            out.append((what, "n/a", "SKIP", text))
            continue
        lo, mid, hi = s
        ok = mid >= limit if higher else mid <= limit
        out.append((what, f"{lo:.3g} / {mid:.3g} / {hi:.3g}", "PASS" if ok else "FAIL", text))
    return out


def main():
    folder = sys.argv[1]
    machine = sys.argv[2] if len(sys.argv) > 2 else ""
    loaded = [load_runs(paths) for paths in round_files(folder)]
    rounds = [build(runs, skipped) for runs, skipped in loaded]
    # The figures: each benchmark's median round.
    by_key = {}
    skipped = {}
    for runs, skip in loaded:
        skipped.update(skip)
        for key, b in runs.items():
            by_key.setdefault(key, []).append(b)
    t = build({key: median_run(key, reps) for key, reps in by_key.items()}, skipped)
    # The rows' values in every round, for the spread beside the median.
    ranges = []
    for i, (what, value, note) in enumerate(t.rows):
        values = [r.rows[i][1] for r in rounds if i < len(r.rows) and r.rows[i][0] == what]
        numbers = sorted(v for v in (leading_number(v) for v in values) if v is not None)
        unit = value.split(" ", 1)[1] if " " in value else ""
        same_unit = all(v.split(" ", 1)[1:] == [unit] for v in values if " " in v)
        if len(numbers) > 1 and same_unit:
            ranges.append(f"{numbers[0]:g} to {numbers[-1]:g}")
        else:
            ranges.append("")
    w1 = max(len(r[0]) for r in t.rows)
    w2 = max(len(r[1]) for r in t.rows)
    w3 = max([len(r) for r in ranges] + [len("rounds")])
    if machine:
        print(machine)
    print(f"rounds: {len(rounds)}")
    print()
    print(f"| {'figure'.ljust(w1)} | {'median'.ljust(w2)} | {'rounds'.ljust(w3)} | notes")
    print(f"|{'-' * (w1 + 2)}|{'-' * (w2 + 2)}|{'-' * (w3 + 2)}|------")
    for (what, value, note), r in zip(t.rows, ranges):
        print(f"| {what.ljust(w1)} | {value.ljust(w2)} | {r.ljust(w3)} | {note}")
    print()
    goals = judge(rounds)
    g1 = max(len(g[0]) for g in goals)
    g2 = max(len(g[1]) for g in goals + [("", "min / median / max")])
    print(f"| {'goal'.ljust(g1)} | {'min / median / max'.ljust(g2)} | result | limit")
    print(f"|{'-' * (g1 + 2)}|{'-' * (g2 + 2)}|--------|------")
    for what, r, result, text in goals:
        print(f"| {what.ljust(g1)} | {r.ljust(g2)} | {result.ljust(6)} | {text}")
    failed = [g for g in goals if g[2] == "FAIL"]
    skipped_goals = [g for g in goals if g[2] == "SKIP"]
    print()
    print(f"goals: {len(goals) - len(failed) - len(skipped_goals)} pass, {len(failed)} fail, "
          f"{len(skipped_goals)} skipped (judged on the median of {len(rounds)} rounds)")
    return 1 if failed else 0


def leading_number(text):
    m = re.match(r"^([0-9.]+(?:e[+-]?[0-9]+)?)", text)
    return float(m.group(1)) if m else None


if __name__ == "__main__":
    sys.exit(main())
