#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The sync on real pairs under known distortions.

Takes the real pairs of ../shared/real-srt-time (a real file against its real
partner), distorts the partner's timing in known ways, runs
`srtpair-cli merge --pair time --sync` on each and prints a table: the
distortion, what the sync reported, and whether that is right (every part's
offset within 100 ms of the one that undoes the distortion, on top of the
offset the undistorted pair gets; different films refused).

    bench/sync_cases.py [build/bin/srtpair-cli] [../shared/real-srt-time]
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLI = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bin", "srtpair-cli")
DATA = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "shared", "real-srt-time")

TIME = re.compile(r"(\d+):(\d\d):(\d\d)[,.](\d{3})\s*-->\s*(\d+):(\d\d):(\d\d)[,.](\d{3})")
RATIOS = {"25/23.976": (3125, 2997), "23.976/25": (2997, 3125), "25/24": (25, 24), "24/25": (24, 25),
          "24/23.976": (1000, 999), "23.976/24": (999, 1000)}


def read_blocks(path):
    data = open(path, "rb").read()
    text = data.decode("utf-8-sig", errors="replace").replace("\r\n", "\n").replace("\r", "\n")
    blocks = []
    for chunk in re.split(r"\n\s*\n", text):
        lines = [l for l in chunk.split("\n") if l.strip()]
        for k, line in enumerate(lines):
            m = TIME.search(line)
            if m:
                g = [int(x) for x in m.groups()]
                start = ((g[0] * 60 + g[1]) * 60 + g[2]) * 1000 + g[3]
                end = ((g[4] * 60 + g[5]) * 60 + g[6]) * 1000 + g[7]
                blocks.append([start, end, lines[k + 1:]])
                break
    return blocks


def stamp(ms):
    ms = max(0, ms)
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def write_blocks(path, blocks):
    with open(path, "w", encoding="utf-8") as f:
        for n, (start, end, text) in enumerate(blocks, 1):
            f.write("%d\n%s --> %s\n%s\n\n" % (n, stamp(start), stamp(end), "\n".join(text) or "-"))


def sync(lead, follow):
    merged = os.path.join(os.path.dirname(follow), "merged.srt")
    out = subprocess.run([CLI, "merge", lead, follow, "-o", merged, "-f", "--pair", "time", "--sync"],
                         capture_output=True, text=True)
    line = [l for l in out.stderr.splitlines() if "sync:" in l]
    return line[0].split("sync: ", 1)[1] if line else out.stderr.strip()


def parts_of(report):
    """The ratio and the offsets of a report, in ms; None for a refusal."""
    if report.startswith("none"):
        return ("", [0]) if report == "none" else None
    ratio = ""
    m = re.match(r"SRT2 scaled (\S+) and ", report)
    if m:
        ratio = m.group(1)
    return ratio, [round(float(x) * 1000) for x in re.findall(r"by ([+-]\d+\.\d{3}) s", report)]


def distort(blocks, how):
    """The blocks moved as how says, and the offsets (in order) that undo it."""
    p, q = RATIOS.get(how.get("ratio", ""), (1, 1))
    shift = how.get("shift", 0)
    out = []
    for i, (start, end, text) in enumerate(blocks):
        if how.get("drop") and i % how["drop"] == 1:
            continue
        if start < how.get("cut", -1):
            continue
        s = shift
        for at, extra in how.get("breaks", []):
            if start >= at:
                s += extra
        move = lambda t: (2 * t * p + q) // (2 * q) + s
        if move(start) < 0:
            continue
        out.append([move(start), move(end), text])
        if how.get("insert") and i % how["insert"] == 0:
            at = move(start) + 700 + (i * 7919) % 2500
            out.append([at, at + 1200, ["(made up)"]])
    out.sort(key=lambda b: b[0])
    if how.get("backtoback"):
        for a, b in zip(out, out[1:]):
            a[1] = b[0]
    undo = [-shift]
    total = shift
    for at, extra in how.get("breaks", []):
        total += extra
        undo.append(-total)
    if how.get("ratio"):
        undo = [round(u * q / p) for u in undo]
    return out, undo


