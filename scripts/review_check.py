#!/usr/bin/env python3
"""Checks a review set (scripts/review-set.sh): each picture is drawn (not one flat colour), every UI label
on screen lies wholly inside the screen and the safe area, every label reads at 4.5 : 1 or more against
what is behind its letters (its outline where it has one, else the picture around it), no label overlaps
another as drawn (UI and world labels alike), no world label is cut by the screen's edge, no flying amount crosses a panel, every label and image lies inside the panel it sits on, and
no run-only UI (the quiz panel, praise, faces, the score meter) shows on an end screen.

    scripts/review_check.py FOLDER        exit 0 when every report passes; one line per problem otherwise
"""
import glob
import json
import os
import sys

MIN_SPREAD = 8.0    # grey-level standard deviation: a blank or one-colour frame is far below it
MIN_CONTRAST = 4.5
SLACK = 1.0         # layout pixels: rounding of glyph boxes
OVERLAP = 3.0       # layout pixels two labels' ink may share each way before they are said to overlap
PANEL_SLACK = 2.0   # layout pixels a label or image may stand past its panel's edge (rounded corners, rounding)
SEEN = 0.5          # alpha from which a label or image counts as seen (fading ones are passing)
COVER = 0.85       # alpha of a UI image that hides the world's labels under it
PANEL_SPRITES = ("rounded", "")
FLYING = ("Canvas/HUD/Pops",)  # amounts on their way from the character to the meter: they cross the world's labels
FLYING_TO = ("Canvas/HUD/Meter",)  # where they land: the one panel they may meet
END_SCREENS = ("Canvas/LevelComplete", "Canvas/LevelFailed", "Canvas/Chests")
RUN_ONLY = ("Canvas/HUD/QuestionPanel", "Canvas/HUD/Praise", "Canvas/HUD/Emoji", "Canvas/HUD/StageName", "Canvas/HUD/Pops",
            "Canvas/HUD/Meter", "Canvas/HUD/Progress", "Canvas/HUD/StageLabel", "Canvas/HUD/WinLabel")


def luminance(rgb):
    lin = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb[:3]]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def over(colour, alpha, behind):
    return [colour[i] * alpha + behind[i] * (1 - alpha) for i in range(3)]


def under(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def overlap(a, b):
    """How far two boxes (x, y, w, h) share each way, or None when they do not meet."""
    dx = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    dy = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return (dx, dy) if dx > 0 and dy > 0 else None


def on_screen(box, sw, sh):
    x, y, w, h = box
    return not (x + w <= 0 or y + h <= 0 or x >= sw or y >= sh)


def layout_problems(name, report):
    """Overlapping labels, things outside their panels, run-only UI on an end screen."""
    problems = []
    sw, sh = report["layout"]
    covers = [im["rect"] for im in report.get("images", []) if im["color"][3] >= COVER]

    def hidden(box):  # a world label whose middle lies under an opaque panel or dimmer is not seen
        cx, cy = box[0] + box[2] / 2, box[1] + box[3] / 2
        return any(r[0] <= cx <= r[0] + r[2] and r[1] <= cy <= r[1] + r[3] for r in covers)

    labels = [("ui", t["path"], t["text"], t["ink"]) for t in report["texts"]
              if t["color"][3] >= SEEN and t["text"].strip() and on_screen(t["ink"], sw, sh)
              and not any(under(t["path"], f) for f in FLYING)]
    labels += [("world", "world", t["text"], t["ink"]) for t in report.get("worldTexts", [])
               if t["alpha"] >= SEEN and t["text"].strip() and on_screen(t["ink"], sw, sh) and not hidden(t["ink"])]
    for kind, _, text, (x, y, w, h) in labels:
        # A sign near enough to be cut by the screen's edge is one the character is passing: it should have
        # faded out before its letters grew past the edge (and swept across the HUD).
        if kind == "world" and (x < -SLACK or y < -SLACK or x + w > sw + SLACK or y + h > sh + SLACK):
            problems.append("%s: world %r runs off the screen (%.0f,%.0f %.0fx%.0f of %.0fx%.0f)" % (name, text[:30], x, y, w, h, sw, sh))
    for i, a in enumerate(labels):
        for b in labels[i + 1:]:
            if a[0] == "ui" and b[0] == "ui" and (under(a[1], b[1]) or under(b[1], a[1])):
                continue
            o = overlap(a[3], b[3])
            if o and o[0] > OVERLAP and o[1] > OVERLAP:
                problems.append("%s: %s %r overlaps %s %r" % (name, a[1], a[2][:30], b[1], b[2][:30]))
    images = [im for im in report.get("images", []) if im["color"][3] >= SEEN and on_screen(im["rect"], sw, sh)]
    for t in report["texts"]:  # a flying amount goes round a panel (the quiz's), never over or under it
        if not any(under(t["path"], f) for f in FLYING) or t["color"][3] < SEEN or not t["text"].strip():
            continue
        for im in images:
            if im["sprite"] not in PANEL_SPRITES or im["color"][3] < COVER or any(under(im["path"], d) for d in FLYING_TO):
                continue
            if im["rect"][2] >= sw * 0.95 and im["rect"][3] >= sh * 0.95:
                continue  # a full-screen dimmer
            o = overlap(t["ink"], im["rect"])
            if o and o[0] > OVERLAP and o[1] > OVERLAP:
                problems.append("%s: flying %s %r crosses the panel %s" % (name, t["path"], t["text"][:30], im["path"]))
    panels = [im for im in images if im["sprite"] in PANEL_SPRITES and not (im["rect"][2] >= sw * 0.95 and im["rect"][3] >= sh * 0.95)]
    things = [(t["path"], t["text"][:30], t["ink"]) for t in report["texts"]
              if t["color"][3] >= SEEN and t["text"].strip() and on_screen(t["ink"], sw, sh)]
    things += [(im["path"], im["sprite"] or "image", im["rect"]) for im in images]
    def parent(path):
        return path.rsplit("/", 1)[0] if "/" in path else ""

    def holds(panel, path):
        """A panel holds what is under it in the tree, and a screen's card holds everything else of that screen."""
        if panel["path"] == path:
            return False
        if under(path, panel["path"]):
            return True
        return panel["path"].endswith("/Card") and under(path, parent(panel["path"])) and not under(panel["path"], path)

    for path, what, (x, y, w, h) in things:
        holders = [p for p in panels if holds(p, path)]
        if not holders:
            continue
        p = max(holders, key=lambda p: len(p["path"]) if under(path, p["path"]) else len(parent(p["path"])))
        px, py, pw, ph = p["rect"]
        if x < px - PANEL_SLACK or y < py - PANEL_SLACK or x + w > px + pw + PANEL_SLACK or y + h > py + ph + PANEL_SLACK:
            problems.append("%s: %s %r lies outside its panel %s (%.0f,%.0f %.0fx%.0f; panel %.0f,%.0f %.0fx%.0f)" %
                            (name, path, what, p["path"], x, y, w, h, px, py, pw, ph))
    seen = [path for path, _, _ in things]
    if any(under(path, e) for path in seen for e in END_SCREENS):
        for path in sorted(set(seen)):
            if any(under(path, r) for r in RUN_ONLY):
                problems.append("%s: run-only %s shows on an end screen" % (name, path))
    return problems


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
    return problems + layout_problems(name, report)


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
