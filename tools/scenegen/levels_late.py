"""Levels 21 to 40: the canyon (21-25), the beach (26-30), the city (31-35) and the blossom garden (36-40).

`levels(g)` takes the generator module (tools/scenegen/make_scene.py) and returns [(object name, level file,
layout)] in level order, each built with the generator's element functions. Level 36 is written by hand
(assets/levels/level36.json); the generator lists it with the others."""


def levels(g):
    return [level21(g), level26(g), level31(g)]


def level21(g):
    n = "Level21"
    return n, "levels/level21.json", g.level(n, [
        g.career("Bachelor"),
        g.gate_pair("Gates1", 9, ("Climb", 25), ("Slack", -10), good_left=False),
        g.bridge("Bridge", 26, length=16.0, tilt=6.0),
        g.gate_pair("Gates2", 44, ("Balance", 25), ("Wobble", -15), good_left=True),
        g.pickup("Rope", 1.6, 52, 10),
        g.bridge("Bridge2", 66, length=12.0, tilt=0.0, deck=2.0),
        g.gate_pair("Gates3", 84, ("Cross", 20), ("Stop", -20), good_left=False),
        g.pickup("Map", -1.6, 92, 10),
        g.finish(n),
        g.gate_pair("Gates4", 108, ("Plan", 20), ("Rush", -20), good_left=True),
        g.pickup("Compass", 1.6, 113, 10, renderer=False),
        g.water_section("Water", 118, 24, [
            g.swimmer("Swimmer1", True, 118, 10, [(-2.4, 0), (2.4, 2), (-1.0, 4)], (1.4, 6.0))]),
    ], "#e6d6f0ff")


def level26(g):
    n = "Level26"
    return n, "levels/level26.json", g.level(n, [
        g.career("Master"),
        g.gate_pair("Gates1", 10, ("Swim", 20), ("Sink", -10), good_left=True),
        g.water_section("Water", 24, 52, [
            g.swimmer("Swimmer1", True, 24, 14, [(-2.4, 0), (2.4, 2), (-1.0, 4)], (1.4, 6.0)),
            g.swimmer("Swimmer2", False, 24, 28, [(2.4, 0), (-2.4, 2), (0.5, 4)], (-1.4, 6.0)),
            g.swimmer("Swimmer3", True, 24, 40, [(0.0, 0), (2.6, 2)], (2.0, 5.0)),
        ]),
        g.gate_pair("Gates2", 84, ("Dive", 20), ("Float", -10), good_left=False),
        g.pickup("Goggles", 1.6, 92, 10),
        g.finish(n),
        g.gem("GemA", -1.6, 108), g.gem("GemB", 1.6, 112),
        g.subject_gate("Subject", n, 122, "Biology", "Drama"),
        g.pickup("Towel", -1.6, 134, 10),
    ], "#c8e0f0ff")


def level31(g):
    """Set pieces of the earlier worlds together, harder: bigger penalties, fewer good gates."""
    n = "Level31"
    return n, "levels/level31.json", g.level(n, [
        g.career("Professor"),
        g.classmate("Classmate", -3.6, 2),
        g.gate_pair("Gates1", 10, ("Publish", 20), ("Plagiarise", -25), good_left=False),
        g.obstacle("Barrier1", -1.6, 17, effect=True),
        g.pickup("Textbook", 1.6, 26, 10),
        g.obstacle("Barrier2", -1.2, 32, width=2.6, effect=False),
        g.cage("Cage", -1.4, 38),
        g.props("Props", 44, [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5)]),
        g.wall_section("Corridor", 64, 74, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.pickup("Medal", 0, 78, 10),
        g.bridge("Bridge", 82, length=14.0, tilt=4.0),
        g.gate_pair("Gates2", 104, ("Lecture", 20), ("Cancel class", -25), good_left=True),
        g.block_set("Blocks", n, 112, [0, 5, 15, 25]),
        g.globe("Globe", 3.9, 118),
        g.pickup("Award", -1.6, 122, 20),
        g.gate_pair("Gates3", 128, ("Grant", 20), ("Waste funds", -25), good_left=False),
        g.quiz("Quiz2", n, 138, "", ["", "", ""], picture="Canvas/HUD/QuestionPanel/Pictures/Circle"),
        g.finish(n),
    ], "#e0e6f0ff")
