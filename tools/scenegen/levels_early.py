"""Levels 1 to 20: the town (1-5), the autumn street (6-10), the campus (11-15) and the winter (16-20).

`levels(g)` takes the generator module (tools/scenegen/make_scene.py) and returns [(object name, level file,
layout)] in level order, each built with the generator's element functions."""


import copy

# What each world brings in, the level that brings it, and how many wrong choices each level forgives (its
# slack, measured by `runner --verify-levels`): the town teaches one idea a level (score gates, then pickups,
# then quizzes) and forgives three slips, then mixes them; the autumn street adds subject gates and blocks to
# push; the campus picture quizzes, the pointer controllers and elements that follow close on each other; the
# winter the hazards (barriers, the walled corridor, the cage, crates). Each world ends forgiving less.


def levels(g):
    return [level1(g), level2(g), level3(g), level4(g), level5(g),
            level6(g), level7(g), level8(g), level9(g), level10(g),
            level11(g), level12(g), level13(g), level14(g), level15(g),
            level16(g), level17(g), level18(g), level19(g), level20(g)]


def controller(g, kind, name, pos):
    """One of the things the finger moves besides the character (paper_plane, lantern, kite), placed."""
    o = copy.deepcopy(g.controller_elements()[kind])
    o["name"] = name
    o["position"] = list(pos)
    return o


def kites(g, places):
    """Kites waiting on the verges at (x, z), each taking off as the character comes up to it."""
    return [controller(g, "kite", "Kite%d" % (i + 1), (x, 0, z)) for i, (x, z) in enumerate(places)]


PICTURE = "Canvas/HUD/QuestionPanel/Pictures/Circle"  # the bank deals the picture; this only marks a picture gate


def level1(g):
    n = "Level1"
    return n, "levels/level1.json", g.level(n, [
        g.career("Student"),
        g.gate_pair("Gates1", 12, ("Study", 20), ("Skip class", -5), good_left=True),
        g.gate_pair("Gates5", 28, ("Practice", 20), ("Doodle", -5), good_left=False),
        g.pickup("Book", -1.6, 20, 10),
        g.pickup("Phone", 1.6, 22, -10),
        g.gem("GemA", 0, 25), g.gem("GemB", 1.6, 27),
        g.quiz("Quiz1", n, 42, "What is 7 x 8?", ["56", "54"]),
        g.gate_pair("Gates2", 56, ("Homework", 20), ("Video games", -5), good_left=False),
        g.gate_pair("Gates6", 68, ("Revise", 20), ("Daydream", -5), good_left=True),
        g.pickup("Lamp", 0, 62, 10, renderer=False),
        g.gem("GemC", -1.6, 63),
        g.quiz("Quiz2", n, 83, "", ["Triangle", "Square", "Circle"], picture="Canvas/HUD/QuestionPanel/Pictures/Circle"),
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
        g.quiz("Quiz2", n, 85, "Largest planet?", ["Jupiter", "Mars"]),
        g.pickup("Junk", 0, 91, -12),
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
        g.quiz("Quiz1", n, 81, "What is 12 x 12?", ["144", "124", "112"]),
        g.gate_pair("Gates5", 66, ("Lab work", 20), ("Oversleep", -5), good_left=True),
        g.pickup("Textbook", -1.6, 71, 10),
        g.gate_pair("Gates3", 92, ("Defend", 20), ("Skip defence", -5), good_left=True),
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
        g.gate_pair("Gates1", 10, ("Focus", 25), ("Daydream", -5), good_left=True),
        g.pickup("Ruler", 1.6, 17, 10),
        g.obstacle("Barrier1", -1.6, 24, effect=True),
        g.obstacle("Barrier2", 1.2, 31, width=2.6, effect=False),
        g.wall_section("Corridor", 37, 47, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.pickup("Scarf", 1.6, 52, 10),
        g.cage("Cage", -1.4, 58),
        g.props("Props", 62, [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5), (0.0, 10.5)]),
        g.gate_pair("Gates2", 82, ("Revise", 25), ("Procrastinate", -5), good_left=False),
        g.pickup("Calculator", -1.6, 89, 15),
        g.obstacle("Barrier3", 1.6, 94, effect=True),
        g.gate_pair("Gates3", 100, ("Exam", 20), ("Cram", -5), good_left=True),
        g.pickup("Cocoa", -1.6, 106, 15),
        g.finish(n),
        g.obstacle("Barrier4", -1.4, 110, effect=False),
        g.gate_pair("Gates4", 118, ("Train", 20), ("Skip gym", -5), good_left=False),
        g.pickup("Thermos", 0, 126, 10),
        g.quiz("Quiz1", n, 134, "", ["", ""]),
    ], "#d6e6c8ff")


