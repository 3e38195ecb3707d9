#!/usr/bin/env python3
"""The review check's layout rules on small hand-made reports: overlapping labels (UI and world), things
outside their panel, run-only UI on an end screen; and what they leave alone."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no cache folder beside the script under test

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import review_check  # noqa: E402

WHITE, INK = [1, 1, 1, 1], [0.1, 0.1, 0.2, 1]


def label(path, text, ink, alpha=1.0):
    return {"path": path, "text": text, "ink": ink, "color": [1, 1, 1, alpha], "outline": INK, "behind": None}


def image(path, rect, sprite="rounded", alpha=1.0):
    return {"path": path, "sprite": sprite, "rect": rect, "color": [0.2, 0.2, 0.4, alpha]}


def report(texts=(), images=(), world=()):
    return {"layout": [720, 1560], "safeArea": [0, 0, 720, 1560], "spread": 50, "texts": list(texts),
            "images": list(images), "worldTexts": list(world)}


def problems(r):
    return review_check.layout_problems("t", r)


class ReviewCheckTest(unittest.TestCase):
    def test_overlapping_labels_ui_and_world(self):
        r = report([label("Canvas/HUD/A", "Level", [100, 100, 200, 50]), label("Canvas/HUD/B", "Score", [250, 120, 200, 50])])
        self.assertEqual(len(problems(r)), 1)
        r = report([label("Canvas/HUD/A", "Level", [100, 100, 200, 50])], world=[{"text": "+20", "ink": [150, 110, 50, 30], "alpha": 1.0}])
        self.assertIn("overlaps world", problems(r)[0])
        # Touching edges, a faded label, a label under an opaque panel and a label in its own parent are fine.
        r = report([label("Canvas/A", "x", [0, 0, 100, 50]), label("Canvas/B", "y", [98, 0, 100, 50]),
                    label("Canvas/C", "z", [0, 0, 100, 50], alpha=0.3)])
        self.assertEqual(problems(r), [])
        r = report([label("Canvas/Shop/A", "340", [100, 100, 200, 50])], [image("Canvas/Shop", [0, 0, 720, 1560], "", 0.95)],
                   world=[{"text": "Skip", "ink": [150, 110, 50, 30], "alpha": 1.0}])
        self.assertEqual(problems(r), [])

    def test_a_world_label_cut_by_the_screens_edge(self):
        # A passing gate's title swept half off the screen; faded, hidden under a panel or wholly inside it is fine.
        cases = [([599, 933, 261, 54], 1.0, [], 1), ([-40, 700, 200, 60], 0.75, [], 1), ([300, 1530, 100, 40], 1.0, [], 1),
                 ([599, 933, 261, 54], 0.3, [], 0), ([400, 933, 261, 54], 1.0, [], 0),
                 ([500, 933, 261, 54], 1.0, [], 1), ([500, 933, 261, 54], 1.0, [image("Canvas/Dim", [0, 0, 720, 1560], "", 0.95)], 0)]
        for ink, alpha, images, count in cases:
            r = report([], images, world=[{"text": "Skip class", "ink": ink, "alpha": alpha}])
            self.assertEqual(len(problems(r)), count, (ink, alpha, problems(r)))
            if count:
                self.assertIn("runs off the screen", problems(r)[0])

    def test_a_flying_amount_over_a_panel(self):
        quiz = image("Canvas/HUD/QuestionPanel", [30, 1078, 660, 190], alpha=0.94)
        meter = image("Canvas/HUD/Meter", [60, 1350, 600, 52], alpha=0.9)
        cases = [([334, 1242, 53, 38], 1.0, 1), ([334, 1000, 53, 38], 1.0, 0), ([334, 1242, 53, 38], 0.2, 0),
                 ([334, 1360, 53, 38], 1.0, 0)]  # over the quiz panel; under it; fading; landing in the meter
        for ink, alpha, count in cases:
            r = report([label("Canvas/HUD/Pops/Pop1", "\u22125", ink, alpha)], [quiz, meter])
            self.assertEqual(len(problems(r)), count, (ink, alpha, problems(r)))
            if count:
                self.assertIn("crosses the panel Canvas/HUD/QuestionPanel", problems(r)[0])

    def test_outside_its_panel_in_the_tree_or_beside_the_screens_card(self):
        card = image("Canvas/LevelComplete/Card", [30, 200, 660, 1000])
        r = report([label("Canvas/LevelComplete/Percent", "0%", [700, 500, 80, 40])], [card])
        self.assertIn("outside its panel Canvas/LevelComplete/Card", problems(r)[0])
        r = report([], [card, image("Canvas/LevelComplete/ChestIcon", [0, 500, 92, 92], "chest")])
        self.assertEqual(len(problems(r)), 1)
        r = report([label("Canvas/Shop/Power/Title", "Power", [40, 100, 200, 50])], [image("Canvas/Shop/Power", [50, 90, 600, 200])])
        self.assertEqual(len(problems(r)), 1)
        r = report([label("Canvas/LevelComplete/Title", "Done", [100, 900, 500, 80])], [card])
        self.assertEqual(problems(r), [])

    def test_run_only_ui_on_an_end_screen(self):
        r = report([label("Canvas/LevelComplete/Title", "Level complete!", [100, 900, 500, 80]),
                    label("Canvas/HUD/Praise", "Great!", [100, 100, 500, 80])])
        self.assertIn("run-only Canvas/HUD/Praise", problems(r)[0])
        r = report([label("Canvas/HUD/Praise", "Great!", [100, 100, 500, 80])])
        self.assertEqual(problems(r), [])


if __name__ == "__main__":
    unittest.main()
