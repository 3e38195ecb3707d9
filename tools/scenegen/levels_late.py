"""Levels 21 to 40: the canyon (21-25), the beach (26-30), the city (31-35) and the blossom (36-40).

`levels(g)` takes the generator module (tools/scenegen/make_scene.py) and returns the generated levels as
[(object name, "levels/levelN.json", layout)] in level order; a level written by hand (level 36) is listed by the
generator itself. Every level is built from the generator's element functions, so the level files come out as
element includes.

The worlds each bring something in and the later levels mix it with what came before:
- canyon: bridges over chasms, then narrower decks, tilted decks and two bridges in a row;
- beach: the water, where the character swims as a shark and catches swimmers, later beside bridges and crates;
- city: the cage, the corridor, the bridge and the blocks together, and dearer mistakes;
- blossom: the things the finger moves besides the character (paper plane, lantern, kite) and the hardest mixes.
How much a level forgives falls along them (`--verify-levels` prints each level's slack).
"""

import copy

PICTURE = "Canvas/HUD/QuestionPanel/Pictures/Circle"  # a picture gate; the bank deals the picture


def controller(g, kind, pos, **settings):
    """A paper plane, lantern or kite (the generator's controller elements) placed at pos, settings changed."""
    o = copy.deepcopy(g.controller_elements()[kind])
    o["position"] = list(pos)
    for c in o.get("components", []):
        c.update(settings)
    return o


def kites(g, places):
    """Kites waiting on the verges at (x, z), each taking off as the character comes up to it."""
    out = []
    for i, (x, z) in enumerate(places):
        o = controller(g, "kite", (x, 0, z))
        o["name"] = "Kite%d" % (i + 1)
        out.append(o)
    return out


def swimmers(g, base_z, rows):
    """Swimmers of a water section at base_z: (name, male, z in the section, path [(x, dz)], flee (x, dz))."""
    return [g.swimmer(n, male, base_z, z, path, flee) for n, male, z, path, flee in rows]


# ---- canyon: bridges ------------------------------------------------------------------------------------


def level21(g):
    """Bridges come in: a tilted deck, then a wide one, and a swim at the end."""
    n = "Level21"
    return g.level(n, [
        g.career("Bachelor"),
        g.gate_pair("Gates1", 9, ("Climb", 25), ("Slack", -10), good_left=False),
        g.pickup("Canteen", 1.6, 14, 10),
        g.bridge("Bridge", 26, length=16.0, tilt=6.0),
        g.gate_pair("Gates2", 44, ("Balance", 25), ("Wobble", -15), good_left=True),
        g.pickup("Rope", 1.6, 52, 10),
        g.bridge("Bridge2", 66, length=12.0, tilt=0.0, deck=2.0),
        g.gate_pair("Gates3", 84, ("Cross", 20), ("Stop", -20), good_left=False),
        g.pickup("Map", -1.6, 92, 20),
        g.gate_pair("Gates5", 97, ("Rest", 25), ("Dither", -5), good_left=True),
        g.pickup("Compass", 1.6, 102, 10, renderer=False),
        g.gate_pair("Gates4", 106, ("Plan", 20), ("Rush", -20), good_left=False),
        g.water_section("Water", 118, 24, [
            g.swimmer("Swimmer1", True, 118, 14, [(-2.4, 0), (2.4, 2), (-1.0, 4)], (1.4, 6.0))]),
        g.finish(n),
    ], "#e6d6f0ff")


def level22(g):
    """A narrow deck, then a tilted one."""
    n = "Level22"
    return g.level(n, [
        g.career("Bachelor"),
        g.gate_pair("Gates1", 10, ("Scout", 20), ("Wander", -10), good_left=True),
        g.pickup("Canteen", -1.6, 17, 10),
        g.gem("GemA", 1.6, 20), g.gem("GemB", 1.6, 22),
        g.gate_pair("Gates2", 27, ("Stretch", 15), ("Yawn", -5), good_left=False),
        # A narrower deck than the lane it gives: a step aside falls.
        g.bridge("Bridge", 42, length=14.0, deck=1.3),
        g.pickup("Map", 1.6, 53, 10),
        g.quiz("Quiz1", n, 65, "", ["", ""]),
        g.gate_pair("Gates3", 74, ("Rope up", 20), ("Rush", -15), good_left=False),
        g.obstacle("Rockfall", -1.6, 80),
        g.pickup("Chalk", 1.6, 85, 10, renderer=False),
        g.bridge("Bridge2", 100, length=14.0, tilt=-6.0),
        g.gate_pair("Gates4", 115, ("Summit", 25), ("Turn back", -10), good_left=True),
        g.pickup("Snack", -1.6, 121, 10),
        g.block_set("Blocks", n, 127, [0, 10, 20]),
        g.pickup("Flag", 1.6, 136, 15),
        g.finish(n),
    ], "#ffd9a0ff")