# ---- the town: score gates, pickups, gems, the first quizzes ----------------------------------------------


def level2(g):
    """Pickups: the good ones (green rings) are worth the detour, the bad ones (red) cost; the gates are small."""
    n = "Level2"
    return n, "levels/level2.json", g.level(n, [
        g.career("Student"),
        g.gate_pair("Gates1", 12, ("Walk to school", 10), ("Oversleep", -5), good_left=True),
        # Each bad pickup stands a little before a good one, across the road: steering for the good one
        # passes it by, drifting does not.
        g.pickup("Candy", 1.6, 19, -10), g.pickup("Apple", -1.6, 22, 10),
        g.pickup("Gum", 1.6, 29, -10), g.pickup("Pencil", -1.6, 32, 10),
        g.gem("GemA", 0, 40), g.gem("GemB", 0, 42),
        g.gate_pair("Gates2", 50, ("Listen", 10), ("Chatter", -5), good_left=False),
        g.pickup("Comic", -1.6, 55, -10), g.pickup("Ruler", 1.6, 58, 10),
        g.pickup("Phone", -1.6, 65, -10), g.pickup("Crayons", 1.6, 68, 10),
        g.pickup("Book", 0, 78, 10),
        g.gate_pair("Gates3", 88, ("Tidy desk", 10), ("Mess", -5), good_left=True),
        g.pickup("Cola", 1.6, 93, -8), g.pickup("Eraser", -1.6, 96, 10),
        g.pickup("Glue", -1.6, 106, 10),
        g.gem("GemC", -1.6, 110), g.gem("GemD", -1.6, 112),
        g.gate_pair("Gates4", 120, ("Lunch box", 10), ("Skip lunch", -5), good_left=False),
        g.pickup("Junk", -1.6, 125, -12), g.pickup("Scissors", 1.6, 128, 10),
        g.pickup("Trophy", 0, 136, 15),
        g.finish(n),
    ], "#bcd9f0ff")


def level3(g):
    """The quiz: two windows, the right answer gains and a wrong one costs; pickups between keep the pace."""
    n = "Level3"
    return n, "levels/level3.json", g.level(n, [
        g.career("Student"),
        g.pickup("Chalk", 0, 12, 10),
        g.quiz("Quiz1", n, 24, "", ["", ""]),
        g.pickup("Notes", -1.6, 32, 10),
        g.gem("GemA", 1.6, 36),
        g.quiz("Quiz2", n, 46, "", ["", ""]),
        g.pickup("Marker", 1.6, 54, 10), g.pickup("Snooze", -1.6, 56, -10),
        g.pickup("Ruler", 0, 61, 10),
        g.quiz("Quiz3", n, 68, "", ["", ""]),
        g.pickup("Book", -1.6, 76, 10),
        g.gem("GemB", 0, 80), g.gem("GemC", 0, 82),
        g.quiz("Quiz4", n, 90, "", ["", ""]),
        g.pickup("Compass", 1.6, 98, 10),
        g.quiz("Quiz5", n, 110, "", ["", ""]),
        g.pickup("Phone", 1.6, 115, -10), g.pickup("Abacus", -1.6, 118, 10),
        g.quiz("Quiz6", n, 132, "", ["", ""]),
        g.pickup("Diploma", 0, 140, 15),
        g.finish(n),
    ], "#bcd9f0ff")


