#!/usr/bin/env python3
"""A question has the road to itself: from when it comes up to its windows no gate, block, hazard or set piece
stands there, and it never comes up while the question before it is still shown. The generator refuses a level
that breaks it (quiz_room_faults), its own levels and the hand-written ones alike."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no cache folder beside the script under test

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "scenegen"))
import make_scene as g  # noqa: E402
import levels_early  # noqa: E402
import levels_late  # noqa: E402

LEAD, TAIL = g.QUESTION_LEAD, g.QUESTION_TAIL


def layout(*elements):
    return {"name": "Level", "children": [{"include": "templates/question_bank.json"}, *elements]}


class QuizRoom(unittest.TestCase):
    def test_what_may_stand_before_a_question(self):
        q = 60.0
        cases = [
            # (what stands before the quiz at 60, how many faults)
            ("nothing", [], 0),
            ("a gate pair where the question comes up", [g.gate_pair("Gates", q - LEAD, ("A", 20), ("B", -5))], 0),
            ("a gate pair just after it came up", [g.gate_pair("Gates", q - LEAD + 1, ("A", 20), ("B", -5))], 1),
            ("a gate pair at the windows' own z", [g.gate_pair("Gates", q, ("A", 20), ("B", -5))], 1),
            ("a barrier in the stretch", [g.obstacle("Barrier", 1.6, q - 4)], 1),
            ("a subject gate in the stretch", [g.subject_gate("Subject", "Level", q - 6, "Maths", "Art")], 1),
            ("a block set in the stretch", [g.block_set("Blocks", "Level", q - 8, [0, 10])], 1),
            ("a bridge whose far end reaches into it", [g.bridge("Bridge", q - LEAD - 4, length=14.0)], 1),
            ("a bridge that ends before it", [g.bridge("Bridge", q - LEAD - 10, length=12.0)], 0),
            ("pickups and gems are no choice to hold it up", [g.pickup("Book", 1.6, q - 5, 10), g.gem("Gem", -1.6, q - 3)], 0),
            ("a gate pair just after the windows", [g.gate_pair("Gates", q + 6, ("A", 20), ("B", -5))], 0),
        ]
        for what, before, n in cases:
            with self.subTest(what):
                faults = g.quiz_room_faults(layout(*before, g.quiz("Quiz", "Level", q, "", ["", ""])))
                self.assertEqual(len(faults), n, faults)

    def test_a_question_never_comes_up_while_the_last_is_shown(self):
        for gap, n in [(LEAD + TAIL + 1, 0), (LEAD + TAIL, 1), (LEAD, 1)]:
            with self.subTest(gap=gap):
                faults = g.quiz_room_faults(layout(g.quiz("Quiz1", "Level", 40, "", ["", ""]),
                                                   g.quiz("Quiz2", "Level", 40 + gap, "", ["", "", ""])))
                self.assertEqual(len(faults), n, faults)
                if n:
                    self.assertIn("Quiz2's question comes up", faults[0])

    def test_the_games_levels_keep_it(self):
        made = levels_early.levels(g) + levels_late.levels(g)
        faults = [f for _, rel, level in made for f in g.quiz_room_faults(level)]
        faults += g.hand_written_quiz_faults({rel for _, rel, _ in made}, g.element_objects())
        self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main()