def level23(g):
    """Two bridges in a row, tilted opposite ways."""
    n = "Level23"
    return g.level(n, [
        g.career("Bachelor"),
        g.gate_pair("Gates1", 10, ("Map", 20), ("Guess", -15), good_left=False),
        g.obstacle("Boulder1", 1.6, 18, effect=False),
        g.pickup("Flask", -1.6, 22, 10),
        g.gate_pair("Gates2", 28, ("Warm up", 15), ("Sit down", -5), good_left=True),
        # A breath of road between the two decks.
        g.bridge("Bridge", 42, length=12.0, tilt=5.0),
        g.bridge("Bridge2", 58, length=12.0, tilt=-5.0),
        g.gate_pair("Gates3", 72, ("Steady", 20), ("Wobble", -15), good_left=True),
        g.pickup("Rope", 1.6, 80, 10),
        g.obstacle("Boulder2", -1.2, 86, width=2.6, effect=False),
        g.quiz("Quiz1", n, 101, "", ["", "", ""]),
        g.gem("GemA", 1.6, 106), g.gem("GemB", 1.6, 108),
        g.subject_gate("Subject", n, 113, "Geology", "Gossip"),
        g.gate_pair("Gates4", 121, ("Climb", 20), ("Slip", -15), good_left=False),
        g.pickup("Hat", -1.6, 126, 10),
        g.quiz("Quiz2", n, 140, "", ["", "", ""], picture=PICTURE),
        g.finish(n),
    ], "#ffd9a0ff")


def level24(g):
    """The cage comes to the canyon, between two bridges."""
    n = "Level24"
    return g.level(n, [
        g.career("Graduate"),
        g.gate_pair("Gates1", 10, ("Survey", 20), ("Loiter", -15), good_left=True),
        g.obstacle("Rockfall1", 1.6, 17),
        g.pickup("Canteen", -1.6, 21, 10),
        g.cage("Cage", -1.4, 32),
        g.pickup("Torch", 1.6, 37, 15),
        g.bridge("Bridge", 52, length=14.0, tilt=7.0, deck=1.4),
        g.gate_pair("Gates2", 67, ("Anchor", 20), ("Rush", -20), good_left=False),
        g.pickup("Rope", 1.6, 73, 10),
        g.block_set("Blocks", n, 80, [0, 10]),
        g.pickup("Snack", -1.6, 86, 10),
        g.quiz("Quiz1", n, 95, "", ["", ""]),
        g.gate_pair("Gates3", 104, ("Tie in", 20), ("Jump", -10), good_left=True),
        g.bridge("Bridge2", 118, length=12.0, deck=1.3),
        g.gate_pair("Gates4", 131, ("Descend", 25), ("Freeze", -15), good_left=False),
        g.gem("GemA", -1.6, 137), g.gem("GemB", -1.6, 139),
        g.finish(n),
    ], "#ffd9a0ff")


def level25(g):
    """Three bridges, two of them in a row; the narrowest deck last."""
    n = "Level25"
    return g.level(n, [
        g.career("Graduate"),
        g.gate_pair("Gates1", 10, ("Plan", 20), ("Improvise", -15), good_left=False),
        g.pickup("Compass", 1.6, 16, 10, renderer=False),
        g.gem("GemA", -1.6, 19),
        g.bridge("Bridge", 30, length=12.0, tilt=-6.0, deck=1.4),
        g.bridge("Bridge2", 46, length=12.0, tilt=6.0, deck=1.4),
        g.gate_pair("Gates2", 60, ("Balance", 20), ("Lean", -20), good_left=True),
        g.pickup("Canteen", -1.6, 64, 15),
        g.obstacle("Rockfall", 1.4, 67),
        g.quiz("Quiz1", n, 82, "", ["", "", ""], picture=PICTURE),
        g.block_set("Blocks", n, 91, [0, 5, 10, 20]),
        g.pickup("Rope", 1.6, 96, 15),
        g.bridge("Bridge3", 112, length=14.0, deck=1.2),
        g.gate_pair("Gates3", 126, ("Cross", 20), ("Stop", -20), good_left=False),
        g.pickup("Flag", -1.6, 134, 15),
        g.gate_pair("Gates4", 139, ("Arrive", 15), ("Linger", -5), good_left=True),
        g.finish(n),
    ], "#ffd9a0ff")