def level4(g):
    """Everything the town taught together: gates that cost more, three-window quizzes, a pickup unseen."""
    n = "Level4"
    return n, "levels/level4.json", g.level(n, [
        g.career("Student"),
        g.gate_pair("Gates1", 12, ("Study", 20), ("Skip class", -10), good_left=False),
        g.pickup("Notes", 1.6, 19, 10),
        g.quiz("Quiz1", n, 32, "", ["", "", ""]),
        g.gate_pair("Gates2", 44, ("Homework", 20), ("Cartoons", -10), good_left=True),
        g.pickup("Phone", 1.6, 50, -10),
        g.gem("GemA", -1.6, 52), g.gem("GemB", -1.6, 54),
        g.gate_pair("Gates3", 62, ("Spelling", 20), ("Doodle", -10), good_left=False),
        g.pickup("Lamp", 1.6, 70, 10, renderer=False),
        g.gate_pair("Gates4", 80, ("Times tables", 20), ("Guess", -10), good_left=True),
        g.quiz("Quiz2", n, 100, "", ["", "", ""]),
        g.pickup("Book", 0, 106, 10),
        g.gate_pair("Gates5", 116, ("Read aloud", 20), ("Mumble", -10), good_left=False),
        g.pickup("Cola", -1.6, 122, -8),
        g.pickup("Trophy", 1.6, 126, 10),
        g.gem("GemC", 0, 134),
        g.finish(n),
    ], "#bcd9f0ff")


