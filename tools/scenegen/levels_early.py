"""Levels 1 to 20: the town (1-5), the autumn street (6-10), the campus (11-15) and the winter (16-20).

`levels(g)` takes the generator module (tools/scenegen/make_scene.py) and returns [(object name, level file,
layout)] in level order, each built with the generator's element functions."""


def levels(g):
    return [level1(g), level6(g), level11(g), level16(g)]


def level1(g):
    n = "Level1"
    return n, "levels/level1.json", g.level(n, [
        g.career("Student"),
        g.gate_pair("Gates1", 12, ("Study", 20), ("Skip class", -5), good_left=True),
        g.gate_pair("Gates5", 32, ("Practice", 20), ("Doodle", -5), good_left=False),
        g.pickup("Book", -1.6, 20, 10),
        g.pickup("Phone", 1.6, 22, -10),
        g.gem("GemA", 0, 25), g.gem("GemB", 1.6, 27),
        g.quiz("Quiz1", n, 42, "What is 7 x 8?", ["56", "54"]),
        g.gate_pair("Gates2", 56, ("Homework", 20), ("Video games", -5), good_left=False),
        g.gate_pair("Gates6", 72, ("Revise", 20), ("Daydream", -5), good_left=True),
        g.pickup("Lamp", 0, 62, 10, renderer=False),
        g.gem("GemC", -1.6, 66),
        g.quiz("Quiz2", n, 80, "", ["Triangle", "Square", "Circle"], picture="Canvas/HUD/QuestionPanel/Pictures/Circle"),
        g.gate_pair("Gates3", 94, ("Graduate", 20), ("Drop out", -5), good_left=True),
        g.pickup("Cola", -1.6, 100, -8),
        g.gem("GemD", 1.6, 101),
        g.finish(n),
        # The first level forgives a mistake: its best run reaches well past 100 before the clamp.
        g.gate_pair("Gates4", 112, ("Library", 20), ("Sleep in", -5), good_left=False),
        g.pickup("Pencil", 1.6, 121, 10),
        g.gem("GemE", -1.6, 124), g.gem("GemF", -1.6, 126),
        g.quiz("Quiz3", n, 136, "", ["", "", ""]),
    ], "#bcd9f0ff")


def level6(g):
    n = "Level6"
    return n, "levels/level6.json", g.level(n, [
        g.career("Senior"),
        g.subject_gate("Subject", n, 55, "Physics", "Music"),
        g.block_set("Blocks", n, 44, [0, 10]),
        g.pickup("Pens", -1.6, 47.5, 10),
        g.gate_pair("Gates1", 14, ("Read", 20), ("Nap", -5), good_left=False),
        g.pickup("Book", -1.6, 29, 10),
        g.gem("GemA", -1.6, 20), g.gem("GemB", -1.6, 22),
        g.quiz("Quiz1", n, 36, "Capital of France?", ["Paris", "Rome", "Madrid"]),
        g.pickup("Trophy", 1.6, 50, 15),
        g.gate_pair("Gates2", 62, ("Practice", 20), ("Give up", -5), good_left=True),
        g.gate_pair("Gates5", 70, ("Sketch", 20), ("Scribble", -5), good_left=False),
        g.quiz("Quiz2", n, 78, "Largest planet?", ["Jupiter", "Mars"]),
        g.pickup("Junk", 0, 88, -12),
        g.gate_pair("Gates3", 96, ("Research", 20), ("Cheat", -5), good_left=False),
        g.gate_pair("Gates6", 103, ("Rehearse", 20), ("Skip it", -5), good_left=True),
        g.finish(n),
        g.gate_pair("Gates4", 110, ("Choir", 20), ("Skip lessons", -5), good_left=True),
        g.gem("GemC", 1.6, 117),
        g.quiz("Quiz3", n, 130, "", ["", "", ""], picture="Canvas/HUD/QuestionPanel/Pictures/Circle"),
    ], "#f0d9bcff")


def level11(g):
    """The campus: a subject to choose, a block to push on the way, a thesis to defend."""
    n = "Level11"
    return n, "levels/level11.json", g.level(n, [
        g.career("Graduate"),
        g.classmate("Classmate", -3.6, 2),
        g.globe("Globe", 3.9, 17),
        g.subject_gate("Subject", n, 10, "Maths", "Art"),
        g.gate_pair("Gates1", 20, ("Lecture", 20), ("Party all night", -5), good_left=True),
        g.pickup("Notes", -1.6, 27, 10),
        g.gem("GemA", 1.6, 30), g.gem("GemB", 1.6, 32),
        g.gate_pair("Gates2", 38, ("Thesis", 20), ("Procrastinate", -5), good_left=False),
        g.pickup("Coffee", 1.6, 46, 15),
        g.pickup("Snooze", -1.6, 48, -10),
        g.block_set("Blocks", n, 56, [0, 5, 10, 20]),
        g.quiz("Quiz1", n, 76, "What is 12 x 12?", ["144", "124", "112"]),
        g.gate_pair("Gates5", 66, ("Lab work", 20), ("Oversleep", -5), good_left=True),
        g.pickup("Textbook", -1.6, 71, 10),
        g.gate_pair("Gates3", 88, ("Defend", 20), ("Skip defence", -5), good_left=True),
        g.pickup("Diploma", 1.6, 96, 10),
        g.gem("GemC", -1.6, 98),
        g.finish(n),
        g.gate_pair("Gates4", 110, ("Seminar", 20), ("Nap", -5), good_left=False),
        g.gate_pair("Gates6", 117, ("Tutorial", 20), ("Skip it", -5), good_left=True),
        g.pickup("Laptop", -1.6, 124, 10),
        g.gem("GemD", 1.6, 130), g.gem("GemE", 1.6, 132),
    ], "#d9f0bcff")


def level16(g):
    n = "Level16"
    return n, "levels/level16.json", g.level(n, [
        g.career("Junior"),
        g.gate_pair("Gates1", 10, ("Focus", 25), ("Daydream", -10), good_left=True),
        g.pickup("Ruler", 1.6, 17, 10),
        g.obstacle("Barrier1", -1.6, 24, effect=True),
        g.obstacle("Barrier2", 1.2, 31, width=2.6, effect=False),
        g.wall_section("Corridor", 37, 47, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.cage("Cage", -1.4, 58),
        g.props("Props", 62, [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5), (0.0, 10.5)]),
        g.gate_pair("Gates2", 82, ("Revise", 25), ("Procrastinate", -15), good_left=False),
        g.pickup("Calculator", -1.6, 89, 15),
        g.obstacle("Barrier3", 1.6, 94, effect=True),
        g.gate_pair("Gates3", 100, ("Exam", 20), ("Cram", -20), good_left=True),
        g.finish(n),
        g.obstacle("Barrier4", -1.4, 110, effect=False),
        g.gate_pair("Gates4", 118, ("Train", 20), ("Skip gym", -20), good_left=False),
        g.quiz("Quiz1", n, 134, "", ["", ""]),
    ], "#d6e6c8ff")