# ---- beach: the water ----------------------------------------------------------------------------------

ZIGZAG = [(-2.4, 0), (2.4, 2), (-1.0, 4)]
ZAGZIG = [(2.4, 0), (-2.4, 2), (0.5, 4)]
ACROSS = [(0.0, 0), (2.6, 2)]


def level26(g):
    """The water comes in: the character swims as a shark and catches the swimmers."""
    n = "Level26"
    return g.level(n, [
        g.career("Master"),
        g.gate_pair("Gates1", 10, ("Swim", 20), ("Sink", -10), good_left=True),
        g.water_section("Water", 24, 52, [
            g.swimmer("Swimmer1", True, 24, 14, [(-2.4, 0), (2.4, 2), (-1.0, 4)], (1.4, 6.0)),
            g.swimmer("Swimmer2", False, 24, 28, [(2.4, 0), (-2.4, 2), (0.5, 4)], (-1.4, 6.0)),
            g.swimmer("Swimmer3", True, 24, 40, [(0.0, 0), (2.6, 2)], (2.0, 5.0)),
        ]),
        g.gate_pair("Gates2", 84, ("Dive", 20), ("Float", -10), good_left=False),
        g.pickup("Goggles", 1.6, 92, 10),
        g.gate_pair("Gates3", 100, ("Surf", 20), ("Paddle", -5), good_left=True),
        g.gem("GemA", -1.6, 106), g.gem("GemB", -1.6, 108),
        g.pickup("Shell", 1.6, 112, 10),
        g.subject_gate("Subject", n, 122, "Biology", "Drama"),
        g.pickup("Towel", -1.6, 134, 10),
        g.finish(n),
    ], "#c8e0f0ff")


def level27(g):
    """A long swim between the score gates, and a picture question on the beach."""
    n = "Level27"
    return g.level(n, [
        g.career("Master"),
        g.gate_pair("Gates1", 10, ("Swim", 20), ("Sunbathe", -10), good_left=False),
        g.pickup("Shell", 1.6, 13, 10),
        g.water_section("Water", 24, 40, swimmers(g, 24, [
            ("Swimmer1", False, 12, ZIGZAG, (1.4, 6.0)),
            ("Swimmer2", True, 28, ZAGZIG, (-1.4, 6.0))])),
        g.gate_pair("Gates2", 72, ("Dry off", 20), ("Doze", -15), good_left=True),
        g.quiz("Quiz1", n, 86, "", ["", "", ""], picture=PICTURE),
        g.pickup("Sunscreen", 1.6, 92, 10),
        g.obstacle("Sandcastle", -1.2, 98, width=2.6, effect=False),
        g.gate_pair("Gates3", 106, ("Snorkel", 20), ("Sunburn", -15), good_left=False),
        g.gem("GemA", -1.6, 111), g.gem("GemB", -1.6, 113),
        g.subject_gate("Subject", n, 118, "Surfing", "Sailing"),
        g.gate_pair("Gates4", 128, ("Lifeguard", 20), ("Wander off", -10), good_left=True),
        g.pickup("Towel", -1.6, 135, 10),
        g.finish(n),
    ], "#c6f4ffff")