def main():
    # Excerpts of a quarter of an hour, and two whole films for the offsets
    # past what an excerpt spans.
    pairs = [("p1x-en.srt", "p1x-zh.srt"), ("p10x-en.srt", "p10x-zh.srt"), ("p13x-en.srt", "p13x-zh.srt"),
             ("asr1x-en.srt", "asr1x-yue.srt"), ("p3x-en.srt", "p3x-es.srt"),
             ("../real-srt/pair1-en.srt", "../real-srt/pair1-zh.srt"),
             ("../real-srt/pair3-en.srt", "../real-srt/pair3-es.srt")]
    cases = [("offset %+d s" % (s // 1000), {"shift": s})
             for s in (-900000, -300000, -90000, -61000, 4000, 61000, 90000, 300000, 900000)]
    cases += [("offset +0.3 s", {"shift": 300})]
    cases += [("%s, offset -70 s" % r, {"ratio": r, "shift": -70000}) for r in RATIOS]
    cases += [("back to back, +4 s", {"shift": 4000, "backtoback": True}),
              ("20% dropped, +2 s", {"shift": 2000, "drop": 5}),
              ("30% made up, -3 s", {"shift": -3000, "insert": 3}),
              ("no first 10 min, the rest 600 s earlier", {"shift": -600000, "cut": None}),
              ("an ad break: +3.5 s from the middle", {"breaks": [(None, 3500)]}),
              ("two ad breaks: +30 s, then -12 s", {"shift": 1000, "breaks": [(None, 30000), (None, -12000)]}),
              ("in sync", {})]
    print("| pair | distortion of SRT2 | sync reports | right |")
    print("|---|---|---|---|")
    right = total = 0
    with tempfile.TemporaryDirectory() as tmp:
        for lead_name, follow_name in pairs:
            lead = os.path.join(DATA, lead_name)
            follow = read_blocks(os.path.join(DATA, follow_name))
            base_path = os.path.join(tmp, "base.srt")
            write_blocks(base_path, follow)
            base = parts_of(sync(lead, base_path))
            base_offset = base[1][0] if base else 0
            first, last = follow[0][0], follow[-1][0]
            whole = follow[-1][0] - follow[0][0] > 3600000
            # The two cuts of pair3's film wander by some 150 ms from part to part.
            tolerance = 150 if "pair3" in lead_name else 100
            for name, how in cases:
                if abs(how.get("shift", 0)) > 300000 and not whole:
                    continue  # more than an excerpt spans
                how = dict(how)
                if "cut" in how:
                    how["cut"] = first + 600000
                    how["shift"] = -(first + 600000) + first
                if "breaks" in how:
                    n = len(how["breaks"])
                    how["breaks"] = [(first + (last - first) * (k + 1) // (n + 1), extra)
                                     for k, (_, extra) in enumerate(how["breaks"])]
                blocks, undo = distort(follow, how)
                path = os.path.join(tmp, "follow.srt")
                write_blocks(path, blocks)
                report = sync(lead, path)
                found = parts_of(report)
                ratio = how.get("ratio", "")
                inverse = "/".join(reversed(ratio.split("/"))) if ratio else ""
                ok = (found is not None and found[0] == inverse and len(found[1]) == len(undo) and
                      all(abs(f - (u + base_offset)) <= tolerance for f, u in zip(found[1], undo)))
                right += ok
                total += 1
                print("| %s | %s | %s | %s |" % (os.path.basename(lead_name)[:-7], name, report, "yes" if ok else "**no**"))
        films = [("p1x-en.srt", "p3x-es.srt"), ("p3x-en.srt", "p1x-zh.srt"), ("p10x-en.srt", "p13x-zh.srt"),
                 ("p13x-en.srt", "asr1x-yue.srt"), ("asr1x-en.srt", "p10x-zh.srt"), ("p8x-en.srt", "p1x-zh.srt"),
                 ("p1x-en.srt", "p8x-zh.srt")]
        for lead_name, follow_name in films:
            report = sync(os.path.join(DATA, lead_name), os.path.join(DATA, follow_name))
            ok = report == "none (no clear match)"
            right += ok
            total += 1
            print("| %s | another film: %s | %s | %s |" % (lead_name[:-4], follow_name[:-4], report,
                                                         "yes" if ok else "**no**"))
    print("\n%d of %d right" % (right, total))


if __name__ == "__main__":
    main()
