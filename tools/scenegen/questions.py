"""The question bank and the pictures its questions show, made from the same tables so every picture matches its
answer: counts of balls, boxes, triangles, stars and gems; colours of a ball, a square and a triangle; shapes with
their names, sides, corners and points. The bank's order is the order levels deal it in (docs/content.md)."""

TEXT = [
    ("3 + 4 = ?", ["7", "6", "8"]), ("9 - 5 = ?", ["4", "5", "3"]), ("2 x 6 = ?", ["12", "8", "14"]),
    ("10 + 15 = ?", ["25", "20", "35"]), ("18 : 3 = ?", ["6", "5", "9"]), ("7 x 7 = ?", ["49", "42", "56"]),
    ("100 - 36 = ?", ["64", "74", "66"]), ("Half of 50?", ["25", "20", "30"]), ("5 + 5 + 5 = ?", ["15", "10", "20"]),
    ("12 + 9 = ?", ["21", "19", "22"]), ("8 x 3 = ?", ["24", "21", "27"]), ("Double 14?", ["28", "24", "18"]),
    ("Sides of a triangle?", ["3", "4", "5"]), ("Sides of a square?", ["4", "3", "6"]), ("Corners of a cube?", ["8", "6", "12"]),
    ("Sides of a hexagon?", ["6", "5", "8"]), ("A ball is a ...", ["Sphere", "Cube", "Cone"]),
    ("A dice is a ...", ["Cube", "Sphere", "Cylinder"]), ("Colour of the sky?", ["Blue", "Green", "Red"]),
    ("Colour of grass?", ["Green", "Blue", "Purple"]), ("Red + yellow = ?", ["Orange", "Green", "Purple"]),
    ("Blue + yellow = ?", ["Green", "Orange", "Pink"]), ("Colour of snow?", ["White", "Black", "Brown"]),
    ("Colour of a banana?", ["Yellow", "Blue", "Red"]), ("Spell the animal: cat", ["CAT", "KAT", "CATT"]),
    ("Which is spelt right?", ["School", "Skool", "Schol"]), ("Which is spelt right?", ["Friend", "Freind", "Frend"]),
    ("Which is spelt right?", ["Because", "Becuase", "Becos"]), ("Which is spelt right?", ["Teacher", "Teecher", "Techer"]),
    ("Which is spelt right?", ["Science", "Sience", "Scince"]), ("Days in a week?", ["7", "5", "10"]),
    ("Months in a year?", ["12", "10", "11"]), ("Hours in a day?", ["24", "12", "20"]),
    ("Minutes in an hour?", ["60", "100", "30"]), ("Legs of a spider?", ["8", "6", "10"]), ("Legs of a dog?", ["4", "2", "6"]),
    ("We breathe ...", ["Air", "Water", "Sand"]), ("Ice is frozen ...", ["Water", "Milk", "Juice"]),
    ("The Sun is a ...", ["Star", "Planet", "Moon"]), ("Bees make ...", ["Honey", "Milk", "Bread"]),
    ("Opposite of hot?", ["Cold", "Warm", "Big"]), ("Opposite of up?", ["Down", "Left", "Over"]),
    ("First letter: Apple", ["A", "P", "E"]), ("Which is a fruit?", ["Apple", "Carrot", "Potato"]),
    ("Which can fly?", ["Bird", "Fish", "Cat"]), ("Fish live in ...", ["Water", "Trees", "Sand"]),
    ("Frozen rain is ...", ["Snow", "Fog", "Wind"]), ("Plants need ...", ["Light", "Music", "Salt"]),
    ("6 x 4 = ?", ["24", "20", "28"]), ("30 - 12 = ?", ["18", "22", "16"]), ("45 + 5 = ?", ["50", "40", "55"]),
    ("Half of 18?", ["9", "8", "6"]), ("Seconds in a minute?", ["60", "100", "10"]), ("Legs of an insect?", ["6", "8", "4"]),
    ("Opposite of big?", ["Small", "Tall", "Long"]), ("Opposite of fast?", ["Slow", "Quick", "Loud"]),
    ("Which is a vegetable?", ["Carrot", "Cherry", "Grape"]), ("A baby cat is a ...", ["Kitten", "Puppy", "Calf"]),
    ("Which is spelt right?", ["Animal", "Anamil", "Animel"]), ("We see with our ...", ["Eyes", "Ears", "Hands"]),
    ("Colour of coal?", ["Black", "White", "Pink"]), ("Which melts in the sun?", ["Ice", "Stone", "Wood"]),
]

# Colours: the name a player reads and the colour drawn.
COLOURS = [("Red", "#e8322eff"), ("Blue", "#2f6fe8ff"), ("Green", "#2fbf4fff"), ("Yellow", "#ffd21fff"),
           ("Orange", "#ff8a1fff"), ("Purple", "#9b4fe0ff"), ("Pink", "#ff7ac0ff"), ("Brown", "#a8683aff"),
           ("White", "#ffffffff"), ("Grey", "#9aa0a8ff")]
# What a colour question's picture is: (picture name suffix, sprite, the word in the question).
COLOUR_THINGS = [("Ball", "disc", "ball"), ("Square", "square", "square"), ("Triangle", "triangle", "triangle")]