def level28(g):
    """The water, then a bridge over a gap in the dunes."""
    n = "Level28"
    return g.level(n, [
        g.career("Master"),
        g.gate_pair("Gates1", 10, ("Dive", 20), ("Splash", -10), good_left=True),
        g.water_section("Water", 18, 32, swimmers(g, 18, [
            ("Swimmer1", True, 15, ACROSS, (2.0, 5.0)),
            ("Swimmer2", False, 25, ZIGZAG, (1.4, 6.0))])),
        g.gate_pair("Gates2", 58, ("Snorkel", 20), ("Float", -15), good_left=False),
        g.pickup("Shell", 1.6, 64, 10),
        g.bridge("Bridge", 78, length=14.0, tilt=-4.0, deck=1.5),
        g.obstacle("Crab", 1.6, 92),
        g.quiz("Quiz1", n, 108, "", ["", ""]),
        g.pickup("Goggles2", -1.6, 113, 10),
        g.gate_pair("Gates3", 119, ("Row", 20), ("Drift", -15), good_left=True),
        g.block_set("Blocks", n, 126, [0, 10]),
        g.pickup("Towel", 1.6, 132, 10),
        g.gate_pair("Gates4", 140, ("Shore", 20), ("Sulk", -10), good_left=False),
        g.finish(n),
    ], "#c6f4ffff")


def level29(g):
    """Two swims, a block set and a choice of subject between them."""
    n = "Level29"
    return g.level(n, [
        g.career("Master"),
        g.gate_pair("Gates1", 10, ("Wade in", 20), ("Hesitate", -5), good_left=False),
        g.water_section("Water", 20, 22, swimmers(g, 20, [("Swimmer1", False, 13, ZAGZIG, (-1.4, 6.0))])),
        g.gate_pair("Gates2", 46, ("Breathe", 20), ("Gulp", -15), good_left=True),
        g.block_set("Blocks", n, 55, [0, 5, 10, 20]),
        g.pickup("Shell", -1.6, 61, 10),
        g.subject_gate("Subject", n, 68, "Biology", "Drama"),
        g.water_section("Water2", 76, 30, swimmers(g, 76, [
            ("Swimmer1", True, 8, ZIGZAG, (1.4, 6.0)),
            ("Swimmer2", False, 20, ACROSS, (2.0, 5.0))])),
        g.gate_pair("Gates3", 112, ("Race", 20), ("Give up", -20), good_left=False),
        g.obstacle("Crab", -1.6, 119, effect=False),
        g.quiz("Quiz1", n, 134, "", ["", "", ""]),
        g.gate_pair("Gates4", 143, ("Shore", 20), ("Sulk", -10), good_left=True),
        g.finish(n),
    ], "#c6f4ffff")


