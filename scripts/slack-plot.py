#!/usr/bin/env python3
"""Draws the levels' slack (wrong choices a win survives) as a small SVG from `runner --verify-levels`.

    scripts/slack-plot.py [--runner build/ci/runner] [--out docs/levels/slack.svg]
    build/ci/runner --verify-levels | scripts/slack-plot.py --stdin

Runs the check at 60 and at 120 frames a second and prints the table for docs/content.md: each level's slack,
the choices its win met and how long the win took, at both rates (one value where they agree). The curve is
drawn from the 60 fps run. The worlds are five levels each; their bands are shaded in turn and named.
"""
import argparse
import subprocess
import sys


WORLDS = ["town", "autumn", "campus", "winter", "canyon", "beach", "city", "blossom"]


def parse(text):
    """(level, slack, choices, win seconds) for every level line of the check; slack and seconds are None for a
    level not won."""
    rows = []
    for line in text.splitlines():
        words = line.split()
        if len(words) < 5 or not words[0].isdigit() or words[-1] not in ("ok", "FAIL"):
            continue
        slack = None if words[-4] == "-" else int(words[-4])
        seconds = float(words[3]) if words[1] == "won" else None
        rows.append((int(words[0]), slack, int(words[-3]), seconds))
    return rows


def svg(rows, world_size=5):
    w, h, left, bottom, top, right = 520, 220, 40, 30, 30, 12
    n = max(len(rows), 1)
    top_value = max([r[1] for r in rows if r[1] is not None] + [3])
    px = (w - left - right) / n
    py = (h - top - bottom) / top_value
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
           'font-family="sans-serif" font-size="10">',
           f'<rect width="{w}" height="{h}" fill="#ffffff"/>']
    # A band for each world the levels on show fall in, by their numbers.
    worlds = {}
    for i, row in enumerate(rows):
        worlds.setdefault((row[0] - 1) // world_size, []).append(i)
    for world, at in sorted(worlds.items()):
        x0, x1 = left + min(at) * px, left + (max(at) + 1) * px
        if world % 2 == 0:
            out.append(f'<rect x="{x0:.1f}" y="{top}" width="{x1 - x0:.1f}" height="{h - top - bottom}" fill="#eef3fa"/>')
        name = WORLDS[world] if world < len(WORLDS) else ""
        out.append(f'<text x="{(x0 + x1) / 2:.1f}" y="{top - 6}" text-anchor="middle" fill="#6b7890">{name}</text>')
    for v in range(top_value + 1):
        y = h - bottom - v * py
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{w - right}" y2="{y:.1f}" stroke="#dddddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 3:.1f}" text-anchor="end" fill="#555555">{v}</text>')
    # The curve's rules as dashed marks: at least 3 on levels 1-3, at most 1 from level 30 on.
    for lo, hi, value in ((1, 3, 3), (30, 10 ** 6, 1)):
        at = [i for i, row in enumerate(rows) if lo <= row[0] <= hi]
        if at and value <= top_value:
            y = h - bottom - value * py
            out.append(f'<line x1="{left + min(at) * px:.1f}" y1="{y:.1f}" x2="{left + (max(at) + 1) * px:.1f}" y2="{y:.1f}" '
                       'stroke="#e08a2c" stroke-width="1.5" stroke-dasharray="4 3"/>')
    points = []
    for i, (level, slack, _, _) in enumerate(rows):
        x = left + (i + 0.5) * px
        if n <= 20 or level % 5 == 1:
            out.append(f'<text x="{x:.1f}" y="{h - bottom + 14}" text-anchor="middle" fill="#555555">{level}</text>')
        if slack is None:
            out.append(f'<text x="{x:.1f}" y="{h - bottom - 4}" text-anchor="middle" fill="#c0392b">x</text>')
            continue
        points.append((x, h - bottom - slack * py))
    if points:
        path = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        out.append(f'<polyline points="{path}" fill="none" stroke="#2e6fd8" stroke-width="2"/>')
        out += [f'<circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="#2e6fd8"/>' for x, y in points]
    out.append(f'<text x="{left}" y="{h - 4}" fill="#333333">level</text>')
    out.append(f'<text x="4" y="12" fill="#333333">slack</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def table(by_fps):
    """The docs' table: a column each for slack, choices and the win's time; "a / b" where 60 and 120 fps differ."""
    first = by_fps[0][1]
    lines = ["| level | world | slack | choices | win |", "|---|---|---|---|---|"]
    for i, (level, *_rest) in enumerate(first):
        def cell(k, fmt):
            values = []
            for _, rows in by_fps:
                v = rows[i][k] if i < len(rows) and rows[i][0] == level else None
                text = "-" if v is None else fmt(v)
                if text not in values:
                    values.append(text)
            return " / ".join(values)
        world = WORLDS[(level - 1) // 5] if (level - 1) // 5 < len(WORLDS) else ""
        lines.append(f"| {level} | {world} | {cell(1, str)} | {cell(2, str)} | {cell(3, lambda s: f'{s:.1f} s')} |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runner", default="build/ci/runner")
    ap.add_argument("--out", default="docs/levels/slack.svg")
    ap.add_argument("--stdin", action="store_true", help="read one check's output instead of running it")
    ap.add_argument("--fps", default="60,120", help="the frame rates to run the check at (default 60,120)")
    args = ap.parse_args()
    by_fps = []
    if args.stdin:
        by_fps.append(("stdin", parse(sys.stdin.read())))
    else:
        for fps in args.fps.split(","):
            text = subprocess.run([args.runner, "--verify-levels", "--fps", fps], capture_output=True, text=True).stdout
            by_fps.append((fps, parse(text)))
    if not by_fps[0][1]:
        sys.exit("slack-plot: no level lines in the check's output")
    with open(args.out, "w") as f:
        f.write(svg(by_fps[0][1]))
    print(table(by_fps))


if __name__ == "__main__":
    main()