# Counts: (picture name prefix, sprite, colour, the word in the question).
COUNT_THINGS = [("Balls", "disc", "#ff8a3dff", "balls"), ("Boxes", "square", "#4f9cffff", "boxes"),
                ("Triangles", "triangle", "#3fd46bff", "triangles"), ("Stars", "star", "#ffd21fff", "stars"),
                ("Gems", "gem", "#62e8ffff", "gems")]
COUNTS = range(2, 8)

# Shapes: name, sprite, picture size (w, h), sides, corners (None: no such question).
SHAPES = [("Circle", "circle", (170, 170), None, 0), ("Square", "square", (170, 170), 4, 4),
          ("Triangle", "triangle", (170, 170), 3, 3), ("Pentagon", "pentagon", (170, 170), 5, 5),
          ("Hexagon", "hexagon", (170, 170), 6, 6), ("Heptagon", "heptagon", (170, 170), 7, 7),
          ("Octagon", "octagon", (170, 170), 8, 8), ("Star", "star", (170, 170), None, None),
          ("Diamond", "diamond", (150, 190), 4, 4), ("Rectangle", "square", (260, 140), 4, 4),
          ("Oval", "disc", (250, 150), None, 0), ("Semicircle", "semicircle", (200, 150), None, 2)]
# Names that look alike, so a wrong answer is a near one.
NEAR = {"Circle": ["Oval", "Semicircle"], "Square": ["Rectangle", "Diamond"], "Triangle": ["Diamond", "Pentagon"],
        "Pentagon": ["Hexagon", "Triangle"], "Hexagon": ["Pentagon", "Octagon"], "Heptagon": ["Hexagon", "Octagon"],
        "Octagon": ["Hexagon", "Heptagon"], "Star": ["Diamond", "Pentagon"], "Diamond": ["Square", "Triangle"],
        "Rectangle": ["Square", "Oval"], "Oval": ["Circle", "Rectangle"], "Semicircle": ["Circle", "Oval"]}


def numbers(n):
    """The right count first, then its neighbours (never below 0)."""
    return [str(n), str(n + 1), str(n - 1)] if n > 0 else ["0", "1", "2"]


def count_spots(n):
    """Where n items sit in a 420 x 200 picture: one row up to four, else two rows (the longer on top)."""
    rows = [n] if n <= 4 else [(n + 1) // 2, n // 2]
    ys = [0.5] if len(rows) == 1 else [0.74, 0.26]
    return [(0.5 + (i - (m - 1) / 2) * 0.2, y) for m, y in zip(rows, ys) for i in range(m)]


def count_questions():
    return [{"text": "How many %s?" % word, "picture": "%s%d" % (name, n), "answers": numbers(n)}
            for n in COUNTS for name, _, _, word in COUNT_THINGS]


def colour_questions():
    out = []
    for t, (thing, _, word) in enumerate(COLOUR_THINGS):
        for c, (name, _) in enumerate(COLOURS):
            wrong = [COLOURS[(c + 1 + t) % len(COLOURS)][0], COLOURS[(c + 4 + 2 * t) % len(COLOURS)][0]]
            out.append({"text": "What colour is the %s?" % word, "picture": name + thing, "answers": [name] + wrong})
    return out


def shape_questions():
    out = [{"text": "Which shape is it?", "picture": name, "answers": [name] + NEAR[name]} for name, *_ in SHAPES]
    out += [{"text": "How many sides?", "picture": name, "answers": numbers(sides)} for name, _, _, sides, _ in SHAPES if sides]
    out += [{"text": "How many corners?", "picture": name, "answers": numbers(corners)}
            for name, _, _, _, corners in SHAPES if corners is not None]
    out.append({"text": "How many points?", "picture": "Star", "answers": numbers(5)})
    out.append({"text": "How many straight sides?", "picture": "Semicircle", "answers": numbers(1)})
    return out


def bank():
    """Every question, the kinds interleaved (a text, a count, a colour, a shape, ...) so each level's run of
    picture questions mixes them."""
    text = [{"text": t, "answers": a} for t, a in TEXT]
    pictures = [count_questions(), colour_questions(), shape_questions()]
    mixed = []
    for i in range(max(len(p) for p in pictures)):
        mixed += [p[i] for p in pictures if i < len(p)]
    out = []
    for i in range(max(len(text), len(mixed))):
        if i < len(text):
            out.append(text[i])
        if i < len(mixed):
            out.append(mixed[i])
    return out


def pictures(obj, box, comp):
    """The pictures the bank names, as children of the quiz panel's Pictures holder (all inactive)."""
    pics = []
    for name, sprite, colour, _ in COUNT_THINGS:
        for n in COUNTS:
            pics.append(obj("%s%d" % (name, n), box(0.5, 0.5, 420, 200), active=False, children=[
                obj("Item", box(x, y, 74, 74), comp("UiImage", color=colour, sprite=sprite)) for x, y in count_spots(n)]))
    for thing, sprite, _ in COLOUR_THINGS:
        for name, colour in COLOURS:
            pics.append(obj(name + thing, box(0.5, 0.5, 170, 170), comp("UiImage", color=colour, sprite=sprite), active=False))
    for name, sprite, (w, h), _, _ in SHAPES:
        pics.append(obj(name, box(0.5, 0.5, w, h), comp("UiImage", color="#ffffffff", sprite=sprite), active=False))
    return pics