def level30(g):
    """A walled boardwalk, the water and a stack of crates: the beach's hardest."""
    n = "Level30"
    return g.level(n, [
        g.career("Professor"),
        g.gate_pair("Gates1", 10, ("Warm up", 20), ("Lie in", -15), good_left=True),
        g.wall_section("Corridor", 17, 27, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.water_section("Water", 36, 30, swimmers(g, 36, [
            ("Swimmer1", False, 9, ZAGZIG, (-1.4, 6.0)),
            ("Swimmer2", True, 21, ZIGZAG, (1.4, 6.0))])),
        g.gate_pair("Gates2", 72, ("Lifeguard", 20), ("Show off", -20), good_left=False),
        g.props("Props", 78, [(0.0, 3.0), (-1.8, 7.0), (1.8, 7.0), (0.0, 11.0)]),
        g.pickup("Shell", 1.6, 96, 10),
        g.quiz("Quiz1", n, 105, "", ["", "", ""], picture=PICTURE),
        g.pickup("Sunscreen", -1.6, 110, 10),
        g.gate_pair("Gates3", 117, ("Patrol", 20), ("Nap", -20), good_left=True),
        g.block_set("Blocks", n, 125, [0, 10, 20]),
        g.pickup("Towel", 1.6, 131, 15),
        g.gate_pair("Gates4", 139, ("Rescue", 25), ("Panic", -15), good_left=False),
        g.finish(n),
    ], "#c6f4ffff")


# ---- city: the set pieces together, dearer mistakes --------------------------------------------------


def level31(g):
    """Set pieces of the earlier worlds together, harder: bigger penalties, fewer good gates."""
    n = "Level31"
    return g.level(n, [
        g.career("Professor"),
        g.classmate("Classmate", -3.6, 2),
        g.gate_pair("Gates1", 10, ("Publish", 20), ("Plagiarise", -25), good_left=False),
        g.obstacle("Barrier1", -1.6, 17, effect=True),
        g.pickup("Textbook", 1.6, 26, 10),
        g.obstacle("Barrier2", -1.2, 32, width=2.6, effect=False),
        g.cage("Cage", -1.4, 38),
        g.props("Props", 44, [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5)]),
        g.wall_section("Corridor", 64, 74, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.pickup("Medal", 0, 78, 15),
        g.bridge("Bridge", 82, length=14.0, tilt=4.0),
        g.pickup("Ticket", 1.6, 96, 15),
        g.gate_pair("Gates2", 104, ("Lecture", 20), ("Cancel class", -25), good_left=True),
        g.block_set("Blocks", n, 112, [0, 5, 15, 25]),
        g.globe("Globe", 3.9, 118),
        g.pickup("Award", 1.6, 120, 20),
        g.gate_pair("Gates3", 123, ("Grant", 20), ("Waste funds", -25), good_left=False),
        g.quiz("Quiz2", n, 138, "", ["", "", ""], picture=PICTURE),
        g.finish(n),
    ], "#e0e6f0ff")


def level32(g):
    """Two cages and a corridor; the gates cost more."""
    n = "Level32"
    return g.level(n, [
        g.career("Professor"),
        g.classmate("Classmate", -3.6, 2),
        g.gate_pair("Gates1", 10, ("Network", 20), ("Gossip", -25), good_left=True),
        g.pickup("Ticket", -1.6, 16, 10),
        g.cage("Cage", -1.4, 28),
        g.globe("Globe", 3.9, 34),
        g.gate_pair("Gates2", 37, ("Commute", 20), ("Oversleep", -20), good_left=False),
        g.wall_section("Corridor", 45, 55, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.pickup("Coin", 0, 59, 10),
        g.block_set("Blocks", n, 67, [0, 5, 15, 25]),
        g.pickup("Badge", -1.6, 73, 15),
        g.obstacle("Roadworks", 1.6, 80),
        g.quiz("Quiz1", n, 95, "", ["", "", ""]),
        g.gate_pair("Gates3", 105, ("Pitch", 25), ("Bluff", -25), good_left=True),
        g.cage("Cage2", -1.4, 116),
        g.gate_pair("Gates4", 125, ("Deliver", 25), ("Stall", -20), good_left=False),
        g.gem("GemA", 1.6, 128), g.gem("GemB", 1.6, 130),
        g.pickup("Award", -1.6, 135, 15),
        g.finish(n),
    ], "#ff9d7aff")


def level33(g):
    """Crates, a bridge between the towers, a cage after it."""
    n = "Level33"
    return g.level(n, [
        g.career("Professor"),
        g.gate_pair("Gates1", 10, ("Invest", 20), ("Gamble", -25), good_left=False),
        g.props("Props", 17, [(0.0, 3.0), (-1.8, 7.0), (1.8, 7.0)]),
        g.pickup("Coin", -1.6, 37, 10),
        g.bridge("Bridge", 52, length=14.0, tilt=5.0, deck=1.4),
        g.pickup("Coin2", -1.6, 64, 15),
        g.cage("Cage", 1.4, 70),
        g.gate_pair("Gates2", 78, ("Expand", 25), ("Overspend", -25), good_left=True),
        g.quiz("Quiz1", n, 92, "", ["", "", ""], picture=PICTURE),
        g.block_set("Blocks", n, 100, [0, 10, 25]),
        g.pickup("Ticket", 1.6, 106, 15),
        g.gate_pair("Gates3", 114, ("Audit", 20), ("Cook books", -25), good_left=False),
        g.pickup("Badge", 1.6, 120, 10),
        g.obstacle("Roadworks", -1.2, 125, width=2.6, effect=False),
        g.gate_pair("Gates4", 134, ("Merge", 25), ("Sell out", -20), good_left=True),
        g.finish(n),
    ], "#ff9d7aff")


def level34(g):
    """A corridor into the fountain's water, then a bridge and the dearest blocks."""
    n = "Level34"
    return g.level(n, [
        g.career("PHD"),
        g.gate_pair("Gates1", 10, ("Rise early", 20), ("Snooze", -20), good_left=True),
        g.wall_section("Corridor", 16, 26, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.water_section("Water", 31, 26, swimmers(g, 31, [
            ("Swimmer1", True, 8, ZIGZAG, (1.4, 6.0)),
            ("Swimmer2", False, 18, ZAGZIG, (-1.4, 5.0))])),
        g.gate_pair("Gates2", 64, ("Lead", 20), ("Follow", -25), good_left=False),
        g.bridge("Bridge", 80, length=14.0, deck=1.3),
        g.block_set("Blocks", n, 96, [0, 5, 15, 25]),
        g.gate_pair("Gates3", 107, ("Negotiate", 25), ("Walk out", -30), good_left=True),
        g.obstacle("Roadworks", 1.6, 114, effect=False),
        g.quiz("Quiz1", n, 129, "", ["", ""]),
        g.gate_pair("Gates4", 140, ("Close", 20), ("Hesitate", -25), good_left=False),
        g.finish(n),
    ], "#ff9d7aff")


def level35(g):
    """The city's hardest: cage, corridor, two bridges in a row, crates and blocks."""
    n = "Level35"
    return g.level(n, [
        g.career("PHD"),
        g.gate_pair("Gates1", 9, ("Hustle", 20), ("Dawdle", -25), good_left=False),
        g.cage("Cage", -1.4, 21),
        g.wall_section("Corridor", 27, 37, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.pickup("Coin", 1.6, 40, 10),
        g.bridge("Bridge", 51, length=12.0, deck=1.4),
        g.bridge("Bridge2", 67, length=12.0, tilt=-5.0, deck=1.4),
        g.gate_pair("Gates2", 80, ("Build", 25), ("Cut corners", -30), good_left=True),
        g.props("Props", 85, [(0.0, 3.0), (-1.8, 7.0), (1.8, 7.0), (0.0, 11.0)]),
        g.globe("Globe", 3.9, 104),
        g.block_set("Blocks", n, 106, [0, 5, 15, 25]),
        g.pickup("Badge", 1.6, 112, 15),
        g.gate_pair("Gates3", 117, ("Open", 25), ("Cancel", -30), good_left=False),
        g.quiz("Quiz1", n, 132, "", ["", "", ""]),
        g.gate_pair("Gates4", 142, ("Celebrate", 20), ("Brag", -25), good_left=True),
        g.finish(n),
    ], "#ff9d7aff")


# ---- blossom: what the finger moves besides the character, and the hardest mixes ----------------------


def level37(g):
    """A paper plane leads the way over the pond and the bridge; a kite climbs with the score."""
    n = "Level37"
    return g.level(n, [
        g.career("PHD"),
        controller(g, "paper_plane", (0, 3.0, 9)),
        *kites(g, [(3.8, 18), (-3.8, 34), (3.8, 50)]),
        g.gate_pair("Gates1", 10, ("Practise", 20), ("Idle", -20), good_left=False),
        g.pickup("Petal", 1.6, 15, 10),
        g.water_section("Water", 24, 28, swimmers(g, 24, [
            ("Swimmer1", False, 15, ZAGZIG, (-1.4, 6.0)),
            ("Swimmer2", True, 22, ACROSS, (2.0, 5.0))])),
        g.gate_pair("Gates2", 60, ("Focus", 25), ("Drift", -25), good_left=True),
        g.bridge("Bridge", 76, length=14.0, tilt=-5.0, deck=1.3),
        g.quiz("Quiz1", n, 99, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates3", 108, ("Master", 20), ("Coast", -25), good_left=False),
        g.block_set("Blocks", n, 116, [0, 10, 20]),
        g.pickup("Scroll", -1.6, 122, 15),
        g.obstacle("Fence", 1.6, 127),
        g.gate_pair("Gates4", 136, ("Bloom", 20), ("Wilt", -25), good_left=True),
        g.finish(n),
    ], "#ffe6f0ff")


def level38(g):
    """Lanterns show where the finger aims before the wide barriers; a corridor and two cages."""
    n = "Level38"
    return g.level(n, [
        g.career("PHD"),
        controller(g, "lantern", (0, 2.4, 18)),
        controller(g, "paper_plane", (0, 3.0, 9)),
        g.gate_pair("Gates1", 10, ("Meditate", 20), ("Fidget", -25), good_left=True),
        g.obstacle("Gate1", -1.2, 22, width=2.6, effect=False),
        g.pickup("Petal", 1.6, 27, 10),
        g.cage("Cage", 1.4, 38),
        g.wall_section("Corridor", 44, 54, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.gate_pair("Gates2", 60, ("Listen", 25), ("Interrupt", -25), good_left=False),
        controller(g, "lantern", (0, 2.4, 66)),
        g.obstacle("Gate2", 1.2, 70, width=2.6, effect=False),
        g.pickup("Scroll", -1.6, 75, 15),
        g.quiz("Quiz1", n, 88, "", ["", ""]),
        g.cage("Cage2", -1.4, 98),
        g.block_set("Blocks", n, 105, [0, 10, 25]),
        g.gate_pair("Gates3", 115, ("Reflect", 25), ("React", -30), good_left=True),
        g.props("Props", 120, [(0.0, 3.0), (-1.8, 7.0), (1.8, 7.0)]),
        g.gate_pair("Gates4", 140, ("Bow", 20), ("Shrug", -25), good_left=False),
        g.finish(n),
    ], "#ffe6f0ff")


def level39(g):
    """A kite on the wind, two bridges in a row and the blocks between the barriers."""
    n = "Level39"
    return g.level(n, [
        g.career("Einstein"),
        *kites(g, [(-3.8, 18), (3.8, 34), (-3.8, 50)]),
        controller(g, "lantern", (0, 2.4, 88)),
        g.gate_pair("Gates1", 10, ("Prepare", 20), ("Rush in", -25), good_left=False),
        g.pickup("Petal", 1.6, 16, 10),
        g.obstacle("Fence1", 1.6, 22),
        g.bridge("Bridge", 36, length=12.0, tilt=6.0, deck=1.3),
        g.bridge("Bridge2", 52, length=12.0, tilt=-6.0, deck=1.3),
        g.gate_pair("Gates2", 66, ("Persist", 25), ("Quit", -30), good_left=True),
        g.pickup("Scroll", -1.6, 72, 15),
        g.block_set("Blocks", n, 80, [0, 5, 15, 25]),
        g.obstacle("Fence2", -1.2, 92, width=2.6, effect=False),
        g.quiz("Quiz1", n, 108, "", ["", "", ""]),
        g.gate_pair("Gates3", 118, ("Perfect", 25), ("Settle", -30), good_left=False),
        g.subject_gate("Subject", n, 125, "Poetry", "Spam"),
        g.pickup("Fan", -1.6, 131, 10),
        g.gate_pair("Gates4", 140, ("Graduate", 20), ("Falter", -25), good_left=True),
        g.finish(n),
    ], "#ffe6f0ff")


def level40(g):
    """The last level: plane, kite and lantern, and every set piece once more."""
    n = "Level40"
    return g.level(n, [
        g.career("Einstein"),
        controller(g, "paper_plane", (0, 3.0, 9)),
        *kites(g, [(3.8, 18), (-3.8, 34), (3.8, 62)]),
        g.gate_pair("Gates1", 9, ("Begin", 20), ("Doubt", -25), good_left=True),
        g.cage("Cage", 1.4, 19),
        g.wall_section("Corridor", 25, 33, [g.obstacle("Turnstile", 0, 4, width=6.2, effect=True)]),
        g.water_section("Water", 37, 22, swimmers(g, 37, [("Swimmer1", True, 8, ZIGZAG, (1.4, 6.0))])),
        g.gate_pair("Gates2", 66, ("Dare", 25), ("Hide", -30), good_left=False),
        g.bridge("Bridge", 80, length=12.0, tilt=6.0, deck=1.2),
        controller(g, "lantern", (0, 2.4, 92)),
        g.obstacle("Fence", -1.5, 96, width=3.2, effect=False),
        g.block_set("Blocks", n, 103, [0, 5, 15, 25]),
        g.pickup("Scroll", 1.6, 109, 15),
        g.props("Props", 112, [(0.0, 4.0), (-1.8, 8.0)]),
        g.gate_pair("Gates3", 125, ("Triumph", 25), ("Crumble", -30), good_left=True),
        g.quiz("Quiz1", n, 140, "", ["", ""]),
        g.finish(n),
    ], "#ffe6f0ff")


def levels(g):
    made = [(21, level21), (22, level22), (23, level23), (24, level24), (25, level25),
            (26, level26), (27, level27), (28, level28), (29, level29), (30, level30),
            (31, level31), (32, level32), (33, level33), (34, level34), (35, level35),
            (37, level37), (38, level38), (39, level39), (40, level40)]
    return [("Level%d" % n, "levels/level%d.json" % n, make(g)) for n, make in made]