def level5(g):
    """The town's last: a picture to read, gates closer together that cost more, bad pickups on the way."""
    n = "Level5"
    return n, "levels/level5.json", g.level(n, [
        g.career("Student"),
        g.gate_pair("Gates1", 10, ("Practise", 20), ("Give up", -5), good_left=True),
        g.gate_pair("Gates2", 22, ("Revise", 20), ("Video games", -15), good_left=False),
        g.pickup("Junk", -1.6, 17, -10),
        g.quiz("Quiz1", n, 40, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates3", 52, ("Check it", 20), ("Rush it", -15), good_left=True),
        g.pickup("Book", -1.6, 58, 10),
        g.gate_pair("Gates4", 66, ("Ask", 20), ("Copy", -15), good_left=False),
        g.gem("GemA", 1.6, 72), g.gem("GemB", 1.6, 74),
        g.quiz("Quiz2", n, 86, "", ["", "", ""]),
        g.gate_pair("Gates5", 98, ("Focus", 20), ("Daydream", -15), good_left=True),
        g.pickup("Phone", -1.6, 104, -10),
        g.gate_pair("Gates6", 110, ("Finish", 20), ("Stop early", -15), good_left=False),
        g.pickup("Medal", 1.6, 117, 15),
        g.quiz("Quiz3", n, 132, "", ["", "", ""], picture=PICTURE),
        g.gem("GemC", 0, 140),
        g.finish(n),
    ], "#bcd9f0ff")


# ---- the autumn street: subject gates, blocks to push ------------------------------------------------------


def level7(g):
    """Three blocks a row: the cheapest costs least to push; pickups before each row pay for it."""
    n = "Level7"
    return n, "levels/level7.json", g.level(n, [
        g.career("Senior"),
        g.gate_pair("Gates1", 12, ("Rake leaves", 20), ("Nap", -5), good_left=True),
        g.pickup("Acorn", -1.6, 19, 10),
        g.gate_pair("Gates2", 28, ("Bake", 20), ("Burn it", -5), good_left=False),
        g.pickup("Chestnut", 1.6, 35, 10),
        g.block_set("Blocks1", n, 46, [0, 10, 20]),
        g.pickup("Pens", 0, 54, 10),
        g.gate_pair("Gates3", 62, ("Draw", 20), ("Scribble", -5), good_left=True),
        g.subject_gate("Subject", n, 74, "History", "Music"),
        g.pickup("Book", 1.6, 80, 10),
        g.gate_pair("Gates4", 88, ("Choir", 20), ("Skip it", -5), good_left=False),
        g.pickup("Trophy", 1.6, 95, 15),
        g.block_set("Blocks2", n, 104, [0, 10, 20]),
        g.gem("GemA", 0, 111), g.gem("GemB", 0, 113),
        g.gate_pair("Gates5", 120, ("Harvest", 20), ("Dawdle", -5), good_left=True),
        g.quiz("Quiz1", n, 134, "", ["", ""]),
        g.finish(n),
    ], "#f0d9bcff")


def level8(g):
    """Two subjects to pick, a row of four blocks and one of two; the gates cost more."""
    n = "Level8"
    return n, "levels/level8.json", g.level(n, [
        g.career("Senior"),
        g.subject_gate("Subject1", n, 10, "Science", "Drama"),
        g.gate_pair("Gates1", 20, ("Experiment", 25), ("Guess", -5), good_left=False),
        g.pickup("Notes", 1.6, 27, 10),
        g.block_set("Blocks1", n, 38, [0, 5, 10, 20]),
        g.gate_pair("Gates2", 50, ("Measure", 25), ("Eyeball it", -5), good_left=True),
        g.pickup("Snooze", 1.6, 53, -10), g.pickup("Coffee", -1.6, 56, 10),
        g.quiz("Quiz1", n, 70, "", ["", "", ""]),
        g.gate_pair("Gates3", 82, ("Paint", 25), ("Spill", -5), good_left=False),
        g.subject_gate("Subject2", n, 92, "Poetry", "Sport"),
        g.pickup("Trophy", 1.6, 98, 10),
        g.block_set("Blocks2", n, 106, [0, 15]),
        g.gate_pair("Gates4", 118, ("Rehearse", 25), ("Forget lines", -5), good_left=True),
        g.gem("GemA", -1.6, 124), g.gem("GemB", -1.6, 126),
        g.gate_pair("Gates5", 134, ("Bow", 25), ("Trip", -5), good_left=False),
        g.pickup("Book", 1.6, 140, 10),
        g.finish(n),
    ], "#f0d9bcff")


def level9(g):
    """Dearer rows of blocks, a picture and a text quiz, a subject between: more to weigh, less time."""
    n = "Level9"
    return n, "levels/level9.json", g.level(n, [
        g.career("Senior"),
        g.gate_pair("Gates1", 10, ("Plant", 20), ("Trample", -10), good_left=True),
        g.pickup("Seeds", -1.6, 17, 10),
        g.gate_pair("Gates2", 26, ("Water", 20), ("Forget", -10), good_left=False),
        g.pickup("Book", 1.6, 32, 15),
        g.block_set("Blocks1", n, 42, [0, 10, 20, 30]),
        g.quiz("Quiz1", n, 60, "", ["", "", ""], picture=PICTURE),
        g.pickup("Lamp", 0, 66, 10, renderer=False),
        g.gate_pair("Gates3", 74, ("Weed", 20), ("Ignore", -10), good_left=True),
        g.subject_gate("Subject", n, 84, "Biology", "Cooking"),
        g.pickup("Trophy", 1.6, 90, 15),
        g.block_set("Blocks2", n, 98, [0, 10, 25]),
        g.gem("GemA", 0, 104),
        g.gate_pair("Gates4", 112, ("Pick apples", 20), ("Drop them", -10), good_left=False),
        g.quiz("Quiz2", n, 126, "", ["", ""]),
        g.pickup("Coffee", -1.6, 130, 10),
        g.gate_pair("Gates5", 138, ("Share", 20), ("Hoard", -10), good_left=True),
        g.finish(n),
    ], "#f0d9bcff")


def level10(g):
    """The autumn street's last: gates that cost as much as they gain, a dear row of four, two subjects."""
    n = "Level10"
    return n, "levels/level10.json", g.level(n, [
        g.career("Senior"),
        g.gate_pair("Gates1", 10, ("Audition", 20), ("Hide", -20), good_left=False),
        g.subject_gate("Subject1", n, 20, "Chemistry", "Dance"),
        g.pickup("Notes", 1.6, 26, 10),
        g.gate_pair("Gates2", 34, ("Rehearse", 20), ("Skip", -20), good_left=True),
        g.block_set("Blocks1", n, 46, [0, 20]),
        g.pickup("Trophy", 0, 54, 15),
        g.quiz("Quiz1", n, 66, "", ["", "", ""]),
        g.gate_pair("Gates3", 76, ("Perform", 20), ("Freeze", -20), good_left=False),
        g.pickup("Phone", -1.6, 71, -10),
        g.block_set("Blocks2", n, 90, [0, 10, 20, 35]),
        g.subject_gate("Subject2", n, 100, "Maths", "Games"),
        g.gate_pair("Gates4", 110, ("Encore", 20), ("Leave", -20), good_left=True),
        g.pickup("Book", -1.6, 116, 15),
        g.quiz("Quiz2", n, 128, "", ["", ""], picture=PICTURE),
        g.gate_pair("Gates5", 138, ("Bow", 20), ("Run off", -20), good_left=False),
        g.finish(n),
    ], "#f0d9bcff")


# ---- the campus: picture quizzes, the pointer controllers, elements close on each other ----------------------


def level12(g):
    """Pictures to read, four of them; a kite beside the road climbs away the higher the score."""
    n = "Level12"
    return n, "levels/level12.json", g.level(n, [
        g.career("Graduate"),
        *kites(g, [(3.8, 18), (-3.8, 32), (3.8, 48)]),
        g.gate_pair("Gates1", 12, ("Observe", 20), ("Glance", -10), good_left=True),
        g.pickup("Notes", -1.6, 18, 10),
        g.quiz("Quiz1", n, 32, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates2", 44, ("Sketch", 20), ("Smudge", -10), good_left=False),
        g.gem("GemA", 1.6, 50), g.gem("GemB", 1.6, 52),
        g.quiz("Quiz2", n, 64, "", ["", "", ""], picture=PICTURE),
        g.pickup("Coffee", 0, 70, 10),
        g.gate_pair("Gates3", 80, ("Count", 20), ("Skip", -10), good_left=True),
        g.quiz("Quiz3", n, 96, "", ["", "", ""], picture=PICTURE),
        g.pickup("Book", 1.6, 102, 15),
        g.gate_pair("Gates4", 112, ("Label", 20), ("Mix up", -10), good_left=False),
        g.pickup("Trophy", 1.6, 118, 15),
        g.quiz("Quiz4", n, 132, "", ["", "", ""], picture=PICTURE),
        g.gem("GemC", 0, 140),
        g.finish(n),
    ], "#d9f0bcff")


def level13(g):
    """A paper plane flies ahead and banks as you steer: follow it down a weave of pickups and gems."""
    n = "Level13"
    return n, "levels/level13.json", g.level(n, [
        g.career("Graduate"),
        controller(g, "paper_plane", "PaperPlane", (0, 3.0, 9)),
        g.gate_pair("Gates1", 12, ("Lecture", 25), ("Lie in", -10), good_left=False),
        g.quiz("Quiz1", n, 28, "", ["", "", ""]),
        g.gate_pair("Gates2", 40, ("Seminar", 25), ("Skip it", -10), good_left=True),
        # The bonus stretch: the plane leads from side to side.
        g.pickup("Notes", -1.6, 50, 10), g.gem("GemA", -0.8, 54), g.gem("GemB", 0, 57), g.gem("GemC", 0.8, 60),
        g.pickup("Book", 1.6, 64, 10), g.gem("GemD", 0.8, 68), g.gem("GemE", 0, 71), g.gem("GemF", -0.8, 74),
        g.pickup("Coffee", -1.6, 78, 10), g.gem("GemG", 0, 82),
        g.gate_pair("Gates3", 90, ("Library", 25), ("Cafe", -10), good_left=False),
        g.quiz("Quiz2", n, 104, "", ["", "", ""], picture=PICTURE),
        g.pickup("Trophy", 0, 110, 15),
        g.gate_pair("Gates4", 118, ("Essay", 25), ("Excuse", -10), good_left=True),
        g.quiz("Quiz3", n, 134, "", ["", ""]),
        g.finish(n),
    ], "#d9f0bcff")


def level14(g):
    """One thing hard on another: a quiz just before a row of blocks, a gate with a pickup in its good side's
    path, a subject right after a gate; the classmate walks along and the globe turns."""
    n = "Level14"
    return n, "levels/level14.json", g.level(n, [
        g.career("Graduate"),
        g.classmate("Classmate", -3.6, 2),
        g.gate_pair("Gates1", 12, ("Tutorial", 25), ("Nap", -5), good_left=True),
        g.pickup("Notes", -1.6, 17, 10),
        g.quiz("Quiz1", n, 30, "", ["", "", ""]),
        g.block_set("Blocks1", n, 38, [0, 10, 25]),
        g.pickup("Coffee", 1.6, 46, 10),
        g.gate_pair("Gates2", 54, ("Lab", 25), ("Sleep in", -5), good_left=False),
        g.subject_gate("Subject", n, 62, "Physics", "Poker"),
        g.globe("Globe", 3.9, 70),
        g.pickup("Book", 1.6, 70, 10),
        g.quiz("Quiz2", n, 84, "", ["", "", ""], picture=PICTURE),
        g.block_set("Blocks2", n, 92, [0, 5, 15, 30]),
        g.pickup("Trophy", 0, 100, 15),
        g.gate_pair("Gates3", 108, ("Thesis", 25), ("Procrastinate", -5), good_left=True),
        g.pickup("Snooze", 1.6, 104, -10),
        g.gate_pair("Gates4", 120, ("Defend", 25), ("Mumble", -5), good_left=False),
        g.quiz("Quiz3", n, 134, "", ["", "", ""]),
        g.pickup("Diploma", 0, 140, 10),
        g.finish(n),
    ], "#d9f0bcff")


def level15(g):
    """The campus's last: gates as dear as they pay, a dear row of four, pictures and words, everything at once."""
    n = "Level15"
    return n, "levels/level15.json", g.level(n, [
        g.career("Graduate"),
        g.classmate("Classmate", -3.6, 2),
        *kites(g, [(3.8, 18), (-3.8, 32), (3.8, 48)]),
        g.gate_pair("Gates1", 10, ("Research", 20), ("Plagiarise", -20), good_left=False),
        g.quiz("Quiz1", n, 24, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates2", 34, ("Cite", 20), ("Copy", -20), good_left=True),
        g.subject_gate("Subject", n, 44, "Economics", "Gossip"),
        g.pickup("Notes", 1.6, 50, 10),
        g.block_set("Blocks", n, 58, [0, 10, 20, 40]),
        g.quiz("Quiz2", n, 74, "", ["", "", ""]),
        g.gate_pair("Gates3", 84, ("Peer review", 20), ("Rush it", -20), good_left=False),
        g.globe("Globe", 3.9, 90),
        g.quiz("Quiz3", n, 102, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates4", 112, ("Publish", 20), ("Bury it", -20), good_left=True),
        g.pickup("Book", -1.6, 118, 10),
        g.quiz("Quiz4", n, 130, "", ["", ""]),
        g.gate_pair("Gates5", 140, ("Graduate", 20), ("Drop out", -20), good_left=False),
        g.finish(n),
    ], "#d9f0bcff")


# ---- the winter: barriers, the walled corridor, the cage, crates -----------------------------------------------


def level17(g):
    """A slalom of barriers, with and without a hit, two of them wide; a lantern hangs under the finger to show
    where a drag aims before the first wide one."""
    n = "Level17"
    return n, "levels/level17.json", g.level(n, [
        g.career("Junior"),
        g.gate_pair("Gates1", 10, ("Skate", 25), ("Slip", -10), good_left=True),
        g.obstacle("Barrier1", 1.6, 22, effect=True),
        g.pickup("Scarf", -1.6, 28, 10),
        g.obstacle("Barrier2", -1.6, 44, effect=False),
        g.gate_pair("Gates2", 50, ("Sledge", 25), ("Tumble", -10), good_left=False),
        controller(g, "lantern", "Lantern", (0, 2.4, 58)),
        g.pickup("Cocoa", 1.6, 58, 10),
        g.obstacle("Barrier3", -1.6, 66, width=2.6, effect=False),
        g.pickup("Mittens", -1.6, 74, 10),
        g.obstacle("Barrier4", 1.6, 82, effect=True),
        g.gate_pair("Gates3", 90, ("Ski", 25), ("Crash", -10), good_left=True),
        g.quiz("Quiz1", n, 104, "", ["", ""]),
        g.obstacle("Barrier5", 0, 112, effect=False),
        g.gate_pair("Gates4", 122, ("Snowman", 25), ("Snowball fight", -10), good_left=False),
        g.pickup("Trophy", 1.6, 128, 15),
        g.obstacle("Barrier6", -1.6, 138, width=2.6, effect=False),
        g.pickup("Book", 1.6, 142, 10),
        g.finish(n),
    ], "#d6e6c8ff")


def level18(g):
    """Two walled corridors, a turnstile in each that only the walls make safe, and a cage that drops."""
    n = "Level18"
    return n, "levels/level18.json", g.level(n, [
        g.career("Junior"),
        g.gate_pair("Gates1", 10, ("Shovel snow", 25), ("Stay in", -15), good_left=False),
        g.pickup("Scarf", 1.6, 16, 10),
        g.wall_section("Corridor1", 24, 34, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.gate_pair("Gates2", 42, ("Chop wood", 25), ("Idle", -15), good_left=True),
        g.obstacle("Barrier1", 1.6, 50, effect=True),
        g.cage("Cage", -1.4, 62),
        g.pickup("Cocoa", 1.6, 66, 10),
        g.gate_pair("Gates3", 76, ("Light fire", 25), ("Freeze", -15), good_left=False),
        g.wall_section("Corridor2", 86, 96, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.quiz("Quiz1", n, 110, "", ["", "", ""]),
        g.obstacle("Barrier2", -1.6, 118, effect=False),
        g.gate_pair("Gates4", 128, ("Thaw out", 25), ("Shiver", -15), good_left=True),
        g.pickup("Trophy", -1.6, 134, 5),
        g.finish(n),
    ], "#d6e6c8ff")


def level19(g):
    """Crates across the road, two cages, a dear row of blocks between barriers."""
    n = "Level19"
    return n, "levels/level19.json", g.level(n, [
        g.career("Junior"),
        g.gate_pair("Gates1", 10, ("Pack", 20), ("Forget", -20), good_left=True),
        g.pickup("Scarf", -1.6, 16, 10),
        g.props("Props", 22, [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5), (0.0, 10.5)]),
        g.cage("Cage1", 1.4, 46),
        g.pickup("Cocoa", -1.6, 50, 15),
        g.gate_pair("Gates2", 58, ("Climb", 20), ("Slide", -20), good_left=True),
        g.obstacle("Barrier1", 1.6, 66, effect=True),
        g.pickup("Mittens", -1.6, 72, 10),
        g.block_set("Blocks", n, 80, [0, 10, 30]),
        g.quiz("Quiz1", n, 96, "", ["", "", ""], picture=PICTURE),
        g.cage("Cage2", -1.4, 104),
        g.gate_pair("Gates3", 112, ("Summit", 20), ("Turn back", -20), good_left=False),
        g.obstacle("Barrier2", -1.6, 120, effect=False),
        g.pickup("Trophy", 1.6, 126, 15),
        g.gate_pair("Gates4", 134, ("Descend", 20), ("Fall", -20), good_left=False),
        g.finish(n),
    ], "#d6e6c8ff")


def level20(g):
    """The winter's last: every hazard of the world in one run, gates as dear as they pay."""
    n = "Level20"
    return n, "levels/level20.json", g.level(n, [
        g.career("Junior"),
        g.gate_pair("Gates1", 10, ("Train", 20), ("Skip gym", -20), good_left=False),
        g.obstacle("Barrier1", -1.6, 18, effect=True),
        g.pickup("Scarf", 1.6, 24, 10),
        g.wall_section("Corridor", 30, 40, [g.obstacle("Turnstile", 0, 5, width=6.2, effect=True)]),
        g.gate_pair("Gates2", 48, ("Race", 20), ("Stumble", -20), good_left=True),
        g.cage("Cage", 1.4, 58),
        g.props("Props", 62, [(0.0, 3.0), (-1.8, 7.0), (1.8, 7.0)]),
        # Barriers stand before quizzes, never just after one: every window must be a way through.
        g.obstacle("Barrier2", 1.6, 80, width=2.6, effect=False),
        g.quiz("Quiz1", n, 95, "", ["", "", ""], picture=PICTURE),
        g.gate_pair("Gates3", 104, ("Jump", 20), ("Balk", -20), good_left=False),
        g.block_set("Blocks", n, 112, [0, 20]),
        g.pickup("Cocoa", 0, 116, 10),
        g.gate_pair("Gates4", 119, ("Sprint", 20), ("Slow down", -20), good_left=True),
        g.gate_pair("Gates5", 128, ("Medal", 20), ("Miss out", -20), good_left=False),
        g.pickup("Trophy", 1.6, 136, 10),
        g.quiz("Quiz2", n, 143, "", ["", ""]),
        g.finish(n),
    ], "#d6e6c8ff")
