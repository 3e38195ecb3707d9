#!/usr/bin/env python3
"""Draws the levels' slack (wrong choices a win survives) as a small SVG from `runner --verify-levels`.

    scripts/slack-plot.py [--runner build/ci/runner] [--out docs/levels/slack.svg]
    build/ci/runner --verify-levels | scripts/slack-plot.py --stdin

Also prints the table for docs/content.md. The worlds are five levels each; their bands are shaded in turn.
"""
import argparse
import subprocess
import sys


def parse(text):
    """(level, slack, choices) for every level line of the check; slack is None for a level not won."""
    rows = []
    for line in text.splitlines():
        words = line.split()
        if len(words) < 5 or not words[0].isdigit() or words[-1] not in ("ok", "FAIL"):
            continue
        slack = None if words[-4] == "-" else int(words[-4])
        rows.append((int(words[0]), slack, int(words[-3])))
    return rows


def svg(rows, world_size=5):
    w, h, left, bottom, top, right = 480, 200, 36, 28, 12, 12
    n = max(len(rows), 1)
    top_value = max([s for _, s, _ in rows if s is not None] + [3])
    px = (w - left - right) / n
    py = (h - top - bottom) / top_value
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
           'font-family="sans-serif" font-size="10">',
           f'<rect width="{w}" height="{h}" fill="#ffffff"/>']
    for start in range(0, n, world_size):
        if (start // world_size) % 2 == 0:
            x = left + start * px
            out.append(f'<rect x="{x:.1f}" y="{top}" width="{min(world_size, n - start) * px:.1f}" '
                       f'height="{h - top - bottom}" fill="#eef3fa"/>')
    for v in range(top_value + 1):
        y = h - bottom - v * py
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{w - right}" y2="{y:.1f}" stroke="#dddddd"/>')
        out.append(f'<text x="{left - 6}" y="{y + 3:.1f}" text-anchor="end" fill="#555555">{v}</text>')
    points = []
    for i, (level, slack, _) in enumerate(rows):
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
    out.append(f'<text x="4" y="{top + 2}" fill="#333333" dominant-baseline="hanging">slack</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def table(rows):
    lines = ["| level | slack | choices |", "|---|---|---|"]
    lines += [f"| {lvl} | {'-' if s is None else s} | {c} |" for lvl, s, c in rows]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runner", default="build/ci/runner")
    ap.add_argument("--out", default="docs/levels/slack.svg")
    ap.add_argument("--stdin", action="store_true", help="read the check's output instead of running it")
    args = ap.parse_args()
    if args.stdin:
        text = sys.stdin.read()
    else:
        text = subprocess.run([args.runner, "--verify-levels"], capture_output=True, text=True).stdout
    rows = parse(text)
    if not rows:
        sys.exit("slack-plot: no level lines in the check's output")
    with open(args.out, "w") as f:
        f.write(svg(rows))
    print(table(rows))


if __name__ == "__main__":
    main()
