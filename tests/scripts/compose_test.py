#!/usr/bin/env python3
"""The level generator's composition on small hand-made objects: what an include line holds beside it (with,
place, children), what it cannot say (a placement taken away, a child two children's name reaches), the
loader's reading of it back (`expanded`), and placements written short but read back as the same float."""
import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True  # no cache folder beside the script under test

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "scenegen"))
import make_scene as g  # noqa: E402


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def piece():
    return g.obj("Piece", g.comp("Holder", title="piece"), children=[
        g.obj("Wall", g.mesh("Box", "Materials/Wall"), pos=(1, 2, 3), scale=(1, 1, 10)),
        g.obj("Exit", g.comp("Holder", title="exit"), pos=(0, 0, 10))])


FILES = {"templates/elements/piece.json": piece()}


class Compose(unittest.TestCase):
    def line(self, made):
        line = g.include_of(made, FILES)
        self.assertIsNotNone(line)
        self.assertEqual(g.expanded(line, FILES), made, "the loader reads back what was made")
        return line

    def test_what_differs_goes_beside_the_include(self):
        cases = [
            # (what the level made differs in, what the line says beside the include)
            ("nothing", lambda o: None, {}),
            ("a child's size", lambda o: o["children"][0].update(scale=[1, 1, 20]), {"place": {"Wall": {"scale": [1, 1, 20]}}}),
            ("a child's setting", lambda o: o["children"][1]["components"][0].update(title="out"),
             {"with": {"Exit:Holder": {"title": "out"}}}),
            ("objects after its children", lambda o: o["children"].append(g.obj("Guard")), {"children": [g.obj("Guard")]}),
            ("an element after its children", lambda o: o["children"].append(piece()),
             {"children": [{"include": "templates/elements/piece.json"}]}),
        ]
        for what, change, beside in cases:
            with self.subTest(what):
                made = piece()
                made["position"] = [0, 0, 40]
                change(made)
                line = self.line(made)
                self.assertEqual({k: v for k, v in line.items() if k not in ("include", "position")}, beside)

    def test_what_an_include_cannot_say_stays_written_out(self):
        taken = piece()
        del taken["children"][0]["position"]  # an element's placement cannot be taken away
        self.assertIsNone(g.include_of(taken, FILES))
        fewer = piece()
        fewer["children"].pop()
        self.assertIsNone(g.include_of(fewer, FILES))
        twins = {"templates/elements/twins.json": g.obj("T", children=[g.obj("A", pos=(0, 0, 1)), g.obj("A", pos=(0, 0, 2))])}
        second = g.obj("T", children=[g.obj("A", pos=(0, 0, 1)), g.obj("A", pos=(0, 0, 5))])
        self.assertIsNone(g.include_of(second, twins), "a place by name would move the first A")
        self.assertEqual(g.include_of(g.obj("T", children=[g.obj("A", pos=(0, 0, 1)), g.obj("A", pos=(0, 0, 2))]), twins),
                         {"include": "templates/elements/twins.json"})

    def test_an_object_no_element_makes_is_written_out_with_its_children_composed(self):
        made = g.obj("Stretch", children=[g.obj("Road"), piece()])
        out = g.compose_object(made, FILES)
        self.assertEqual(out["children"][1], {"include": "templates/elements/piece.json"})
        self.assertEqual(g.expanded(out, FILES), made)

    def test_placements_are_written_short_and_read_back_as_the_same_float(self):
        for x in [3.5311655283382386, 0.1, 1 / 3, 1e-7, 123456.789, -2.4465626282696880, 7.29215024294715, 2.0, 16777217.0]:
            with self.subTest(x=x):
                short = g.short_float(x)
                self.assertEqual(f32(short), f32(x))
                self.assertLessEqual(len(repr(short)), len(repr(x)))
        self.assertEqual(g.short_float(3.5311655283382386), 3.5311655)
        self.assertEqual(g.short_placements({"position": [0.30000000000000004, 0, 1], "with": {"H": {"speed": 0.30000000000000004}}}),
                         {"position": [0.3, 0, 1], "with": {"H": {"speed": 0.30000000000000004}}})


if __name__ == "__main__":
    unittest.main()
