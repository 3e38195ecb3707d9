#!/usr/bin/env python3
"""Checks a review set (scripts/review-set.sh): each picture is drawn (not one flat colour), every UI label
on screen lies wholly inside the screen and the safe area, and every label reads at 4.5 : 1 or more against
what is behind its letters (its outline where it has one, else the picture around it).

    scripts/review_check.py FOLDER        exit 0 when every report passes; one line per problem otherwise
"""
import glob
import json
import os
import sys

MIN_SPREAD = 8.0    # grey-level standard deviation: a blank or one-colour frame is far below it
MIN_CONTRAST = 4.5
SLACK = 1.0         # layout pixels: rounding of glyph boxes


def luminance(rgb):
    lin = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb[:3]]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def over(colour, alpha, behind):
    return [colour[i] * alpha + behind[i] * (1 - alpha) for i in range(3)]


def check(path):
    problems = []
    with open(path) as f:
        report = json.load(f)
    name = os.path.basename(path)[:-5]
    if report["spread"] < MIN_SPREAD:
        problems.append("%s: looks blank (spread %.1f)" % (name, report["spread"]))
    sw, sh = report["layout"]
    sx, sy, saw, sah = report["safeArea"]
    for t in report["texts"]:
        x, y, w, h = t["ink"]
        colour, outline, behind = t["color"], t["outline"], t["behind"]
        label = "%s: %s %r" % (name, t["path"], t["text"][:30])
        if colour[3] < 0.5 or not t["text"].strip():
            continue  # fading in or out
        if x + w <= 0 or y + h <= 0 or x >= sw or y >= sh:
            continue  # wholly off screen: a panel parked out of sight
        if x < -SLACK or y < -SLACK or x + w > sw + SLACK or y + h > sh + SLACK:
            problems.append("%s runs off the screen (%.0f,%.0f %.0fx%.0f of %.0fx%.0f)" % (label, x, y, w, h, sw, sh))
        elif x < sx - SLACK or y < sy - SLACK or x + w > sx + saw + SLACK or y + h > sy + sah + SLACK:
            problems.append("%s lies outside the safe area (%.0f,%.0f %.0fx%.0f; safe %.0f,%.0f %.0fx%.0f)" %
                            (label, x, y, w, h, sx, sy, saw, sah))
        if behind is None:
            continue
        ground = over(outline, outline[3], behind) if outline[3] > 0 else behind
        ratio = contrast(over(colour, colour[3], ground), ground)
        if ratio < MIN_CONTRAST:
            problems.append("%s has contrast %.2f : 1" % (label, ratio))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip())
        return 2
    reports = sorted(glob.glob(os.path.join(sys.argv[1], "*.json")))
    if not reports:
        print("review_check: no reports in %s" % sys.argv[1])
        return 1
    problems = []
    for r in reports:
        problems += check(r)
    for p in problems:
        print(p)
    print("review_check: %d pictures, %d problems" % (len(reports), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
