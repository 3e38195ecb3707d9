#!/usr/bin/env python3
"""Writes the game scene, the level layouts and the templates into assets/ as JSON.

The scene files are plain data that the game loads; this script is only the way we author them, so that
repeated parts (gem pools, gate pairs, windows) stay consistent. Run it and commit what it writes."""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import questions  # noqa: E402  (beside this file)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
W, H = 720, 1560  # the reference screen the layout is drawn for (anchors make it fit any size)
COURSE_END = 160.0  # about 30 s of running at the character's speed
PATH_END = COURSE_END - 11.0
# The road and the ground run from behind the start to past the finish, whatever the course's length.
ROAD_MID = (COURSE_END + 2.0) / 2
ROAD_LEN = COURSE_END + 52.0
GROUND_LEN = COURSE_END + 82.0
# The praise hides itself; the marks of the last answer clear as the next question comes up.
HUD_RESETS = ["Canvas/HUD/QuestionPanel/GreenMark", "Canvas/HUD/QuestionPanel/RedMark"]

# ---- style (docs/art.md) ---------------------------------------------------------------------------

INK = "#1b1f3bff"          # outlines, dark text, panel base
SHADOW = "#0b0d1e90"       # drop shadow under light text
PANEL = "#1b1f3bd8"        # panels and dimmers behind text
GOOD, BAD, REWARD = "#2fd463ff", "#ff4757ff", "#ffc629ff"
GEM = "#3ee0ffff"
WHITE = "#ffffffff"
TYPE = {"display": 96, "title": 72, "heading": 56, "body": 40, "caption": 32}


def luminance(color):
    r, g, b = (int(color[i:i + 2], 16) / 255 for i in (1, 3, 5))
    lin = lambda c: c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def lettering(color=WHITE, outline=True, shadow=True, bold=False):
    """The label look: light text gets a dark outline and drop shadow so it reads on sky, road or panel."""
    s = {"color": color}
    if luminance(color) < 0.3:
        outline = shadow = False  # dark text sits on a light card: a dark rim would only blur it
    if outline:
        s["outline"] = INK
    if shadow:
        s["shadow"] = SHADOW
    if bold:
        s["bold"] = True
    return s


def sign_lettering(fit=2.1):
    """World text on gates and windows: bold white with a dark outline, shrunk to fit its sign."""
    return {"color": WHITE, "outline": INK, "bold": True, "fitWidth": fit}


def gate_amount(score):
    """The gate's big number (+20 / \u221215), on the panel's face."""
    label = ("+%d" % score) if score > 0 else ("\u2212%d" % -score)
    return [obj("Amount", comp("WorldText", text=label, size=1.3, **sign_lettering(2.0)), pos=(0, 1.5, -0.08))]


# ---- helpers ---------------------------------------------------------------------------------------


def obj(name, *components, children=None, active=True, pos=None, rot=None, scale=None, tag=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = list(pos)
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_, **settings):
    c = {"type": type_}
    c.update(settings)
    return c


def rect(amin, amax, omin=(0, 0), omax=(0, 0), pivot=(0.5, 0.5)):
    return comp("UiRect", anchorMin=list(amin), anchorMax=list(amax), offsetMin=list(omin), offsetMax=list(omax), pivot=list(pivot))


def box(cx, cy, w, h):
    """A UiRect of w x h pixels centred at (cx, cy) as fractions of the parent."""
    return rect((cx, cy), (cx, cy), (-w / 2, -h / 2), (w / 2, h / 2))


def full():
    return rect((0, 0), (1, 1))


def mesh(kind, material):
    return comp("MeshRenderer", mesh=kind, material=material)


def call(target, component=None, operation=None, arg=None, activate=None):
    c = {"target": target}
    if component:
        c["component"] = component
        c["operation"] = operation
    if arg is not None:
        c["arg"] = arg
    if activate is not None:
        c["activate"] = activate
    return c


def trigger(name, pos, size, calls, center=(0, 1, 0), active=True):
    return obj(name, comp("BoxCollider", size=list(size), center=list(center), isTrigger=True),
               comp("TriggerBinding", calls=calls), pos=pos, active=active)


def button(name, layout, label, calls, color=GOOD, active=True, extra=(), icon=None):
    ink = INK if luminance(color) > 0.5 else WHITE
    kids = [obj("Label", full(), comp("UiText", text=label, fontSize=TYPE["heading"], **lettering(ink, bold=True)))]
    if icon:
        kids.append(obj("Icon", rect((0.18, 0.18), (0.82, 0.82)), comp("UiImage", color=ink, sprite=icon)))
    return obj(name, layout, comp("UiImage", color=color, sprite="rounded"), comp("Button"), *extra, comp("ControlBinding", calls=calls),
               children=kids, active=active)


def text(name, layout, value, size=40, color="#ffffffff", kind="UiText", active=True, bold=None, comps=(), align=None):
    extra = {"align": align} if align else {}
    return obj(name, layout, comp(kind, text=value, fontSize=size, **extra, **lettering(color, bold=size >= 56 if bold is None else bold)),
               *comps, active=active)


def one_gem_look(o):
    """Every gem image in the UI is the same icon: the cyan gem with its white facets over it."""
    if isinstance(o, list):
        for x in o:
            one_gem_look(x)
        return
    if not isinstance(o, dict):
        return
    kids = o.get("children", [])
    gem = any(c.get("type") == "UiImage" and c.get("sprite") == "gem" for c in o.get("components", []) if isinstance(c, dict))
    if gem and not any(k.get("name") == "Facets" for k in kids if isinstance(k, dict)):
        o.setdefault("children", []).append(obj("Facets", full(), comp("UiImage", color="#ffffffa0", sprite="gem-facets")))
    for v in o.values():
        if isinstance(v, (list, dict)):
            one_gem_look(v)


def write(rel, data):
    one_gem_look(data)
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


# ---- materials -------------------------------------------------------------------------------------

MATERIALS = {
    "Ground": "#5f8f4eff", "Road": "#c9b98bff", "Skin": "#f1c27dff", "Hair": "#3b2a1aff", "Gold": "#ffd24aff",
    "GoodGate": "#2fd463ff", "BadGate": "#ff4757ff", "Frame": "#f5f5f5ff", "Glass": "#bfe9ff80",
    "GlassRight": "#7dffa0c0", "GlassWrong": "#ff8a8ac0", "Answer0": "#bfe9ff80", "Answer1": "#d9c8ff80",
    "Answer2": "#ffe3b380", "Pickup": "#ffd24aff", "BadPickup": "#7a4fd1ff", "Fade": "#ffffffff",
    "Gem": "#33e0c8ff", "Officer": "#2c3e70ff", "Paper": "#fffbefff", "Stamp": "#d0202aff", "Confetti": "#ff70c0ff",
    "Water": "#3b8fd9c0",
}
OUTFITS = ["#4f7cffff", "#4fd1c5ff", "#68d391ff", "#f6ad55ff", "#1a1a1aff", "#9f7aeaff", "#e53e3eff", "#2d3748ff", "#f6e05eff"]


def material(name, colour):
    settings = {"color": colour, "transparent": colour[-2:] != "ff"}
    if PATTERNS.get(name, "None") != "None":
        settings["pattern"] = PATTERNS[name]
    return obj(name, comp("Material", **settings))


def materials():
    kids = [material(n, c) for n, c in MATERIALS.items()]
    kids += [obj("Outfit%d" % i, comp("Material", color=c)) for i, c in enumerate(OUTFITS)]
    kids += [material(n, c) for n, c in HAZARD_MATERIALS.items()]
    return obj("Materials", children=kids)


# ---- the player ------------------------------------------------------------------------------------

WALK_STATES = ["Idle"] + ["Walk%d" % i for i in range(9)] + ["Happy", "Pushing", "Sleep", "Attack", "Dance", "Sad"]


def animator(states, triggers, initial="Idle", timed=None):
    settings = {"states": states, "initialState": initial, "transitions": [{"from": "*", "trigger": t, "to": t} for t in triggers]}
    if timed:
        settings["timedStates"] = timed  # poses that end by themselves (the bite returns to the run)
    return comp("Animator", **settings)


MATERIALS.update({"Backpack": "#e84a5fff", "Scarf": "#ffc629ff", "Stripe": "#ffffffff", "Hood": "#d9822bff", "Gown": "#14141cff",
                  "Belt": "#ffc629ff", "Cape": "#b3202aff", "Collar": "#ffffffff", "Tie": "#e84a5fff", "Coat": "#f4f4f4ff"})


def outfit_details(i):
    """What makes each outfit read from behind at phone size, in the dress's own unit box (its back is -Z)."""
    part = lambda name, shape, mat, pos, scale: obj(name, mesh(shape, "Materials/" + mat), pos=pos, scale=scale)
    details = [
        [part("Backpack", "RoundedBox", "Backpack", (0, 0.05, -0.7), (0.8, 0.85, 0.45))],
        [part("Scarf", "RoundedBox", "Scarf", (0, 0.5, 0), (1.05, 0.22, 1.1)), part("ScarfEnd", "Box", "Scarf", (0.25, 0.1, -0.56), (0.2, 0.7, 0.08))],
        [part("StripeL", "Box", "Stripe", (-0.22, 0, -0.51), (0.12, 1.0, 0.04)), part("StripeR", "Box", "Stripe", (0.22, 0, -0.51), (0.12, 1.0, 0.04))],
        [part("Hood", "Sphere", "Hood", (0, 0.45, -0.55), (0.75, 0.5, 0.5))],
        # A gold stole over the black gown's shoulders and down its back: from behind the gown is no black slab.
        [part("Gown", "RoundedBox", "Gown", (0, -0.35, -0.05), (1.2, 1.2, 1.15)),
         part("Stole", "RoundedBox", "Belt", (0, 0.45, -0.1), (1.06, 0.18, 1.12)),
         part("StoleL", "Box", "Belt", (-0.3, 0.0, -0.64), (0.16, 0.85, 0.05)),
         part("StoleR", "Box", "Belt", (0.3, 0.0, -0.64), (0.16, 0.85, 0.05))],
        [part("Belt", "Box", "Belt", (0, -0.3, 0), (1.04, 0.14, 1.06))],
        [part("Cape", "Box", "Cape", (0, -0.2, -0.58), (1.1, 1.5, 0.06))],
        [part("Collar", "Box", "Collar", (0, 0.46, 0), (0.6, 0.12, 1.04)), part("Tie", "Box", "Tie", (0, 0.1, 0.52), (0.16, 0.7, 0.04)),
         head_part("Tam", "Cylinder", "Cape", (0, 2.09, -0.02), (0.66, 0.05, 0.66)),
         head_part("TamButton", "Sphere", "Belt", (0, 2.15, -0.02), (0.1, 0.08, 0.1))],
        [part("Coat", "RoundedBox", "Coat", (0, -0.3, 0), (1.1, 1.1, 1.1)),
         # A famous shock of white hair.
         head_part("HairTop", "Sphere", "Coat", (0, 2.02, -0.1), (0.58, 0.36, 0.52)),
         head_part("HairL", "Sphere", "Coat", (-0.34, 1.86, -0.08), (0.3, 0.34, 0.4)),
         head_part("HairR", "Sphere", "Coat", (0.34, 1.86, -0.08), (0.3, 0.34, 0.4)),
         head_part("HairBack", "Sphere", "Coat", (0, 1.8, -0.3), (0.52, 0.4, 0.3))],
    ]
    return details[i]


DRESS_AT, DRESS_SIZE = (0, 1.06, 0), (0.6, 0.52, 0.42)


def head_part(name, shape, material, at, size):
    """A part worn on the head but kept with the outfit (so it comes and goes with it), placed in the
    character's own units and turned into the dress's."""
    pos = tuple((a - d) / s for a, d, s in zip(at, DRESS_AT, DRESS_SIZE))
    scale = tuple(v / s for v, s in zip(size, DRESS_SIZE))
    return obj(name, mesh(shape, "Materials/" + material), pos=pos, scale=scale)


MATERIALS.update({"EyeWhite": "#ffffffff", "Pupil": "#1b1f3bff", "Mouth": "#8a1f2bff", "Tongue": "#ff7a8aff", "Cheek": "#ff9a8aff",
                  "Tear": "#7fd3ffff", "Brow": "#3b2a1aff", "Shoe": "#2d3142ff", "Sole": "#ffffffff", "Shark": "#6f8fb0ff",
                  "SharkBelly": "#eef4faff", "SharkEye": "#10131fff", "Wake": "#ffffff90"})


def pose(state, rotation=(0, 0, 0), offset=(0, 0, 0), swing=(0, 0, 0), per_second=1.6, phase=0.0):
    return {"state": state, "rotation": list(rotation), "offset": list(offset), "swing": list(swing), "perSecond": per_second,
            "phase": phase}


def limbs():
    """Arms and legs hung from shoulder and hip pivots, posed by the character's state: a run with arms swinging
    against the legs, arms up to cheer and dance, forward to push, hanging when sad."""
    def leg(name, x, phase):
        side = -1 if x < 0 else 1
        return obj(name, comp("StatePose", poses=[
            pose("Walk", swing=(38, 0, 0), phase=phase),
            pose("Pushing", rotation=(-10, 0, 0), swing=(24, 0, 0), per_second=2.2, phase=phase),
            pose("Dance", rotation=(-8, 0, 6 * side), swing=(28, 0, 0), per_second=1.1, phase=phase),
            pose("Happy", rotation=(0, 0, 6 * side)),
            pose("Sleep", rotation=(-84, 0, 10 * side)),
            pose("", rotation=(0, 0, 2 * side))]), pos=(x, 0.66, 0), children=[
            obj("Mesh", mesh("Capsule", "Materials/Outfit7"), pos=(0, -0.24, 0), scale=(0.21, 0.24, 0.21)),
            obj("Shoe", mesh("RoundedBox", "Materials/Shoe"), pos=(0, -0.55, 0.06), scale=(0.25, 0.15, 0.38)),
            obj("Sole", mesh("Box", "Materials/Sole"), pos=(0, -0.62, 0.06), scale=(0.26, 0.04, 0.39))])

    def arm(name, x, phase):
        side = -1 if x < 0 else 1
        return obj(name, comp("StatePose", poses=[
            pose("Walk", rotation=(0, 0, 9 * side), swing=(52, 0, 0), phase=phase),
            pose("Happy", rotation=(0, 0, 150 * side), swing=(0, 0, 14), per_second=2.0),
            pose("Dance", rotation=(0, 0, 140 * side), swing=(0, 0, 26), per_second=1.1, phase=phase),
            pose("Pushing", rotation=(-82, 0, 6 * side), swing=(8, 0, 0), per_second=2.2, phase=phase),
            pose("Sad", rotation=(10, 0, 4 * side)),
            pose("Sleep", rotation=(-12, 0, 22 * side), swing=(0, 0, 2), per_second=0.4),
            pose("", rotation=(0, 0, 10 * side), swing=(0, 0, 3), per_second=0.5)]), pos=(x, 1.28, 0), children=[
            obj("Mesh", mesh("Capsule", "Materials/Skin"), pos=(0, -0.2, 0), scale=(0.15, 0.2, 0.15)),
            obj("Hand", mesh("Sphere", "Materials/Skin"), pos=(0, -0.43, 0), scale=(0.18, 0.18, 0.18))])

    return [leg("LegL", -0.13, 0.0), leg("LegR", 0.13, 0.5), arm("ArmL", -0.36, 0.5), arm("ArmR", 0.36, 0.0), shadow(1.1)]


def eyes(kind):
    """Two eyes on the face, by expression: open (with a shine), closed in a smile, wide."""
    parts = []
    for side, x in (("L", -0.12), ("R", 0.12)):
        if kind == "closed":
            parts += [obj("Lid%sa" % side, mesh("Capsule", "Materials/Pupil"), pos=(x - 0.03, 0.34, 0.275), rot=(0, 0, -40),
                          scale=(0.028, 0.045, 0.02)),
                      obj("Lid%sb" % side, mesh("Capsule", "Materials/Pupil"), pos=(x + 0.03, 0.34, 0.275), rot=(0, 0, 40),
                          scale=(0.028, 0.045, 0.02))]
            continue
        big = 1.25 if kind == "wide" else 1.0
        low = -0.02 if kind == "sad" else 0.0
        parts += [obj("Eye" + side, mesh("Sphere", "Materials/EyeWhite"), pos=(x, 0.33, 0.255), scale=(0.13 * big, 0.16 * big, 0.08)),
                  obj("Pupil" + side, mesh("Sphere", "Materials/Pupil"), pos=(x, 0.32 + low, 0.285), scale=(0.075 * big, 0.09 * big, 0.04)),
                  obj("Shine" + side, mesh("Sphere", "Materials/EyeWhite"), pos=(x + 0.02, 0.345 + low, 0.305), scale=(0.03, 0.03, 0.015))]
    return parts


def brows(tilt, y):
    return [obj("Brow" + side, mesh("Box", "Materials/Brow"), pos=(x, y, 0.27), rot=(-15, 0, a), scale=(0.12, 0.028, 0.03))
            for side, x, a in (("L", -0.12, -tilt), ("R", 0.12, tilt))]


def smile(frown=False, y=0.18):
    """A mouth line of three dots, curving up (a smile) or down (a frown)."""
    dy = -0.02 if frown else 0.02
    return [obj("Mouth%d" % i, mesh("Sphere", "Materials/Mouth"), pos=(x, y + (dy if i != 1 else 0), 0.262), scale=(0.06, 0.045, 0.03))
            for i, x in enumerate((-0.065, 0.0, 0.065))]


def face():
    """The expressions modelled on the head, each shown in the states it belongs to."""
    show = lambda name, states, parts: obj(name, comp("StateShow", states=states), children=parts)
    cheeks = [obj("Cheek" + side, mesh("Sphere", "Materials/Cheek"), pos=(x, 0.22, 0.235), scale=(0.1, 0.06, 0.05))
              for side, x in (("L", -0.2), ("R", 0.2))]
    return [
        show("Calm", ["Idle", "Walk", "Attack"], eyes("open") + brows(6, 0.46) + smile()),
        show("Happy", ["Happy", "Dance"], eyes("closed") + brows(10, 0.47) + cheeks + [
            obj("Open", mesh("Sphere", "Materials/Mouth"), pos=(0, 0.16, 0.245), scale=(0.2, 0.14, 0.08)),
            obj("Tongue", mesh("Sphere", "Materials/Tongue"), pos=(0, 0.125, 0.27), scale=(0.11, 0.05, 0.04))]),
        show("Sad", ["Sad", "Sleep"], eyes("sad") + brows(-22, 0.45) + smile(frown=True, y=0.16) + [
            obj("Tear", mesh("Sphere", "Materials/Tear"), pos=(-0.17, 0.25, 0.27), scale=(0.045, 0.07, 0.03))]),
        show("Surprised", ["Pushing"], eyes("wide") + brows(0, 0.5) + [
            obj("Oh", mesh("Sphere", "Materials/Mouth"), pos=(0, 0.16, 0.255), scale=(0.09, 0.12, 0.05))]),
    ]


def head():
    """A big round head on a pivot that nods with the run, droops when sad and bobs in the dance."""
    return obj("Head", comp("Glance", degrees=95, duration=0.9), comp("StatePose", poses=[
        pose("Walk", rotation=(4, 0, 0), swing=(0, 0, 3)),
        pose("Sad", rotation=(6, 0, 0)),  # a little down: the face stays in sight of the camera above
        pose("Dance", swing=(0, 0, 10), per_second=1.1),
        pose("Happy", rotation=(-10, 0, 0)),
        pose("Pushing", rotation=(12, 0, 0))]), pos=(0, 1.46, 0), children=[
        obj("Skull", mesh("Sphere", "Materials/Skin"), pos=(0, 0.3, 0), scale=(0.64, 0.6, 0.6)),
        obj("Hair", mesh("Sphere", "Materials/Hair"), pos=(0, 0.42, -0.05), scale=(0.68, 0.46, 0.62)),
        obj("Fringe", mesh("Sphere", "Materials/Hair"), pos=(0.07, 0.52, 0.17), rot=(20, 0, -12), scale=(0.52, 0.2, 0.34)),
        obj("EarL", mesh("Sphere", "Materials/Skin"), pos=(-0.31, 0.3, 0), scale=(0.1, 0.16, 0.1)),
        obj("EarR", mesh("Sphere", "Materials/Skin"), pos=(0.31, 0.3, 0), scale=(0.1, 0.16, 0.1)),
        *face()])


def shark_form():
    """The character in the water: a shark, fin up, tail sweeping as it swims; a splash as it dives in."""
    m = lambda n: "Materials/" + n
    tail = obj("Tail", comp("StatePose", poses=[pose("", swing=(0, 28, 0), per_second=2.2)]), pos=(0, 0.18, -0.95), children=[
        obj("Stem", mesh("Capsule", m("Shark")), pos=(0, 0, -0.25), rot=(90, 0, 0), scale=(0.3, 0.3, 0.24)),
        obj("Upper", mesh("Cone", m("Shark")), pos=(0, 0.2, -0.6), rot=(-55, 0, 0), scale=(0.08, 0.32, 0.3)),
        obj("Lower", mesh("Cone", m("Shark")), pos=(0, -0.12, -0.55), rot=(-125, 0, 0), scale=(0.08, 0.22, 0.24))])
    body = obj("Swim", comp("StatePose", poses=[pose("", swing=(0, 6, 4), per_second=2.2, phase=0.25)]), children=[
        obj("Body", mesh("Capsule", m("Shark")), pos=(0, 0.16, 0), rot=(90, 0, 0), scale=(0.9, 1.05, 0.75)),
        obj("Belly", mesh("Capsule", m("SharkBelly")), pos=(0, 0.02, 0.08), rot=(90, 0, 0), scale=(0.72, 0.9, 0.5)),
        obj("Fin", mesh("Cone", m("Shark")), pos=(0, 0.8, -0.1), rot=(-18, 0, 0), scale=(0.1, 0.38, 0.5)),
        obj("FinL", mesh("Cone", m("Shark")), pos=(-0.48, 0.0, 0.25), rot=(-30, 0, 70), scale=(0.06, 0.3, 0.3)),
        obj("FinR", mesh("Cone", m("Shark")), pos=(0.48, 0.0, 0.25), rot=(-30, 0, -70), scale=(0.06, 0.3, 0.3)),
        obj("EyeL", mesh("Sphere", m("SharkEye")), pos=(-0.3, 0.3, 0.75), scale=(0.1, 0.12, 0.1)),
        obj("EyeR", mesh("Sphere", m("SharkEye")), pos=(0.3, 0.3, 0.75), scale=(0.1, 0.12, 0.1)),
        obj("Jaw", mesh("Sphere", m("Mouth")), pos=(0, 0.02, 0.92), scale=(0.5, 0.14, 0.3)),
        *[obj("Tooth%d" % i, mesh("Cone", m("SharkBelly")), pos=(x, 0.08, 1.0 - abs(x) * 0.4), rot=(180, 0, 0), scale=(0.05, 0.06, 0.05))
          for i, x in enumerate((-0.16, -0.05, 0.05, 0.16))],
        tail])
    wake = obj("Wake", mesh("Cylinder", m("Wake")), pos=(0, 0.0, -0.2), scale=(1.7, 0.005, 2.8))
    return obj("SharkForm", comp("ParticleBurst", color="#e8f7ffff", count=40, speed=4.0, lifetime=0.7, size=0.3, gravity=9.0,
                                 offset=[0, 0.3, 0]), active=False, children=[wake, body])


def outfit_puff():
    """A new outfit comes in a puff: a soft white cloud round the character and gold sparks above it."""
    return [comp("ParticleBurst", color="#ffffff90", count=24, speed=3.5, lifetime=0.5, size=0.3, gravity=-1.0, offset=[0, -1.3, 0]),
            comp("ParticleBurst", color=REWARD, count=28, speed=5.0, lifetime=0.8, size=0.22, gravity=7.0)]


def model_effects():
    """The drawn flourishes of the character's model (a hop on a new stage, a squash on a gate, a look back
    over the shoulder on a good gate: the body turns part of the way, the head the rest)."""
    return [comp("Flourish"), comp("Glance", degrees=60, duration=0.9)]


def player():
    outfits = [obj("Dress%d" % i, mesh("RoundedBox", "Materials/Outfit%d" % i), pos=DRESS_AT, scale=DRESS_SIZE,
                   active=(i == 0), children=outfit_details(i)) for i in range(9)]
    model = obj("Model", *model_effects(), children=[
        # Mesh sizes: capsules are 1 across and 2 tall, spheres 1 across, boxes 1 on a side. Chunky: a big head,
        # a short body, short legs and big shoes.
        obj("Human", children=[
            obj("Hips", mesh("RoundedBox", "Materials/Outfit7"), pos=(0, 0.74, 0), scale=(0.52, 0.3, 0.38)),
            *limbs(),
            head()]),
        obj("Outfits", children=outfits),
        obj("Cap", mesh("Box", "Materials/Outfit4"), pos=(0, 2.06, 0), scale=(0.7, 0.06, 0.7), active=False, children=[
            obj("Crown", mesh("Cylinder", "Materials/Outfit4"), pos=(0, -1.5, 0), scale=(0.66, 1.8, 0.66)),
            obj("Tassel", mesh("Box", "Materials/Gold"), pos=(0.42, -2.5, 0.2), scale=(0.04, 5.0, 0.04))]),
        shark_form(),
        # Thrown up as the character climbs out of the water (the shark volume at the end shows it).
        obj("Splash", comp("ParticleBurst", color="#e8f7ffff", count=36, speed=4.0, lifetime=0.7, size=0.28, gravity=9.0, offset=[0, 0.3, 0]),
            comp("ActivationBinding", delay=0.5, calls=[call("PlayerRoot/Player/Model/Splash", activate=False)]), active=False),
    ])
    return obj("PlayerRoot",
               comp("PathFollower", trackLoom="Course/Path", endOfPathInstruction="Stop"),
               children=[
                   obj("Player",
                       comp("PlayerController", anim="PlayerRoot/Player", speed=6.0, AttackRange=1.8,
                            dress=["PlayerRoot/Player/Model/Outfits/Dress%d" % i for i in range(9)],
                            cap="PlayerRoot/Player/Model/Cap", stageChangeEffect="PlayerRoot/Player/StageEffect",
                            stages="Student", playerMovement="PlayerRoot/Player",
                            DeadSwimmerInstantiatePos="PlayerRoot/Player/SwimmerAnchor",
                            DeadSwimmerMale="templates/dead_swimmer_male.json", DeadSwimmerFemale="templates/dead_swimmer_female.json"),
                       comp("PlayerMovement", mainPlayer="PlayerRoot/Player/Model", viewTarget="PlayerRoot/Player/ViewTarget",
                            viewMainTarget="PlayerRoot/ViewMainTarget", sidespeed=12.0, forwardSpeed=0.0, minX=-3.0, maxX=3.0),
                       comp("RigidBody", mass=1.0, useGravity=False, isKinematic=True),
                       comp("CapsuleCollider", radius=0.3, height=1.8, center=[0, 0.9, 0]),
                       animator(WALK_STATES, WALK_STATES[1:], timed=[{"state": "Attack", "seconds": 0.7, "to": ""}]),
                       tag="Player",
                       children=[
                           model,
                           obj("ViewTarget", pos=(0, 0, 4)),
                           obj("CameraTarget", comp("SceneTweenSet", tweens=[
                               {"id": "ZoomOut", "kind": "localMove", "to": [0, 9.5, -13], "duration": 1.2, "autoPlay": False}]),
                               pos=(0, 6.5, -8.5)),
                           obj("StageEffect", mesh("Sphere", "Materials/Gold"), stage_effect_hide(), *outfit_puff(), pos=(0, 2.3, 0),
                               scale=(0.3, 0.3, 0.3), active=False),
                           obj("SwimmerAnchor", pos=(0, 0.9, 0.7)),
                       ]),
                   obj("ViewMainTarget"),
               ])


# ---- the UI ----------------------------------------------------------------------------------------


def ui():
    gem_pool = [obj("Gem%d" % i, box(0.5, 0.5, 64, 64), comp("UiImage", color=GEM, sprite="gem"), comp("GemsMove"),
                    active=False) for i in range(10)]
    flight_gems = [obj("Gem%d" % i, box(0.5 + 0.28 * ((i % 5) - 2) / 2, 0.55 + 0.1 * (i // 5 - 1.5), 52, 52),
                       comp("UiImage", color=GEM, sprite="gem"), active=False) for i in range(20)]
    # Shown at start by the welcome-back panel (at once when there is no reward).
    menu = obj("Menu", full(), comp("SafeArea"), active=False, children=[
        text("Title", box(0.5, 0.84, 680, 130), "Career Run", TYPE["display"], REWARD),
        text("Hint", box(0.5, 0.16, 640, 70), "Tap to play, drag to steer", TYPE["body"]),
        obj("TapToPlay", rect((0, 0.12), (1, 0.7)), comp("UiImage", color="#00000000"), comp("Button"),
            comp("ControlBinding", calls=[call("Canvas/Menu", activate=False), call("Canvas/HUD", activate=True),
                                          call("GameManager", "GameManager", "TaptoPlay")])),
        button("SettingsButton", box(0.88, 0.94, 110, 110), "", [call("Canvas", "UiManager", "SettingHideShow")], "#ffffffc0", icon="cog"),
        button("ShopButton", box(0.16, 0.94, 200, 110), "Shop", [call("Canvas/Menu", activate=False), call("Canvas/Shop", activate=True)],
               "#ffffffc0"),
        settings_dialog(),
    ])
    complete, failed, certificate = complete_screen(), failed_screen(), certificate_button()
    return obj("Canvas", full(),
               comp("UiManager",
                    menu={"panel": "Canvas/Menu", "panelOfflineReward": "Canvas/WelcomeBack", "music": "Canvas/Menu/Settings/Music", "sound": "Canvas/Menu/Settings/Sound",
                          "vibration": "Canvas/Menu/Settings/Vibration"},
                    gamePlay={"panel": "Canvas/HUD", "gemsParent": "Canvas/HUD/GemsPool", "gemsTargetPosition": "Canvas/HUD/GemsIcon",
                              "textCurrentLevel": "Canvas/HUD/LevelText", "textGems": "Canvas/HUD/GemsText",
                              "sldrLevel": "Canvas/HUD/Progress", "HealthBarCounter": "Canvas/HUD/Meter/ScoreValue",
                              "imgStagesRed": "Canvas/HUD/Meter/Red", "imgStagesGreen": "Canvas/HUD/Meter/Green"},
                    levelComplete={"panel": "Canvas/LevelComplete", "bottomNextLevel": "Canvas/LevelComplete/Buttons/Next",
                                   "bottomOpenChest": "Canvas/LevelComplete/Buttons/OpenChest",
                                   "gemsCollectionControll": "Canvas/LevelComplete/RewardFlight",
                                   "textPercentageChest": "Canvas/LevelComplete/Chest/Percent",
                                   "textGems": "Canvas/LevelComplete/Reward", "ImageChest": "Canvas/LevelComplete/Chest/Fill"},
                    levelFailed={"panel": "Canvas/LevelFailed", "textPercentageChest": "Canvas/LevelFailed/Percent",
                                 "sliderChest": "Canvas/LevelFailed/Chest"}),
               children=[menu, chest_screen(), hud(gem_pool), complete, failed, certificate, *economy_screens()])


# What of the HUD belongs to the run alone: the chest screen, which shows the HUD's level and gems, hides these.
RUN_ONLY_HUD = ("Progress", "Meter", "StageLabel", "WinLabel", "QuestionPanel", "Praise", "StageName", "Pops", "EmojiHappy", "EmojiAngry")
STAGE_TICKS = [25, 45, 65, 85]  # CareerProgress's default stageScores: where the meter's stage marks stand
WIN_SCORE = 91


def score_meter():
    """The HUD's hero: the run's score as a wide meter under the level label, with its stage marks, the win
    line, the counting number, the stage's name and the amounts that fly into it."""
    m = "Canvas/HUD/Meter"
    ticks = [obj("Tick%d" % t, box(t / 100, 0.5, 4, 40), comp("UiImage", color="#ffffff70")) for t in STAGE_TICKS]
    pops = [obj("Pop%d" % i, box(0.5, 0.5, 240, 96), comp("UiText", text="", fontSize=TYPE["title"], **lettering(GOOD, bold=True)),
                active=False) for i in range(6)]
    return [
        obj("Meter", box(0.5, 0.882, 600, 52), comp("UiImage", color="#1b1f3be6", sprite="rounded"),
            comp("SceneTweenSet", tweens=[{"id": "pulse", "kind": "scale", "to": [1.06, 1.25, 1], "duration": 0.12, "loops": 2,
                                           "loopType": "yoyo", "autoPlay": False}]),
            comp("ScoreMeter", target=m + "/Red", animated=m + "/Green", count=m + "/Score", stageName="Canvas/HUD/StageLabel",
                 pulse=m, pops="Canvas/HUD/Pops", avoid="Canvas/HUD/QuestionPanel"),
            children=[
                # The new score shows at once as a pale preview; the green bar grows or shrinks to it over it.
                obj("Red", rect((0.0, 0.1), (1.0, 0.9), (6, 0), (-6, 0)), comp("FillImage", color="#ffffff90", method="Horizontal", fill=0.1)),
                obj("Green", rect((0.0, 0.1), (1.0, 0.9), (6, 0), (-6, 0)), comp("FillImage", color=GOOD, method="Horizontal", fill=0.1)),
                *ticks,
                obj("WinLine", box(WIN_SCORE / 100, 0.5, 8, 52), comp("UiImage", color=REWARD, sprite="rounded")),
                # The score as the stage bar writes it (at once), and as the player sees it: counting with the bar.
                text("ScoreValue", box(0.5, 0.5, 200, 52), "10 %", TYPE["body"], bold=True, active=False),
                text("Score", box(0.5, 0.5, 200, 52), "10 %", TYPE["body"], bold=True),
            ]),
        text("StageLabel", centred(-150, 0.846, 300, 44), "Student", TYPE["caption"], align="Left"),
        text("WinLabel", centred(170, 0.846, 260, 44), "%d %% to win" % WIN_SCORE, TYPE["caption"], REWARD, align="Right"),
        obj("Pops", full(), children=pops),
    ]


def question_panel():
    """The quiz's panel: the big question mark, then the question, then the answer's result in its place."""
    def result(name, colour, icon, words):
        return obj(name, rect((0.05, 0.1), (0.95, 0.9)), active=False, children=[
            obj("Icon", box(0.14, 0.5, 96, 96), comp("UiImage", color=colour, sprite=icon)),
            text("Label", rect((0.26, 0), (1, 1)), words, TYPE["heading"], colour, align="Left")])
    # Opaque: the gates behind it would show through as smudges round the question.
    return obj("QuestionPanel", box(0.5, 0.752, 660, 190), comp("UiImage", color="#1b1f3bff", sprite="rounded"), active=False, children=[
        text("Question", rect((0.05, 0.1), (0.95, 0.9)), "", 40),
        obj("LargeMark", box(0.5, 0.5, 120, 160), comp("UiText", text="?", fontSize=140, color="#ffd24aff"), active=False),
        result("RedMark", BAD, "cross", "Wrong  \u22125"),
        result("GreenMark", GOOD, "tick", "Right!  +5"),
        obj("Pictures", full(), children=question_pictures()),
    ])


def hud(gem_pool):
    """The run's HUD: level, gems, course progress, the score meter; the quiz panel, praise, faces and the
    stage's name belong to it, so they go when the run's HUD goes."""
    emoji = lambda name, colors: obj(name, full(), children=[face_icon("Emoji%d" % i, c, name) for i, c in enumerate(colors)])
    return obj("HUD", full(), comp("SafeArea"), active=False, children=[
        text("LevelText", box(0.5, 0.962, 400, 64), "Level : 1", 44, kind="RichText"),
        obj("GemsIcon", box(0.8, 0.962, 56, 56), comp("UiImage", color=GEM, sprite="gem"), children=[
            obj("Facets", full(), comp("UiImage", color="#ffffffa0", sprite="gem-facets"))]),
        text("GemsText", box(0.91, 0.962, 120, 56), "0", 40, kind="RichText"),
        obj("Progress", box(0.5, 0.93, 480, 16), comp("UiImage", color="#1b1f3b80", sprite="rounded"),
            comp("Slider", minValue=0.0, maxValue=1.0, value=0.0, interactable=False, fillRect="Canvas/HUD/Progress/Fill"),
            children=[obj("Fill", rect((0, 0), (0, 1)), comp("UiImage", color=REWARD, sprite="rounded"))]),
        *score_meter(),
        question_panel(),
        # Praise and the new stage's name show below the character, on the road just run, where no sign is left.
        text("Praise", box(0.5, 0.12, 600, 90), "", TYPE["title"], REWARD, active=False, comps=pop_and_fade("Canvas/HUD/Praise", show=1.2)),
        text("StageName", box(0.5, 0.205, 660, 100), "", TYPE["title"], REWARD, active=False, comps=pop_and_fade("Canvas/HUD/StageName")),
        emoji("EmojiHappy", ["#ffd24aff", "#4cd964ff"]), emoji("EmojiAngry", ["#ff3b30ff", "#ff9500ff"]),
        obj("GemsPool", full(), children=gem_pool),
    ])


SETTINGS_DROP = 1180  # layout pixels the settings dialog drops from above the screen to its place


def settings_dialog():
    """The settings as a dialog: an opaque card that drops in from above the screen, a title, a close control
    and a row per setting with its icon, its name, On or Off in words and the check box."""
    base = "Canvas/Menu/Settings"

    def row(name, y, setter, icon):
        path = "%s/%s" % (base, name)
        kids = [obj("Icon", box(0.1, 0.5, 56, 56), comp("UiImage", color=WHITE, sprite=icon))] if icon else []
        kids += [text("Label", rect((0.2, 0), (0.62, 1)), name, TYPE["body"], bold=True, align="Left"),
                 text("State", box(0.7, 0.5, 100, 56), "On", TYPE["caption"], bold=True, comps=[comp("OnOffLabel", toggle=path)]),
                 *toggle_box()]
        return obj(name, box(0.5, y, 460, 96), comp("UiImage", color="#ffffff26", sprite="rounded"),
                   comp("Toggle", isOn=True, graphic=path + "/Check"),
                   comp("ControlBinding", calls=[call("GameManager", "GameManager", setter, "$value")]), children=kids)

    close = [call("Canvas", "UiManager", "SettingHideShow")]
    return obj("Settings", rect((0.5, 1.0), (0.5, 1.0), (-270, 60), (270, 680)), comp("UiImage", color="#2a3162ff", sprite="rounded"),
               comp("SceneTweenSet", tweens=[
                   {"id": "settingDown", "kind": "localMove", "to": [0, -SETTINGS_DROP, 0], "relative": True, "duration": 0.35, "autoPlay": False},
                   {"id": "settingUp", "kind": "localMove", "to": [0, SETTINGS_DROP, 0], "relative": True, "duration": 0.35, "autoPlay": False}]),
               children=[text("Title", box(0.45, 0.87, 360, 90), "Settings", TYPE["heading"], REWARD),
                         button("Close", box(0.88, 0.87, 84, 84), "", close, INK, icon="cross"),
                         row("Music", 0.64, "set_music", "music"),
                         row("Sound", 0.43, "set_sound", "sound"),
                         row("Vibration", 0.22, "set_vibration", None)])


def toggle_box():
    """A settings toggle's box: always drawn, with the check inside it while the setting is on."""
    return [obj("Box", box(0.85, 0.5, 64, 64), comp("UiImage", color="#ffffff40", sprite="rounded")),
            obj("Check", box(0.85, 0.5, 44, 44), comp("UiImage", color=GOOD, sprite="rounded"))]


# ---- end screens ---------------------------------------------------------------------------------------


def card_panel(name="Card", layout=None):
    """The rounded ink card an end screen's content sits on."""
    return obj(name, layout or box(0.5, 0.53, 660, 1040), comp("UiImage", color="#2a3162ff", sprite="rounded"))


def chest_icon(name, layout):
    """A closed chest: the wooden shape and its gold bands and lock, two icon layers."""
    return obj(name, layout, comp("UiImage", color="#b5651dff", sprite="chest"), children=[
        obj("Bands", full(), comp("UiImage", color=REWARD, sprite="chest-bands"))])


# The quiz's emoji, drawn as layered icons over a rimmed face with a shine: (layer sprite, colour) in drawing order.
EMOJI = {
    "laugh": ("#ffd43bff", "#e09a12ff", [("face-laugh-eyes", INK), ("face-grin", "#7a1f2bff"), ("face-teeth", WHITE),
                                       ("face-tongue", "#ff6b81ff"), ("face-cheeks", "#ff8fa3b0")]),
    "stars": ("#ffd43bff", "#e09a12ff", [("face-star-eyes", "#ff8c1aff"), ("face-smile", INK), ("face-cheeks", "#ff8fa3b0")]),
    "angry": ("#ff6b5bff", "#c0392bff", [("face-angry-brows", INK), ("face-angry-eyes", INK), ("face-gritted", INK),
                                       ("face-gritted-teeth", WHITE), ("face-gritted-lines", INK)]),
    "tearful": ("#ffc93cff", "#d68910ff", [("face-sad-eyes", INK), ("face-eye-shine", WHITE), ("face-sad-mouth", INK),
                                         ("face-tear", "#5ec8ffff")]),
}


def face_icon(name, colour, kind):
    """An emoji: a round face with a darker rim and a shine, and its features in their own colours. `colour`
    picks the face (the happy pop-up shows a laugh or starry eyes, the angry one anger or tears)."""
    look = {"#ffd24aff": "laugh", "#4cd964ff": "stars", "#ff3b30ff": "angry", "#ff9500ff": "tearful"}.get(colour)
    look = look or ("angry" if "Angry" in kind else "laugh")
    base, rim, features = EMOJI[look]
    layers = [obj("Face", full(), comp("UiImage", color=base, sprite="face")),
              obj("Shine", full(), comp("UiImage", color="#ffffff70", sprite="face-shine"))]
    layers += [obj("Layer%d" % i, full(), comp("UiImage", color=c, sprite=sprite)) for i, (sprite, c) in enumerate(features)]
    # Placed by the answer window's middle, where the character runs through: the face stands above that
    # point (its pivot under its bottom edge), over the character's head rather than on its chest.
    return obj(name, rect((0.5, 0.5), (0.5, 0.5), (-75, -75), (75, 75), pivot=(0.5, -0.75)),
               comp("UiImage", color=rim, sprite="face-rim"), active=False, children=layers)


def chest_meter(panel, y, slider=False):
    """The chest meter: a chest icon, a "Chest" label and the bar with its percentage."""
    comps = [comp("UiImage", color="#ffffff30", sprite="rounded")]
    fill = obj("Fill", full(), comp("FillImage", color=REWARD, method="Horizontal", fill=0.0))
    if slider:
        comps.append(comp("Slider", minValue=0.0, maxValue=100.0, value=0.0, interactable=False, fillRect="Canvas/%s/Chest/Fill" % panel))
        fill = obj("Fill", rect((0, 0), (0, 1)), comp("UiImage", color=REWARD))
    return [
        chest_icon("ChestIcon", centred(-216, y, 92, 92)),
        text("ChestLabel", centred(14, y + 0.035, 320, 56), "Chest", TYPE["body"], bold=True),
        obj("Chest", centred(14, y - 0.012, 320, 40), *comps, children=[fill]),
    ]


def end_screen_clears():
    """An end screen clears what the run left up: praise, faces and the question panel."""
    return comp("ActivationBinding", calls=[call(p, activate=False) for p in
                                            ("Canvas/HUD",)])


def complete_screen():
    c = "Canvas/LevelComplete"
    # The card stands high and the camera looks up as it comes, so the character dancing at the finish shows
    # below it, facing the player, under a lighter dimmer.
    return obj("LevelComplete", full(), comp("UiImage", color="#0b0d1e80"), end_screen_clears(),
               comp("ActivationBinding", calls=[call("Main Camera", "SceneTweenSet", "Restart", "EndView")]), active=False, children=[
        card_panel(layout=box(0.5, 0.62, 660, 820)),
        text("Title", box(0.5, 0.835, 640, 110), "Level complete!", TYPE["title"], REWARD),
        run_stars(c + "/Stars"),
        text("ScoreLine", box(0.5, 0.72, 600, 70), "", TYPE["heading"], comps=[comp("RunScoreLabel")]),
        obj("GemsIcon", centred(-72, 0.655, 84, 84), comp("UiImage", color=GEM, sprite="gem"), children=[obj("Target")]),
        # The reward the screen writes, and what the player sees of it: the same number counting up.
        text("Reward", centred(58, 0.655, 200, 80), "100", TYPE["heading"], kind="RichText", active=False),
        text("RewardCount", centred(58, 0.655, 200, 80), "", TYPE["heading"], comps=[comp("CountUp", source=c + "/Reward")]),
        *chest_meter("LevelComplete", 0.55)[:2],
        obj("Chest", centred(14, 0.538, 320, 40), comp("UiImage", color="#ffffff30", sprite="rounded"), children=[
            obj("Fill", full(), comp("FillImage", color=REWARD, method="Horizontal", fill=0.0)),
            text("Percent", box(1.2, 0.5, 130, 60), "0%", TYPE["body"], kind="RichText")]),
        obj("Buttons", box(0.5, 0.425, 600, 160), comp("SceneTweenSet", tweens=[
            {"id": "bottomBar", "kind": "scale", "to": [1.08, 1.08, 1], "duration": 0.25, "loops": 2, "loopType": "yoyo", "autoPlay": False}]),
            children=[
                button("Next", box(0.5, 0.5, 420, 130), "Next", [call(c + "/Buttons/Next", "NextLevelButton", "Press")],
                       active=False, extra=(comp("NextLevelButton", rewardFlight=c + "/RewardFlight"),)),
                button("OpenChest", box(0.5, 0.5, 420, 130), "Open chest", [call(c + "/Buttons/OpenChest", "NextLevelButton", "Press")],
                       REWARD, active=False, extra=(comp("NextLevelButton", rewardFlight=c + "/RewardFlight", nextScreen="Canvas/Chests"),)),
            ]),
        obj("RewardStart", box(0.5, 0.5, 10, 10)),
        obj("RewardFlight", full(), comp("GemsCollectionControll", totalCash=100.0, StartingPosition=c + "/RewardStart",
                                         TargetPosition=c + "/GemsIcon/Target"),
            comp("SoundSource", clip="Pick.ogg", playOnCreation=False), active=False, children=[
                obj("Gem%d" % i, box(0.5 + 0.28 * ((i % 5) - 2) / 2, 0.62 + 0.08 * (i // 5 - 1.5), 52, 52),
                    comp("UiImage", color=GEM, sprite="gem"), active=False) for i in range(20)]),
    ])


def run_stars(path):
    """The run's stars on the level-complete card: lit for the score reached, popping in one after another."""
    def star(i):
        return obj("Star%d" % i, centred((i - 1) * 100, 0.5, 84 if i != 1 else 96, 84 if i != 1 else 96),
                   comp("UiImage", color="#ffffff2e", sprite="star"),
                   comp("SceneTweenSet", tweens=[{"id": "pop", "kind": "scale", "to": [1.35, 1.35, 1], "duration": 0.16, "delay": 0.35 + 0.2 * i,
                                                  "loops": 2, "loopType": "yoyo", "autoPlay": False}]))
    return obj("Stars", box(0.5, 0.775, 320, 100), comp("RunStars", stars=["%s/Star%d" % (path, i) for i in range(3)]),
               comp("ActivationBinding", calls=[call("%s/Star%d" % (path, i), "SceneTweenSet", "RestartAll") for i in range(3)]),
               children=[star(i) for i in range(3)])


def failed_screen():
    # The card stands in the upper half under a lighter dimmer: the character, turned to the camera, takes it
    # sadly below it, in sight.
    return obj("LevelFailed", full(), comp("UiImage", color="#0b0d1e80"), end_screen_clears(), active=False, children=[
        card_panel(layout=box(0.5, 0.7, 660, 640)),
        text("Title", box(0.5, 0.86, 640, 110), "Level failed", TYPE["title"], "#ff6b6bff"),
        text("ScoreLine", box(0.5, 0.8, 600, 70), "", TYPE["heading"], comps=[comp("RunScoreLabel")]),
        *chest_meter("LevelFailed", 0.7, slider=True),
        text("Percent", centred(245, 0.688, 130, 60), "0%", TYPE["body"], kind="RichText"),
        button("Replay", box(0.5, 0.575, 420, 130), "Replay", [call("GameManager", "GameManager", "Replay")]),
        obj("SadPose", comp("ActivationBinding", calls=[call("PlayerRoot/Player", "Animator", "SetTrigger", "Sad")])),
    ])


def certificate_button():
    # Drawn after the end screens so their dimmer never covers it; a secondary look beside the screen's primary.
    return obj("Continue", box(0.5, 0.12, 420, 120), comp("UiImage", color=INK, sprite="rounded"), comp("Button"),
               comp("ControlBinding", calls=[call("Canvas/Continue", activate=False)]), active=False,
               children=[obj("Label", full(), comp("UiText", text="Continue", fontSize=TYPE["heading"], **lettering(bold=True)))])


# ---- the economy's screens: shop, welcome-back reward, prize chests -------------------------------------


def question_pictures():
    """The pictures picture questions show, by name (the question bank names them): counts, colours, shapes."""
    return questions.pictures(obj, box, comp)


def write_question_bank():
    """The bank quiz gates are dealt from, with the pictures of question_pictures (tools/scenegen/questions.py)."""
    write("templates/question_bank.json", {
        "name": "QuestionBank",
        "comment": "The questions quiz gates are dealt, the right answer first, in the order levels deal them; written by "
                   "tools/scenegen/questions.py. A picture question names a child of Canvas/HUD/QuestionPanel/Pictures.",
        "components": [comp("QuestionBank", pictures="Canvas/HUD/QuestionPanel/Pictures", questions=questions.bank())]})


def centred(dx, cy, w, h):
    """A UiRect of w x h layout pixels, dx pixels right of the centre line, at height cy: stays together on wide screens."""
    return rect((0.5, cy), (0.5, cy), (dx - w / 2, -h / 2), (dx + w / 2, h / 2))


def gem_icon(name, layout):
    return obj(name, layout, comp("UiImage", color=GEM, sprite="gem"))


def shop():
    base = "Canvas/Shop"

    def card(name, y, title, op, icon):
        path = "%s/%s" % (base, name)
        return obj(name, box(0.5, y, 600, 200), comp("UiImage", color=REWARD, sprite="rounded"), comp("Button"),
                   comp("ControlBinding", calls=[call(base, "ShopMenu", op)]), children=[
                       obj("Icon", box(0.12, 0.5, 96, 96), comp("UiImage", color=INK, sprite=icon)),
                       text("Title", box(0.46, 0.68, 300, 64), title, TYPE["body"], INK, bold=True, align="Left"),
                       text("Level", box(0.46, 0.32, 300, 56), "LVL: 0", TYPE["caption"], INK, kind="RichText", align="Left"),
                       gem_icon("PriceIcon", box(0.72, 0.5, 56, 56)),
                       text("Price", box(0.87, 0.5, 130, 64), "100", TYPE["body"], INK, kind="RichText", bold=True),
                       text("Bought", box(0.5, 1.2, 240, 60), "+1", TYPE["heading"], GOOD, active=False),
                   ]), (path + "/Level", path + "/Price", path, path + "/Bought")

    power, (p_level, p_price, p_img, p_fx) = card("Power", 0.58, "Power", "UpgradePower", "bolt")
    offline, (o_level, o_price, o_img, o_fx) = card("Offline", 0.36, "Offline reward", "UpgradeOfflineReward", "clock")
    return obj("Shop", full(), comp("UiImage", color="#0b0d1ef0"),
               comp("ShopMenu", txtPowerPrice=p_price, txtPowerNmber=p_level, txtOfflinePrice=o_price, txtOfflineNumber=o_level,
                    txtGems=base + "/Gems", imgPower=p_img, imgOffline=o_img, disableColor="#7a7a7aff",
                    powerEffect=p_fx, offlineEffect=o_fx),
               active=False, children=[
                   card_panel(layout=box(0.5, 0.5, 680, 1240)),
                   text("Title", box(0.5, 0.84, 640, 110), "Shop", TYPE["title"], REWARD),
                   gem_icon("GemsIcon", centred(-72, 0.76, 64, 64)),
                   # The balance, read from the profile as the shop opens and kept up with each purchase.
                   text("Balance", centred(43, 0.76, 200, 70), "", TYPE["heading"], kind="RichText", comps=[comp("GemBalance")]),
                   # What a purchase writes (the total left); the balance above is what the player reads.
                   text("Gems", centred(43, 0.76, 200, 70), "", TYPE["heading"], kind="RichText", active=False),
                   power, offline,
                   button("Close", box(0.5, 0.17, 360, 120), "Back", [call(base, activate=False), call("Canvas/Menu", activate=True)]),
               ])


def welcome_back():
    base = "Canvas/WelcomeBack"
    flight_gems = [obj("Gem%d" % i, centred(108 * ((i % 5) - 2), 0.42 + 0.06 * (i // 5), 52, 52),
                       comp("UiImage", color=GEM, sprite="gem"), active=False) for i in range(10)]
    return obj("WelcomeBack", full(), comp("UiImage", color="#0b0d1ef0"),
               # The menu opens once the last gem of the flight (1.82 s with ten images) has landed.
               comp("OfflineReward", panel=base, panelMenu="Canvas/Menu", textGems=base + "/Amount",
                    gemsCollectionControll=base + "/RewardFlight", delay=2.0),
               active=False, children=[
                   card_panel(layout=box(0.5, 0.5, 660, 1100)),
                   text("Title", box(0.5, 0.8, 640, 110), "Welcome back!", TYPE["title"], REWARD),
                   text("Hint", box(0.5, 0.71, 640, 70), "While you were away you earned", TYPE["body"]),
                   obj("GemsIcon", centred(-86, 0.6, 90, 90), comp("UiImage", color=GEM, sprite="gem"), children=[obj("Target")]),
                   text("Amount", centred(72, 0.6, 260, 100), "0", TYPE["title"], kind="RichText"),
                   # Inert after one press: the control hides itself.
                   button("Collect", box(0.5, 0.2, 420, 130), "Collect",
                          [call(base, "OfflineReward", "CollectOfflineReward"), call(base + "/Collect", activate=False)]),
                   obj("RewardStart", box(0.5, 0.32, 10, 10)),
                   obj("RewardFlight", full(), comp("GemsCollectionControll", totalCash=0.0, StartingPosition=base + "/RewardStart",
                                                    TargetPosition=base + "/GemsIcon/Target"),
                       comp("SoundSource", clip="Pick.ogg", playOnCreation=False), active=False, children=flight_gems),
               ])


def chest_screen():
    """Three chests to open after every third win; drawn under the HUD, whose counter the prize gems fly to."""
    base = "Canvas/Chests"

    def chest(i):
        return obj("Chest%d" % i, centred((i - 1) * 200, 0.5, 190, 230), comp("UiImage", color="#ffffff14", sprite="rounded"), comp("Button"),
                   comp("ControlBinding", calls=[call(base, "BestPrizes", "GetReward", "%s/Chest%d" % (base, i))]), children=[
                       obj("Glow", box(0.5, 0.5, 170, 170), comp("UiImage", color="#ffc62966", sprite="disc")),
                       chest_icon("Closed", box(0.5, 0.5, 150, 130)),
                       obj("Prize", box(0.5, 0.5, 180, 220), scale=(0.5, 0.5, 0.5), active=False, children=[
                           text("Amount", box(0.5, 0.22, 180, 70), "0", TYPE["heading"], REWARD, kind="RichText"),
                           obj("Gem", box(0.5, 0.62, 96, 96), comp("UiImage", color=GEM, sprite="gem")),
                       ]),
                   ])

    def key_slot(i):
        return obj("Slot%d" % i, box(0.5 + (i - 1) * 0.3, 0.5, 80, 80), comp("UiImage", color="#ffffff26", sprite="disc"), children=[
            obj("Key", box(0.5, 0.5, 64, 64), comp("UiImage", color=REWARD, sprite="key"), active=False)])

    return obj("Chests", full(), comp("UiImage", color="#0b0d1ee0"),
               comp("BestPrizes", key=["%s/Keys/Slot%d/Key" % (base, i) for i in range(3)], bottomButton=base + "/Continue"),
               # The level-complete screen gives way; of the HUD, the level and the gem counter the prizes fly to.
               comp("ActivationBinding", calls=[call("Canvas/LevelComplete", activate=False), call("Canvas/HUD", activate=True)] +
                    [call("Canvas/HUD/" + part, activate=False) for part in RUN_ONLY_HUD]),
               active=False, children=[
                   card_panel(layout=box(0.5, 0.5, 660, 900)),
                   text("Title", box(0.5, 0.735, 640, 110), "Open your chests!", TYPE["title"], REWARD),
                   obj("Keys", box(0.5, 0.68, 420, 100), children=[key_slot(i) for i in range(3)]),
                   chest(0), chest(1), chest(2),
                   button("Continue", box(0.5, 0.25, 420, 130), "Continue", [call(base, "BestPrizes", "Continue")], active=False),
               ])


def economy_screens():
    return [shop(), welcome_back()]


# ---- managers, camera, course ----------------------------------------------------------------------

SOUNDS = ["Water", "Lose", "Win", "Pick", "DoorPass", "Explosion", "StageChange", "Attack", "MaleScream", "FemaleScream", "Eat",
          "Captured", "Dotch", "Counting"]


# The music loop (tools/soundgen): started on the music source once the scene is up; its setting mutes it.
MUSIC = {"name": "Music", "clip": ["Music.ogg"], "volume": 1.0, "pitch": 1.0, "loop": True}


def music_start():
    return obj("MusicStart", comp("ActivationBinding", delay=0.1, calls=[call("Audio", "AudioManager", "PlayMusic", "Music")]))


def managers(levels):
    sounds = [{"name": n, "clip": [n + ".ogg"], "volume": 0.5 if n == "Water" else 1.0, "pitch": 1.0, "loop": n == "Water"} for n in SOUNDS]
    sounds.append(MUSIC)
    return [
        obj("GameManager",
            comp("GameManager", uiManager="Canvas", AllLevels=["Levels/" + l for l in levels], targetPoint="Course/Target",
                 questionPanel="Canvas/HUD/QuestionPanel", continueButton="Canvas/Continue", textQuestion="Canvas/HUD/QuestionPanel/Question",
                 QuestionLargeMark="Canvas/HUD/QuestionPanel/LargeMark", QuestionRedMark="Canvas/HUD/QuestionPanel/RedMark",
                 QuestionGreenMark="Canvas/HUD/QuestionPanel/GreenMark", PraiseText="Canvas/HUD/Praise",
                 PraiseMessage=["Great!", "Well done!", "Brilliant!", "Top of the class!", "Genius!"],
                 emojiHappy="Canvas/HUD/EmojiHappy", EmojiAngry="Canvas/HUD/EmojiAngry", audioManager="Audio")),
        obj("Audio", comp("AudioManager", sounds=sounds, totalAudioSource=30), children=[music_start()]),
        obj("Environment", comp("SceneSettings", fog={"enabled": True, "color": "#bcd9f0ff", "mode": "Linear", "start": 30.0, "end": 90.0})),
    ]


def camera_follow():
    """The follow camera; a fall off the course is watched from above the road, turning to keep the character."""
    return comp("CameraControll", target="PlayerRoot/Player/CameraTarget", MinX=-1.0, MaxX=1.0, MinY=4.5, lookAt="PlayerRoot/Player")


def camera():
    return obj("Main Camera", comp("Camera", fieldOfView=55.0, nearClip=0.3, farClip=300.0, main=True, background="#bfe6ffff",
                               skyTop="#3d9cf0ff"),
               camera_follow(), comp("CameraShake", strength=0.12, duration=0.3),
               comp("LabelFade", topFrom=0.58, topAt=0.66),  # the HUD band begins at 0.66 of the way up from the middle
               comp("SceneTweenSet", tweens=[{"id": "CameraTurnToStamp", "kind": "rotate", "to": [32, 8, 0], "duration": 1.0, "autoPlay": False},
                                             # The level-complete card looks up, so the dancing character shows below it.
                                             {"id": "EndView", "kind": "rotate", "to": [17, 8, 0], "duration": 0.6, "autoPlay": False}]),
               tag="MainCamera", pos=(0, 6.5, -8.5), rot=(24, 0, 0))


def course():
    return obj("Course", children=[
        # The run stops just past the finish's zoom volume; the finish carries the character on to the target.
        obj("Path", comp("CoursePath", points=[[0, 0, 0], [0, 0, PATH_END / 2], [0, 0, PATH_END]])),
        obj("Target", pos=(0, 0, COURSE_END)),
        # The road and the ground are each level's (its world's colours, open where a set piece needs a gap).
    ])


# ---- level elements --------------------------------------------------------------------------------


LANE_HALF = 3.0  # the character's lane limits (PlayerMovement minX / maxX)


def cover_center(x):
    """Local x of a volume that spans from the lane's middle to beyond its edge, for a side standing at x."""
    half = (LANE_HALF + 0.4) / 2
    return (half if x > 0 else -half) - x


def gate_pair(name, z, good, bad, good_left=True):
    gx, bx = (-1.6, 1.6) if good_left else (1.6, -1.6)
    edge, meet = LANE_HALF + 0.4, 0.35 * (1 if gx > 0 else -1)
    def gate(side, x, title_mat, quality, score):
        far = edge if x > 0 else -edge
        span = sorted((meet, far))
        return obj(side, pos=(x, 0, 0), children=[
            # Opaque, saturated panels in thick white frames: green and red read at a glance at phone size.
            obj("Panel", mesh("Box", "Materials/" + title_mat), pos=(0, 1.4, 0), scale=(2.2, 2.8, 0.1)),
            *gate_frame(),
            obj("Title", comp("WorldText", text="", size=0.5, **sign_lettering()), pos=(0, 3.4, 0)),
            *gate_amount(score),
            # The two volumes meet and reach past the lane's edges: no way round the choice. They meet a little
            # to the good side, so a run straight down the middle takes the bad gate: the good one wants a steer.
            # The side taken first turns the other's volume off: a run that crosses over behind the panels
            # (to a block or pickup beyond) no longer gets that side's sparks, squash and kick for a pass
            # the gate does not count (only the first side entered scores).
            trigger("Volume", (0, 0, 0), (span[1] - span[0], 2.5, 0.6), [call("../../%s/Volume" % ("Bad" if quality else "Good"), activate=False),
                                                                         call("../..", "Gates", "PassoutFromGoodGate", quality),
                                                                         call("../Flash", activate=True)] + gate_feedback(quality),
                    center=((span[0] + span[1]) / 2 - x, 1.2, 0)),
            gate_flash(GOOD if quality else BAD),
        ])
    return obj(name, comp("Gates", titleGood=good[0], goodScore=good[1], titleBad=bad[0], BadScore=bad[1],
                          textTitleGood="./Good/Title", textTitleBad="./Bad/Title"),
               comp("GateAmounts", gates=".", textGood="./Good/Amount", textBad="./Bad/Amount"),
               comp("PassFade", labelsFrom=19, labelsGoneAt=15), pos=(0, 0, z), children=[gate("Good", gx, "GoodGate", True, good[1]), gate("Bad", bx, "BadGate", False, bad[1])])


def gate_frame():
    """A gate's thick white frame: two posts and a lintel."""
    return [obj("PostL", mesh("RoundedBox", "Materials/Frame"), pos=(-1.17, 1.5, 0), scale=(0.24, 3.0, 0.24)),
            obj("PostR", mesh("RoundedBox", "Materials/Frame"), pos=(1.17, 1.5, 0), scale=(0.24, 3.0, 0.24)),
            obj("Lintel", mesh("RoundedBox", "Materials/Frame"), pos=(0, 2.9, 0), scale=(2.58, 0.24, 0.24))]


def gate_feedback(good):
    """What a pass does besides scoring, drawn only: the character squashes, a bad gate knocks the view."""
    calls = [call("PlayerRoot/Player/Model", "Flourish", "Squash")]
    if good:  # a happy look back at the camera: the face shows on the good moments
        calls += [call("PlayerRoot/Player/Model", "Glance", "Look"), call("PlayerRoot/Player/Model/Human/Head", "Glance", "Look")]
    else:
        calls.append(call("Main Camera", "CameraShake", "Kick"))
    return calls


def pickup(name, x, z, score, renderer=True, effect=True):
    kids = [obj("Extra", mesh("Sphere", "Materials/Gold"), pos=(0, 1.3, 0), scale=(0.25, 0.25, 0.25))]
    comps = [comp("SphereCollider", radius=0.6, center=[0, 0.8, 0], isTrigger=True)]
    settings = {"Score": float(score), "matTransparent": "Materials/Fade", "ExtraRender": "./Extra"}
    if renderer:
        shape, material, size, tilt, parts = pickup_model(name, score > 0)
        kids.append(obj("Mesh", mesh(shape, "Materials/" + material), comp("Spin", degreesPerSecond=60.0, bobHeight=0.12, bobPerSecond=0.7),
                        pos=(0, 0.9, 0), rot=tilt, scale=size, children=parts))
        settings["rendererItem"] = "./Mesh"
    if effect:
        settings["effect"] = "templates/sparkle.json"
    return obj(name, comp("AccessoriesItem", **settings), *comps, pos=(x, 0, z), children=kids)


def gem(name, x, z):
    return obj(name, comp("Gems", ExplosionEffect="templates/gem_sparkle.json"), mesh("Gem", "Materials/Gem"),
               comp("Spin", degreesPerSecond=120.0, bobHeight=0.15, bobPerSecond=0.8),
               comp("SphereCollider", radius=0.5, center=[0, 0.9, 0], isTrigger=True),
               comp("TriggerBinding", calls=[call(".", "Gems", "collectStar")]), pos=(x, 0.6, z), scale=(0.5, 0.5, 0.5))


# A question comes up this many metres before its windows (about 2.3 s of running) and is hidden QUESTION_TAIL
# after them. check_quiz_room keeps that stretch free of other choices and of another question.
QUESTION_LEAD = 14.0
QUESTION_TAIL = 5.0


def quiz(name, level, z, question, answers, picture=None):
    n = len(answers)
    xs = [-1.6, 1.6] if n == 2 else [-2.2, 0.0, 2.2]
    volume_size = (LANE_HALF + 0.4, 2.5, 0.6) if n == 2 else (2.2, 2.5, 0.6)
    base = "."  # references relative to the gate, so the gate can stand anywhere (and be an element file)
    windows = []
    for i, x in enumerate(xs):
        windows.append(obj("Window%d" % i, pos=(x, 0, 0), children=[
            obj("Glass", mesh("Box", "Materials/Glass"), comp("BreakablePane"), pos=(0, 1.4, 0), scale=(1.9, 2.6, 0.06)),
            obj("Top", mesh("Box", "Materials/Frame"), pos=(0, 2.85, 0), scale=(2.0, 0.2, 0.2)),
            # Answers big enough to read from the quiz panel's question at a glance (long ones shrink to fit).
            obj("Label", comp("WorldText", text="", size=0.75, **sign_lettering(1.7)), pos=(0, 1.6, -0.1)),
            # The windows' volumes meet, so every path through the gate picks an answer.
            trigger("Volume", (0, 0, 0), volume_size, [call("../..", "QuestionGates", "CheckAnswer", i)],
                    center=(cover_center(x) if n == 2 else 0, 1.2, 0)),
        ]))
    settings = {
        "stringQuestion": question, "IsQuestionImg": picture is not None, "stringAnswer": answers,
        "textAnswer": ["%s/Window%d/Label" % (base, i) for i in range(n)],
        "AnswerWindow": ["%s/Window%d/Glass" % (base, i) for i in range(n)],
        "AnswerWindowTop": ["%s/Window%d/Top" % (base, i) for i in range(n)],
        "mtrAnswer": ["Materials/Answer%d" % i for i in range(n)],
        "mtrAfterBreak": ["Materials/GlassRight", "Materials/GlassWrong"],
        "meshAnswerRenderer": ["%s/Window%d/Glass" % (base, i) for i in range(n)],
        "renderersObjects": ["%s/Window%d/Top" % (base, i) for i in range(n)],
        "materialObjects": ["Materials/Fade" for _ in range(n)],
    }
    if picture:
        settings["IshowQuestionImg"] = picture
    return obj(name, comp("QuestionGates", **settings), comp("PassFade"), pos=(0, 0, z), children=windows + [
        # The marks and the praise of the last gate clear as the next question comes up.
        trigger("MarkVolume", (0, 0, -QUESTION_LEAD - 2), (8, 3, 0.6), [call(p, activate=False) for p in HUD_RESETS] +
                [call("..", "QuestionGates", "ShowQuestionMarkLarge")]),
        trigger("QuestionVolume", (0, 0, -QUESTION_LEAD), (8, 3, 0.6), [call("..", "QuestionGates", "ShowQuestion")]),
        trigger("HideVolume", (0, 0, QUESTION_TAIL), (8, 3, 0.6), [call("..", "QuestionGates", "HideQuestion"),
                                                       call("Canvas/HUD/QuestionPanel", activate=False)]),
    ])


CHOICE_TYPES = {"Gates", "SelectSubject", "Block", "Obstacles", "CageUpper", "Bridge", "SharkAttack", "Extras"}


def _span(o, z=0.0):
    """The z range an object and its children stand over (their own placements added up), and its component types."""
    z += (o.get("position") or [0, 0, 0])[2]
    lo, hi, types = z, z, {c.get("type") for c in o.get("components", [])}
    for ch in o.get("children", []):
        # Clean-up volumes lie beyond what the character runs through.
        if "include" not in ch and not any(c.get("type") == "Destroyer" for c in ch.get("components", [])):
            clo, chi, ctypes = _span(ch, z)
            lo, hi, types = min(lo, clo), max(hi, chi), types | ctypes
    return lo, hi, types


def quiz_room_faults(layout):
    """A question must have the road to itself from when it comes up to its windows: no gate, block, hazard or
    set piece in that stretch (the player would be choosing two things at once), and it never comes up before
    the last question is hidden. Each fault a line; [] when the level keeps the rule."""
    quizzes, choices = [], []
    for e in layout.get("children", []):
        if "include" in e:
            continue
        lo, hi, types = _span(e)
        if "QuestionGates" in types:
            quizzes.append(((e.get("position") or [0, 0, 0])[2], e.get("name")))
        elif types & CHOICE_TYPES:
            choices.append((lo, hi, e.get("name")))
    faults, quizzes = [], sorted(quizzes)
    for i, (z, name) in enumerate(quizzes):
        for lo, hi, other in choices:
            if lo < z and hi > z - QUESTION_LEAD:
                faults.append("%s (z %g to %g) stands where %s's question is up (z %g to %g)" % (other, lo, hi, name, z - QUESTION_LEAD, z))
        if i and z - QUESTION_LEAD <= quizzes[i - 1][0] + QUESTION_TAIL:
            faults.append("%s's question comes up at z %g, before %s's is hidden at z %g" % (
                name, z - QUESTION_LEAD, quizzes[i - 1][1], quizzes[i - 1][0] + QUESTION_TAIL))
    return faults


def hand_written_quiz_faults(generated, elements):
    """quiz_room_faults of the level files this script does not write, read as the loader builds them."""
    files = {"templates/elements/%s.json" % k: v for k, v in json.loads(json.dumps(elements)).items()}
    faults = []
    for f in sorted(os.listdir(os.path.join(ROOT, "levels"))):
        rel = "levels/" + f
        if f.endswith(".json") and rel not in generated:
            with open(os.path.join(ROOT, rel)) as fh:
                layout = expanded(json.load(fh), files)
            faults += ["%s: %s" % (rel, fault) for fault in quiz_room_faults(layout)]
    return faults


def finish(level):
    return obj("Finish", pos=(0, 0, COURSE_END - 12), children=[
        obj("Stage", mesh("Box", "Materials/Frame"), pos=(0, 0.05, 10), scale=(7, 0.1, 6)),
        finish_arch(),
        obj("Target", pos=(0, 0, 12)),
        trigger("ZoomVolume", (0, 0, 0), (8, 3, 0.6), [call(p, activate=False) for p in HUD_RESETS + ["Canvas/HUD/QuestionPanel"]] +
                [call("../Events", "GameEvents", "GotoTarget", "../Target")]),
        trigger("WinningLine", (0, 0, 7), (8, 3, 0.6), [call("../Events", "GameEvents", "CrossedWinningLine")]),
        obj("Officer", animator(["Idle", "Stamp"], ["Stamp"]), pos=(2.2, 0, 12.5), rot=(0, -90, 0), children=[
            obj("Body", mesh("Capsule", "Materials/Officer"), pos=(0, 0.9, 0), scale=(0.55, 0.9, 0.55)),
            obj("Head", mesh("Sphere", "Materials/Skin"), pos=(0, 1.68, 0), scale=(0.42, 0.42, 0.42)),
            obj("Desk", mesh("Box", "Materials/Frame"), pos=(0, 0.5, 0.8), scale=(1.2, 1.0, 0.6)),
            *officer_details(),
        ]),
        obj("Certificate", comp("StampActivation", CertificateStamp="./Stamp"),
            comp("SceneTweenSet", tweens=[{"id": "CertificateToPlayer", "kind": "move", "to": [0, 1.6, COURSE_END + 0.8], "duration": 0.8,
                                           "autoPlay": False}]),
            mesh("Box", "Materials/Paper"), pos=(1.6, 1.05, 13.2), scale=(0.6, 0.02, 0.45),
            children=[obj("Stamp", mesh("Sphere", "Materials/Stamp"), pos=(0.2, 1.0, 0.1), scale=(0.3, 1, 0.3), active=False)]),
        obj("Events", comp("GameEvents", Effects="./Win", animOfficer="../Officer"), children=[
            obj("Win", active=False, children=[
                *win_confetti(),
                # The certificate sequence follows a win: started when the win effects appear.
                obj("StartCertificate", comp("ActivationBinding", calls=[
                    call("PlayerRoot/Player", "PlayerController", "CameraTurnToStamp", "../../../Officer")])),
                obj("StampMark", comp("ActivationBinding", delay=1.0, calls=[call("../../../Certificate", "StampActivation", "ActivateStamp")])),
                # The character dances its win.
                obj("Dance", comp("ActivationBinding", calls=[call("PlayerRoot/Player", "Animator", "SetTrigger", "Dance")])),
            ])]),
    ])


def level(name, elements, fog):
    # The quiz gates of a level take their questions from the shared bank when the level comes up.
    bank = {"include": "templates/question_bank.json"}
    return obj(name, comp("ChangeEnvironment", FogColor=level_fog(name, fog), FogNearFar=[28.0, 95.0]), active=False,
               children=[bank] + elements + [scenery(name, gaps_of(elements))])


def gaps_of(elements):
    """Where the road is open under a level's set pieces (a bridge's chasm, a water section's pool), taken off
    the elements that carry them: [(z0, z1, wide)], wide when the gap cuts the lawns too."""
    gaps = []
    for e in elements:
        if "_gap" in e:
            gaps.append(e.pop("_gap"))
    return sorted(gaps)


# ---- subject gates, activity blocks, career ------------------------------------------------------

MATERIALS.update({"SubjectRight": "#7fb3ffff", "SubjectLeft": "#ffb37fff", "SubjectFade": "#ffffffff", "Platform": "#8d7b68ff",
                  "BlockA": "#ff9f43ff", "BlockB": "#48dbfbff", "BlockC": "#1dd1a1ff", "BlockD": "#f368e0ff"})


def stage_effect_hide():
    """The stage effect shows for a second each time a stage change or a happy pause turns it on."""
    return comp("ActivationBinding", delay=1.0, calls=[call("PlayerRoot/Player/StageEffect", activate=False)])


def career(start):
    """The level's starting stage; the run's score moves it up (docs/content.md, Career)."""
    return obj("Career", comp("CareerProgress", startStage=start, celebration="PlayerRoot/Player/Model",
                              stageText="Canvas/HUD/StageName"))


def pop_and_fade(path, show=1.3, pop=1.3):
    """A label that pops up when it comes into play, fades near the end of its show and then hides itself."""
    return [comp("SceneTweenSet", tweens=[
                {"id": "pop", "kind": "scale", "to": [pop, pop, 1], "duration": 0.14, "loops": 2, "loopType": "yoyo", "autoPlay": False},
                {"id": "fade", "kind": "fade", "alpha": 0.0, "delay": show - 0.35, "duration": 0.3, "autoPlay": False}]),
            comp("ActivationBinding", calls=[call(path, "SceneTweenSet", "RestartAll")]),
            comp("ActivationBinding", delay=show, calls=[call(path, activate=False)])]


def subject_gate(name, level, z, right, left, other="Left"):
    """A gate with two subjects: passing a side swivels the platform towards it and fades that side's panel."""
    base = "."  # references relative to the gate

    def side(side_name, x, material, subject):
        # A side fades as it nears the camera, as a passed gate does, so the panel gone through never hides the
        # character; the platform under it stays.
        return obj(side_name, comp("PassFade"), pos=(x, 0, 0), children=[
            obj("Panel", mesh("Box", "Materials/" + material), pos=(0, 1.4, 0), scale=(2.2, 2.8, 0.1)),
            obj("PostL", mesh("Box", "Materials/Frame"), pos=(-1.15, 1.5, 0), scale=(0.12, 3.0, 0.12)),
            obj("PostR", mesh("Box", "Materials/Frame"), pos=(1.15, 1.5, 0), scale=(0.12, 3.0, 0.12)),
            obj("Label", comp("WorldText", text=subject, size=0.5, **sign_lettering()), pos=(0, 1.7, -0.1)),
        ])
    # The swivel turns the whole platform a little towards the side chosen.
    platform = obj("Platform", comp("SceneTweenSet", tweens=[
        {"id": "Right", "kind": "rotate", "to": [0, -28, 0], "duration": 0.7, "autoPlay": False},
        {"id": other, "kind": "rotate", "to": [0, 28, 0], "duration": 0.7, "autoPlay": False}]), children=[
        obj("Base", mesh("Cylinder", "Materials/Platform"), pos=(0, 0.02, 0), scale=(6.4, 0.02, 2.0)),
        side("Right", 1.6, "SubjectRight", right), side("Left", -1.6, "SubjectLeft", left),
    ])
    banner = obj("Banner", mesh("Box", "Materials/Gold"), comp("SceneTweenSet", tweens=[
        {"id": "SubjectBanner", "kind": "scale", "to": [4.6, 0.5, 0.12], "duration": 0.2, "loops": 2, "loopType": "yoyo",
         "autoPlay": False}]), comp("PassFade", fadeFrom=12.5, goneAt=10.8), pos=(0, 3.4, 0), scale=(4.0, 0.4, 0.1))
    return obj(name, comp("SelectSubject", stringSubject=[right, left],
                          textsubject=[base + "/Platform/Right/Label", base + "/Platform/Left/Label"],
                          swivelNode=base + "/Platform",
                          renderersObjects=[base + "/Platform/Right/Panel", base + "/Platform/Left/Panel"],
                          materialObjects=["Materials/SubjectFade", "Materials/SubjectFade"]),
               pos=(0, 0, z), children=[
                   platform, banner,
                   trigger("Approach", (0, 0, -6), (8, 3, 0.6), [call("..", "SelectSubject", "CurrentWindow", "../Banner")]),
                   trigger("RightVolume", (1.5, 0, 0), (3.0, 2.5, 0.6), [call("..", "SelectSubject", "TurnPlateForm", "Right")],
                           center=(0, 1.2, 0)),
                   trigger("LeftVolume", (-1.5, 0, 0), (3.0, 2.5, 0.6), [call("..", "SelectSubject", "TurnPlateForm", other)],
                           center=(0, 1.2, 0)),
               ])


def block_set(name, level, z, bases):
    """A row of 1 to 4 numbered blocks across the road; the character pushes the one it meets."""
    base = "."  # references relative to the set
    n = len(bases)
    width = 6.0 / n
    blocks, effects = [], []
    for i in range(n):
        x = -3.0 + width * (i + 0.5)
        blocks.append(obj("Block%d" % i, pos=(x, 0, 0), children=[
            obj("Mesh", mesh("RoundedBox", "Materials/Block" + "ABCD"[i]), pos=(0, 0.6, 0), scale=(width - 0.12, 1.2, 1.0)),
            obj("Name", comp("WorldText", text="", size=0.32, **sign_lettering(width - 0.3)), pos=(0, 0.95, -0.52)),
            obj("Number", comp("WorldText", text=str(bases[i]), size=0.55, **sign_lettering(width - 0.3)), pos=(0, 0.45, -0.52)),
            trigger("Volume", (0, 0, -0.55), (width - 0.05, 2.5, 0.4), [call("../..", "Block", "DetectBlock", i)], center=(0, 1.2, 0)),
        ]))
        effects.append(obj("Burst%d" % i, comp("TimeToLive", LifeTime=0.8), push_dust(), pos=(x, 0, 0), active=False, children=[
            obj("Piece%d" % k, mesh("Sphere", "Materials/Confetti"), pos=((k - 1) * 0.45, 0.3 * (k % 2), 0), scale=(0.35, 0.35, 0.35))
            for k in range(3)]))
    return obj(name, comp("Block", totalNumbers=list(bases),
                          textBlock=["%s/Block%d/Name" % (base, i) for i in range(n)],
                          texttotal=["%s/Block%d/Number" % (base, i) for i in range(n)],
                          block=["%s/Block%d" % (base, i) for i in range(n)],
                          blockEffect=["%s/Burst%d" % (base, i) for i in range(n)]),
               pos=(0, 0, z), children=blocks + effects)


def classmate(name, x, z):
    """A classmate on the verge who keeps pace: faster the higher the score, still while a block is pushed."""
    return obj(name, comp("DragInX", forwardSpeed=0.2), pos=(x, 0, z), children=[
        obj("Body", mesh("Capsule", "Materials/Officer"), pos=(0, 0.9, 0), scale=(0.42, 0.5, 0.34)),
        obj("Head", mesh("Sphere", "Materials/Skin"), pos=(0, 1.6, 0), scale=(0.34, 0.36, 0.34)),
        obj("Bag", mesh("RoundedBox", "Materials/BlockA"), pos=(0, 1.1, -0.28), scale=(0.36, 0.42, 0.18)),
    ])


def globe(name, x, z):
    """A globe on a stand beside the road; the finger's drags spin it."""
    return obj(name, pos=(x, 0, z), children=[
        obj("Stand", mesh("Cylinder", "Materials/Frame"), pos=(0, 0.6, 0), scale=(0.15, 0.6, 0.15)),
        obj("Turntable", comp("Rotate"), pos=(0, 1.9, 0), children=[
            obj("Sphere", mesh("Sphere", "Materials/Water"), scale=(1.3, 1.3, 1.3)),
            obj("Land", mesh("Box", "Materials/Ground"), pos=(0.35, 0.2, -0.45), scale=(0.5, 0.4, 0.3)),
            obj("Land2", mesh("Box", "Materials/Ground"), pos=(-0.4, -0.15, 0.4), scale=(0.35, 0.45, 0.3)),
        ]),
    ])


def level_fog(name, fog):
    """The fog matches the level's horizon so far things melt into the sky."""
    world = LEVEL_WORLDS.get(name)
    return WORLDS[world]["sky"][1] if world else fog


# ---- the world's look: sky, road marks, shadows, scenery, pickups, gems, effects (docs/art.md) ----------

import random

MATERIALS.update({
    "Shadow": "#0b0d1e55", "RoadEdge": "#ffffffff", "LaneMark": "#e6d5a8ff", "Flash": "#ffffffb0",
    "Trunk": "#8b5a2bff", "Leaf": "#3fb34fff", "LeafDark": "#2e8b3eff", "LeafAutumn": "#f39c34ff", "LeafRed": "#e0503cff",
    "Pine": "#2f7d4fff", "WallA": "#fff3d6ff", "WallB": "#ffd2a8ff", "WallC": "#c9e8ffff", "Brick": "#c8553dff",
    "RoofA": "#e84a5fff", "RoofB": "#3d6cb9ff", "RoofC": "#5c4b8aff", "Window": "#7fd3ffff", "Fence": "#ffffffff",
    "Lawn1": "#58c44aff", "Lawn2": "#d9a54aff", "Lawn3": "#7ccf5aff", "Column": "#f4f1e8ff",
    "BookCover": "#e84a5fff", "BookPages": "#fffbefff", "PhoneBody": "#2d3142ff", "PhoneScreen": "#5ee1ffff",
    "LampShade": "#ffd23fff", "LampPole": "#5c5f73ff", "ColaCan": "#d62828ff", "ColaTop": "#d9d9d9ff",
    "TrophyGold": "#ffc629ff", "JunkBrown": "#7a5c3eff", "GlowGood": "#2fd46380", "GlowBad": "#ff475780",
    "Snooze": "#9b8cffff", "Coffee": "#6f4e37ff", "CoffeeCup": "#ffffffff", "NotesPaper": "#fff6c2ff",
})

# ---- worlds -----------------------------------------------------------------------------------------
# A world is a theme a level names: its sky (top, horizon = fog colour), the sun and ambient light, the ground
# beside the road and its surface, the road's colour, what stands along the road and what stands far off.
# Levels of one world share all of it; no two worlds look alike.

WORLDS = {
    "town": {"sky": ("#3d9cf0ff", "#bfe6ffff"), "sun": "#fff6e8ff", "ambient": "#6b7382ff",
             "ground": ("#58c44aff", "Grass"), "road": "#f4e7c8ff", "props": ["tree", "house", "tree", "fence", "bush"],
             "far": "hills", "far_colour": "#7fcf6aff"},
    "autumn": {"sky": ("#6f95dcff", "#ffd9b0ff"), "sun": "#ffe4c4ff", "ambient": "#7a6052ff",
               "ground": ("#a9b84eff", "Grass"), "road": "#c4bcb4ff", "props": ["autumn", "school", "autumn", "fence", "leaves"],
               "far": "hills", "far_colour": "#e08a4aff"},
    "campus": {"sky": ("#52b7ffff", "#d9f5e6ff"), "sun": "#ffffffff", "ambient": "#5f7a72ff",
               "ground": ("#7ccf5aff", "Grass"), "road": "#dca48cff", "props": ["pine", "campus", "pine", "lamp"],
               "far": "mountains", "far_colour": "#8fb3c9ff"},
    "winter": {"sky": ("#6ea6dcff", "#eaf4ffff"), "sun": "#eef5ffff", "ambient": "#7f8fa8ff",
               "ground": ("#f2f7ffff", "Snow"), "road": "#98a6bcff", "props": ["snowpine", "cabin", "snowpine", "snowman"],
               "far": "snowpeaks", "far_colour": "#c5d6ecff"},
    "canyon": {"sky": ("#ff8a4cff", "#ffd9a0ff"), "sun": "#fff0d4ff", "ambient": "#80594aff",
               "ground": ("#e0955aff", "Sand"), "road": "#f2cc9eff", "props": ["cactus", "mesa", "boulder", "cactus"],
               "far": "mesas", "far_colour": "#c8683eff"},
    "beach": {"sky": ("#1fb5f0ff", "#c6f4ffff"), "sun": "#ffffffff", "ambient": "#5a8292ff",
              "ground": ("#ffe4a8ff", "Sand"), "road": "#c99c70ff", "props": ["palm", "hut", "palm", "umbrella"],
              "far": "sea", "far_colour": "#2aa7d8ff"},
    "city": {"sky": ("#4b2f86ff", "#ff9d7aff"), "sun": "#ffc9a0ff", "ambient": "#6a5a92ff",
             "ground": ("#3f7a68ff", "Grass"), "road": "#6f7386ff", "props": ["tower", "streetlamp", "tower", "hedge"],
             "far": "skyline", "far_colour": "#5a4a8aff"},
    "blossom": {"sky": ("#ff8fb8ff", "#ffe6f0ff"), "sun": "#fff2f5ff", "ambient": "#806878ff",
                "ground": ("#8fd67aff", "Grass"), "road": "#f6e3e8ff", "props": ["sakura", "pagoda", "sakura", "lantern"],
                "far": "hills", "far_colour": "#f4a8c8ff"},
}
# Five levels a world, the worlds in the order above: levels 1-5 in the town, 6-10 on the autumn street, ...
LEVEL_WORLDS = {"Level%d" % n: world for i, world in enumerate(WORLDS) for n in range(5 * i + 1, 5 * i + 6)}

MATERIALS.update({
    # What the worlds' props are made of.
    "Snow": "#f7fbffff", "Ice": "#bfe4ffff", "Carrot": "#ff8a2bff", "Coal": "#2a2d36ff", "Log": "#8a5a34ff",
    "Cactus": "#3e9e4aff", "CactusDark": "#2f7d3aff", "Mesa": "#c9693dff", "MesaTop": "#e58a55ff", "Boulder": "#b07a5aff",
    "PalmTrunk": "#b98a55ff", "PalmLeaf": "#2fbf5aff", "Coconut": "#6b4423ff", "Straw": "#e8c26eff",
    "UmbrellaA": "#ff5a6eff", "UmbrellaB": "#3ec6ffff", "TowerA": "#8fa6d6ff", "TowerB": "#b39ad8ff", "TowerC": "#6f8fc0ff",
    "Lit": "#ffe08aff", "Hedge": "#2f8f5fff", "Sakura": "#ffb3d1ff", "SakuraDeep": "#ff8ab8ff", "Pagoda": "#e0453aff",
    "PagodaRoof": "#3a3550ff", "Lantern": "#ffcf5aff", "Bush": "#3fae4aff", "LeafPile": "#ee8a2cff",
    "ChasmRock": "#9a7458ff", "Planks": "#b07848ff", "PoolTile": "#5fd0e0ff", "Sea": "#2aa7d8d0",
})
PATTERNS = {"Planks": "Planks", "ChasmRock": "Rock", "Mesa": "Rock", "MesaTop": "Sand", "Boulder": "Rock", "Snow": "Snow", "Water": "Water",
            "Sea": "Water", "Checker": "Checker"}
def dim(colour, f):
    """A colour scaled towards black: the worlds give road and ground as they should look in the sun, and a top
    face in full sun comes out about 1.3 times its material's colour."""
    rgb = [min(255, round(int(colour[i:i + 2], 16) * f)) for i in (1, 3, 5)]
    return "#%02x%02x%02x%s" % (rgb[0], rgb[1], rgb[2], colour[7:])


for world, look in WORLDS.items():
    MATERIALS["Ground_" + world] = dim(look["ground"][0], 0.78)
    PATTERNS["Ground_" + world] = look["ground"][1]
    MATERIALS["Road_" + world] = dim(look["road"], 0.76)
    PATTERNS["Road_" + world] = "Road"
    MATERIALS["Far_" + world] = look["far_colour"]
    PATTERNS["Far_" + world] = {"mesas": "Rock", "snowpeaks": "Snow", "sea": "Water"}.get(look["far"], "None")

def shadow(size=1.0, y=0.02):
    """A soft dark blob on the ground under a mover."""
    return obj("Shadow", mesh("Cylinder", "Materials/Shadow"), pos=(0, y, 0), scale=(size, 0.005, size * 0.8))


def spans(z0, z1, gaps):
    """The stretches of [z0, z1] outside the gaps."""
    out, at = [], z0
    for g0, g1 in gaps:
        if g0 > at:
            out.append((at, g0))
        at = max(at, g1)
    if z1 > at:
        out.append((at, z1))
    return out


def road_and_ground(world, gaps):
    """The road (its marks and edges drawn on its surface) and the lawns either side, cut where the gaps are."""
    kids = []
    z0, z1 = ROAD_MID - ROAD_LEN / 2, ROAD_MID + ROAD_LEN / 2
    for i, (a, b) in enumerate(spans(z0, z1, [(g0, g1) for g0, g1, _ in gaps])):
        kids.append(obj("Road%d" % i, mesh("Box", "Materials/Road_" + world), pos=(0, -0.49, (a + b) / 2), scale=(8.4, 1.0, b - a)))
    g0, g1 = ROAD_MID - GROUND_LEN / 2, ROAD_MID + GROUND_LEN / 2
    for i, (a, b) in enumerate(spans(g0, g1, [(x0, x1) for x0, x1, wide in gaps if wide])):
        for side, x in (("L", -29.2), ("R", 29.2)):
            kids.append(obj("Lawn%s%d" % (side, i), mesh("Box", "Materials/Ground_" + world), pos=(x, -0.5, (a + b) / 2),
                            scale=(50, 1.0, b - a)))
    return kids


def prop(kind, name, x, z, rng):
    side = -1 if x < 0 else 1
    if kind in ("tree", "autumn"):
        leaf = rng.choice(["Leaf", "LeafDark"] if kind == "tree" else ["LeafAutumn", "LeafRed", "LeafAutumn"])
        h = rng.uniform(0.9, 1.3)
        return obj(name, pos=(x, 0, z), scale=(h, h, h), children=[
            obj("Trunk", mesh("Cylinder", "Materials/Trunk"), pos=(0, 0.7, 0), scale=(0.35, 0.7, 0.35)),
            obj("Crown", mesh("Sphere", "Materials/" + leaf), pos=(0, 2.1, 0), scale=(1.9, 1.7, 1.9)),
            obj("Crown2", mesh("Sphere", "Materials/" + leaf), pos=(0.35 * side, 2.7, 0.2), scale=(1.2, 1.1, 1.2)),
            shadow(2.0)])
    if kind == "pine":
        h = rng.uniform(0.9, 1.4)
        return obj(name, pos=(x, 0, z), scale=(h, h, h), children=[
            obj("Trunk", mesh("Cylinder", "Materials/Trunk"), pos=(0, 0.4, 0), scale=(0.3, 0.4, 0.3)),
            obj("Cone", mesh("Cone", "Materials/Pine"), pos=(0, 2.0, 0), scale=(1.8, 1.3, 1.8)),
            obj("Top", mesh("Cone", "Materials/Pine"), pos=(0, 3.0, 0), scale=(1.2, 0.8, 1.2)),
            shadow(1.8)])
    if kind == "house":
        wall, roof = rng.choice(["WallA", "WallB", "WallC"]), rng.choice(["RoofA", "RoofB", "RoofC"])
        return obj(name, pos=(x + side * 1.5, 0, z), children=[
            obj("Walls", mesh("Box", "Materials/" + wall), pos=(0, 1.5, 0), scale=(4, 3, 4)),
            obj("Roof", mesh("Pyramid", "Materials/" + roof), pos=(0, 4.0, 0), scale=(4.6, 2.0, 4.6)),
            obj("Door", mesh("Box", "Materials/RoofC"), pos=(-side * 2.01, 0.8, 0), scale=(0.05, 1.6, 0.9)),
            obj("Window1", mesh("Box", "Materials/Window"), pos=(-side * 2.01, 2.0, 1.2), scale=(0.05, 0.8, 0.8)),
            obj("Window2", mesh("Box", "Materials/Window"), pos=(-side * 2.01, 2.0, -1.2), scale=(0.05, 0.8, 0.8))])
    if kind == "school":
        kids = [obj("Block", mesh("Box", "Materials/Brick"), pos=(0, 2.5, 0), scale=(5, 5, 8)),
                obj("Roof", mesh("Box", "Materials/WallA"), pos=(0, 5.1, 0), scale=(5.3, 0.25, 8.3)),
                obj("Clock", mesh("Cylinder", "Materials/WallA"), pos=(-side * 2.55, 4.0, 0), rot=(0, 0, 90), scale=(1.1, 0.05, 1.1))]
        for row in range(2):
            for col in range(3):
                kids.append(obj("Window%d%d" % (row, col), mesh("Box", "Materials/Window"),
                                pos=(-side * 2.52, 1.3 + row * 1.6, -2.5 + col * 2.5), scale=(0.05, 0.9, 1.2)))
        return obj(name, pos=(x + side * 2.5, 0, z), children=kids)
    if kind == "campus":
        kids = [obj("Hall", mesh("Box", "Materials/WallA"), pos=(0, 2.2, 0), scale=(5, 4.4, 9)),
                obj("Roof", mesh("Pyramid", "Materials/RoofB"), pos=(0, 5.2, 0), scale=(5.4, 1.6, 9.4))]
        for c in range(4):
            kids.append(obj("Column%d" % c, mesh("Cylinder", "Materials/Column"), pos=(-side * 2.8, 1.8, -3 + c * 2), scale=(0.45, 1.8, 0.45)))
        return obj(name, pos=(x + side * 2.5, 0, z), children=kids)
    if kind == "fence":
        kids = [obj("Rail%d" % r, mesh("Box", "Materials/Fence"), pos=(0, 0.35 + r * 0.35, 0), scale=(0.08, 0.1, 6.0)) for r in range(2)]
        kids += [obj("Post%d" % p, mesh("Box", "Materials/Fence"), pos=(0, 0.45, -2.8 + p * 1.4), scale=(0.14, 0.9, 0.14)) for p in range(5)]
        return obj(name, pos=(x * 0.7, 0, z), children=kids)
    if kind == "lamp":
        return obj(name, pos=(x * 0.65, 0, z), children=[
            obj("Pole", mesh("Cylinder", "Materials/LampPole"), pos=(0, 1.6, 0), scale=(0.15, 1.6, 0.15)),
            obj("Light", mesh("Sphere", "Materials/LampShade"), pos=(0, 3.3, 0), scale=(0.5, 0.5, 0.5))])
    return world_prop(kind, name, x, z, rng, side)


def world_prop(kind, name, x, z, rng, side):
    """The props of the later worlds: winter, canyon, beach, city, blossom (and a few for the first three)."""
    m = lambda n: "Materials/" + n
    if kind == "bush":
        s = rng.uniform(0.8, 1.2)
        return obj(name, pos=(x * 0.72, 0, z), scale=(s, s, s), children=[
            obj("Ball", mesh("Sphere", m("Bush")), pos=(0, 0.45, 0), scale=(1.4, 1.0, 1.2)),
            obj("Ball2", mesh("Sphere", m("LeafDark")), pos=(0.5 * side, 0.35, 0.4), scale=(0.9, 0.7, 0.9))])
    if kind == "leaves":
        return obj(name, pos=(x * 0.72, 0, z), children=[
            obj("Pile", mesh("Sphere", m("LeafPile")), pos=(0, 0.05, 0), scale=(1.6, 0.4, 1.3)),
            obj("Pile2", mesh("Sphere", m("LeafRed")), pos=(0.6, 0.05, 0.5), scale=(0.9, 0.3, 0.8))])
    if kind == "snowpine":
        h = rng.uniform(0.9, 1.4)
        return obj(name, pos=(x, 0, z), scale=(h, h, h), children=[
            obj("Trunk", mesh("Cylinder", m("Trunk")), pos=(0, 0.4, 0), scale=(0.3, 0.4, 0.3)),
            obj("Cone", mesh("Cone", m("Pine")), pos=(0, 2.0, 0), scale=(1.9, 1.3, 1.9)),
            obj("Snow", mesh("Cone", m("Snow")), pos=(0, 2.75, 0), scale=(1.25, 0.55, 1.25)),
            obj("Top", mesh("Cone", m("Snow")), pos=(0, 3.35, 0), scale=(0.7, 0.5, 0.7)),
            shadow(1.8)])
    if kind == "cabin":
        return obj(name, pos=(x + side * 1.5, 0, z), children=[
            obj("Walls", mesh("Box", m("Log")), pos=(0, 1.3, 0), scale=(3.6, 2.6, 3.6)),
            obj("Roof", mesh("Pyramid", m("Snow")), pos=(0, 3.45, 0), scale=(4.4, 1.7, 4.4)),
            obj("Window", mesh("Box", m("Lit")), pos=(-side * 1.81, 1.4, 0.6), scale=(0.05, 0.8, 0.8)),
            obj("Chimney", mesh("Box", m("Brick")), pos=(0.8, 3.8, 0.8), scale=(0.5, 1.2, 0.5))])
    if kind == "snowman":
        return obj(name, pos=(x * 0.72, 0, z), rot=(0, -30 * side, 0), children=[
            obj("Base", mesh("Sphere", m("Snow")), pos=(0, 0.5, 0), scale=(1.0, 1.0, 1.0)),
            obj("Middle", mesh("Sphere", m("Snow")), pos=(0, 1.25, 0), scale=(0.72, 0.72, 0.72)),
            obj("Head", mesh("Sphere", m("Snow")), pos=(0, 1.85, 0), scale=(0.5, 0.5, 0.5)),
            obj("Nose", mesh("Cone", m("Carrot")), pos=(0, 1.85, -0.3), rot=(-90, 0, 0), scale=(0.1, 0.12, 0.1)),
            obj("Hat", mesh("Cylinder", m("Coal")), pos=(0, 2.2, 0), scale=(0.36, 0.18, 0.36)),
            obj("Scarf", mesh("Cylinder", m("BadPickup")), pos=(0, 1.58, 0), scale=(0.52, 0.06, 0.52)),
            shadow(1.1)])
    if kind == "cactus":
        h = rng.uniform(0.8, 1.3)
        return obj(name, pos=(x * 0.8, 0, z), scale=(h, h, h), children=[
            obj("Stem", mesh("Capsule", m("Cactus")), pos=(0, 1.3, 0), scale=(0.5, 1.3, 0.5)),
            obj("ArmL", mesh("Capsule", m("CactusDark")), pos=(-0.5, 1.5, 0), scale=(0.3, 0.5, 0.3)),
            obj("ArmLUp", mesh("Capsule", m("Cactus")), pos=(-0.62, 2.0, 0), scale=(0.28, 0.45, 0.28)),
            obj("ArmR", mesh("Capsule", m("Cactus")), pos=(0.55, 1.9, 0), scale=(0.26, 0.4, 0.26)),
            obj("Flower", mesh("Sphere", m("SakuraDeep")), pos=(0, 2.62, 0), scale=(0.22, 0.16, 0.22)),
            shadow(1.0)])
    if kind == "mesa":
        w, h = rng.uniform(3.0, 4.5), rng.uniform(3.5, 6.0)
        return obj(name, pos=(x + side * 2.5, 0, z), children=[
            obj("Rock", mesh("Box", m("Mesa")), pos=(0, h / 2, 0), scale=(w, h, w * 1.4)),
            obj("Cap", mesh("Box", m("MesaTop")), pos=(0, h + 0.15, 0), scale=(w + 0.4, 0.3, w * 1.4 + 0.4)),
            obj("Foot", mesh("Sphere", m("Boulder")), pos=(-side * w * 0.55, 0.3, 0.8), scale=(1.2, 0.8, 1.0))])
    if kind == "boulder":
        s = rng.uniform(0.8, 1.4)
        return obj(name, pos=(x * 0.8, 0, z), scale=(s, s, s), children=[
            obj("Rock", mesh("Sphere", m("Boulder")), pos=(0, 0.45, 0), scale=(1.5, 1.0, 1.2)),
            obj("Rock2", mesh("Sphere", m("Mesa")), pos=(0.7, 0.3, 0.5), scale=(0.8, 0.6, 0.8))])
    if kind == "palm":
        h = rng.uniform(0.9, 1.3)
        lean = 12 * side
        fronds = [obj("Frond%d" % k, mesh("Sphere", m("PalmLeaf")), pos=(0, 0, 0), rot=(0, k * 60 + 15, 0), children=[
            obj("Leaf", mesh("Sphere", m("PalmLeaf")), pos=(0, -0.25, 1.1), rot=(22, 0, 0), scale=(0.8, 0.16, 2.3))],
            scale=(0.6, 0.6, 0.6)) for k in range(6)]
        return obj(name, pos=(x, 0, z), scale=(h, h, h), children=[
            obj("Trunk", mesh("Cylinder", m("PalmTrunk")), pos=(0.25 * side, 1.6, 0), rot=(0, 0, -lean), scale=(0.28, 1.6, 0.28)),
            obj("Crown", pos=(0.6 * side, 3.2, 0), children=fronds + [
                obj("Coconuts", mesh("Sphere", m("Coconut")), pos=(0, -0.15, 0), scale=(0.45, 0.35, 0.45))]),
            shadow(1.6)])
    if kind == "hut":
        return obj(name, pos=(x + side * 1.5, 0, z), children=[
            obj("Walls", mesh("Box", m("WallA")), pos=(0, 1.1, 0), scale=(3.0, 2.2, 3.0)),
            obj("Roof", mesh("Cone", m("Straw")), pos=(0, 3.0, 0), scale=(4.6, 0.9, 4.6)),
            obj("Door", mesh("Box", m("PalmTrunk")), pos=(-side * 1.51, 0.8, 0), scale=(0.05, 1.6, 0.9))])
    if kind == "umbrella":
        colour = rng.choice(["UmbrellaA", "UmbrellaB"])
        return obj(name, pos=(x * 0.7, 0, z), children=[
            obj("Pole", mesh("Cylinder", m("Fence")), pos=(0, 1.1, 0), scale=(0.08, 1.1, 0.08)),
            obj("Shade", mesh("Cone", m(colour)), pos=(0, 2.3, 0), scale=(2.4, 0.3, 2.4)),
            obj("Towel", mesh("Box", m(colour)), pos=(0.9 * -side, 0.02, 0.3), scale=(0.9, 0.02, 1.7)),
            shadow(1.8)])
    if kind == "tower":
        w, h = rng.uniform(3.5, 5.0), rng.uniform(9.0, 18.0)
        return tower(name, x, z, side, w, h, rng.choice(["TowerA", "TowerB", "TowerC"]))
    if kind == "streetlamp":
        return obj(name, pos=(x * 0.6, 0, z), children=[
            obj("Pole", mesh("Cylinder", m("LampPole")), pos=(0, 1.9, 0), scale=(0.14, 1.9, 0.14)),
            obj("Arm", mesh("Box", m("LampPole")), pos=(-side * 0.45, 3.75, 0), scale=(0.9, 0.1, 0.12)),
            obj("Light", mesh("Sphere", m("Lit")), pos=(-side * 0.85, 3.6, 0), scale=(0.42, 0.3, 0.42))])
    if kind == "hedge":
        return obj(name, pos=(x * 0.72, 0, z), children=[
            obj("Hedge", mesh("RoundedBox", m("Hedge")), pos=(0, 0.5, 0), scale=(1.0, 1.0, 3.5)),
            obj("Flowers", mesh("Box", m("SakuraDeep")), pos=(0, 1.02, 0), scale=(0.7, 0.08, 3.0))])
    if kind == "sakura":
        h = rng.uniform(0.9, 1.3)
        pink = rng.choice(["Sakura", "SakuraDeep", "Sakura"])
        return obj(name, pos=(x, 0, z), scale=(h, h, h), children=[
            obj("Trunk", mesh("Cylinder", m("Coconut")), pos=(0, 0.8, 0), rot=(0, 0, 8 * side), scale=(0.3, 0.8, 0.3)),
            obj("Crown", mesh("Sphere", m(pink)), pos=(0, 2.2, 0), scale=(2.3, 1.5, 2.1)),
            obj("Crown2", mesh("Sphere", m("Sakura")), pos=(0.6 * side, 2.7, 0.3), scale=(1.4, 1.1, 1.4)),
            obj("Petals", mesh("Cylinder", m("Sakura")), pos=(0, 0.01, 0), scale=(2.4, 0.005, 2.0)),
            shadow(2.0)])
    if kind == "pagoda":
        kids = []
        for level_no in range(3):
            y = 1.0 + level_no * 1.7
            w = 3.6 - level_no * 0.8
            kids.append(obj("Floor%d" % level_no, mesh("Box", m("Pagoda")), pos=(0, y, 0), scale=(w * 0.7, 1.4, w * 0.7)))
            kids.append(obj("Roof%d" % level_no, mesh("Pyramid", m("PagodaRoof")), pos=(0, y + 0.95, 0), scale=(w + 0.6, 0.6, w + 0.6)))
        kids.append(obj("Spire", mesh("Cylinder", m("Gold")), pos=(0, 6.3, 0), scale=(0.1, 0.6, 0.1)))
        return obj(name, pos=(x + side * 2.0, 0, z), children=kids)
    if kind == "lantern":
        return obj(name, pos=(x * 0.6, 0, z), children=[
            obj("Post", mesh("Box", m("LampPole")), pos=(0, 0.6, 0), scale=(0.25, 1.2, 0.25)),
            obj("Light", mesh("RoundedBox", m("Lantern")), pos=(0, 1.45, 0), scale=(0.55, 0.5, 0.55)),
            obj("Cap", mesh("Pyramid", m("PagodaRoof")), pos=(0, 1.85, 0), scale=(0.8, 0.3, 0.8))])
    return obj(name, pos=(x, 0, z))


def tower(name, x, z, side, w, h, block):
    """A city tower w wide and h tall, a row of windows every 2.4 m up the face towards the road. The rows stand
    on the face, which is as wide as the tower: a tower of another size moves and stretches three parts."""
    m = lambda n: "Materials/" + n
    rows = [obj("Windows%d" % r, mesh("Box", m("Lit" if (r + int(z)) % 3 else "Window")), pos=(0, 1.4 + r * 2.4, 0),
                scale=(0.05, 0.8, 0.8)) for r in range(int(h // 2.4))]
    return obj(name, pos=(x + side * 3.0, 0, z), children=[
        obj("Block", mesh("Box", m(block)), pos=(0, h / 2, 0), scale=(w, h, w)),
        obj("Top", mesh("Box", m("PagodaRoof")), pos=(0, h + 0.2, 0), scale=(w * 0.6, 0.4, w * 0.6)),
        obj("Face", pos=(-side * (w / 2 + 0.01), 0, 0), scale=(1, 1, w), children=rows)])


TOWER_ROWS = range(3, 8)  # a tower 9 to 18 m tall has 3 to 7 rows of windows


def far_scenery(world, rng):
    """What stands far off either side, half in the haze: hills, mountains, mesas, the sea, a skyline."""
    look = WORLDS[world]
    kind, mat = look["far"], "Materials/Far_" + world
    kids = []
    for side in (-1, 1):
        z = rng.uniform(-10, 10)
        k = 0
        while z < COURSE_END + 70:
            x = side * rng.uniform(34, 46)
            name = "Far%s%d" % ("L" if side < 0 else "R", k)
            if kind == "hills":
                s = rng.uniform(14, 22)
                kids.append(obj(name, mesh("Sphere", mat), pos=(x, -s * 0.25, z), scale=(s, s * 0.55, s * 1.3)))
            elif kind in ("mountains", "snowpeaks"):
                s = rng.uniform(14, 22)
                kids.append(obj(name, mesh("Cone", mat), pos=(x, s * 0.45, z), scale=(s, s * 0.45, s)))
            elif kind == "mesas":
                s = rng.uniform(8, 14)
                kids.append(obj(name, mesh("Box", mat), pos=(x, s * 0.5, z), scale=(s * 1.4, s, s * 1.8)))
            elif kind == "sea":
                # Small islands out on the sea.
                s = rng.uniform(5, 9)
                kids.append(obj(name, mesh("Sphere", "Materials/Ground_" + world), pos=(side * rng.uniform(44, 56), -s * 0.3, z),
                                scale=(s * 1.6, s * 0.7, s), children=[
                                    obj("Tree", mesh("Sphere", "Materials/PalmLeaf"), pos=(0, 0.5, 0), scale=(0.25, 0.35, 0.3))]))
                z += rng.uniform(20, 30)
            elif kind == "skyline":
                h = rng.uniform(16, 34)
                kids.append(obj(name, mesh("Box", mat), pos=(x, h / 2, z), scale=(rng.uniform(6, 10), h, rng.uniform(6, 9))))
            z += rng.uniform(16, 26)
            k += 1
    if kind == "sea":
        for side in (-1, 1):
            kids.append(obj("Sea" + ("L" if side < 0 else "R"), mesh("Box", "Materials/Sea"), pos=(side * 42, 0.02, ROAD_MID),
                            scale=(36, 0.04, GROUND_LEN)))
    return kids


def scenery(level_name, gaps=(), world=None):
    """The level's world: its sky and light, road and lawns (cut at the gaps), the props along the course and
    what stands far off, the same every run (seeded)."""
    world = world or LEVEL_WORLDS.get(level_name, "town")
    look = WORLDS[world]
    rng = random.Random(level_name or world)
    kids = [obj("SkyColors", comp("SkyColors", top=look["sky"][0], horizon=look["sky"][1], sun=look["sun"], ambient=look["ambient"]))]
    kids += road_and_ground(world, gaps)
    i = 0
    for side in (-1, 1):
        z = rng.uniform(-12, -6)
        while z < COURSE_END + 32:
            kind = rng.choice(look["props"])
            x = side * rng.uniform(7.5, 10.0)
            if not any(g0 - 3 < z < g1 + 3 for g0, g1, wide in gaps if wide):  # nothing stands on a chasm's edge
                kids.append(prop(kind, "Prop%d" % i, x, z, rng))
            i += 1
            z += rng.uniform(7.0, 11.0) if kind in ("house", "school", "campus", "cabin", "mesa", "hut", "tower", "pagoda") else rng.uniform(4.5, 7.0)
    kids += far_scenery(world, rng)
    return obj("Scenery", children=kids)


def pickup_model(name, good):
    """What a pickup looks like: shaped like the thing it is, over a glow ring in good or bad colour."""
    glow = obj("Glow", mesh("Cylinder", "Materials/" + ("GlowGood" if good else "GlowBad")), pos=(0, -0.66, 0), scale=(1.4, 0.01, 1.4))
    n = name.lower()
    if n in ("book", "notes", "diploma"):
        cover = "NotesPaper" if n == "notes" else "BookCover"
        return ("Box", cover, (0.8, 0.22, 0.6), (0, 0, 0), [
            obj("Pages", mesh("Box", "Materials/BookPages"), pos=(0.04, 0, 0), scale=(0.9, 0.7, 0.92)), glow])
    if n == "phone":
        return ("RoundedBox", "PhoneBody", (0.45, 0.85, 0.1), (0, 0, 0), [
            obj("Screen", mesh("Box", "Materials/PhoneScreen"), pos=(0, 0.03, -0.55), scale=(0.85, 0.82, 0.2)), glow])
    if n == "lamp":
        return ("Cone", "LampShade", (0.6, 0.25, 0.6), (0, 0, 0), [
            obj("Pole", mesh("Cylinder", "Materials/LampPole"), pos=(0, -1.4, 0), scale=(0.15, 1.2, 0.15)), glow])
    if n in ("cola", "coffee"):
        body = "ColaCan" if n == "cola" else "CoffeeCup"
        return ("Cylinder", body, (0.4, 0.35, 0.4), (0, 0, 0), [
            obj("Top", mesh("Cylinder", "Materials/" + ("ColaTop" if n == "cola" else "Coffee")), pos=(0, 1.0, 0), scale=(0.9, 0.05, 0.9)),
            glow])
    if n == "trophy":
        return ("Cylinder", "TrophyGold", (0.5, 0.3, 0.5), (0, 0, 0), [
            obj("Base", mesh("Box", "Materials/TrophyGold"), pos=(0, -1.3, 0), scale=(0.9, 0.4, 0.9)),
            obj("HandleL", mesh("Sphere", "Materials/TrophyGold"), pos=(-0.6, 0.2, 0), scale=(0.35, 0.8, 0.2)),
            obj("HandleR", mesh("Sphere", "Materials/TrophyGold"), pos=(0.6, 0.2, 0), scale=(0.35, 0.8, 0.2)), glow])
    if n == "snooze":
        return ("Sphere", "Snooze", (0.6, 0.6, 0.6), (0, 0, 0), [glow])
    if n == "junk":
        return ("Box", "JunkBrown", (0.6, 0.5, 0.6), (0, 20, 8), [glow])
    return ("RoundedBox", "Pickup" if good else "BadPickup", (0.6, 0.6, 0.6), (0, 0, 0), [glow])


def sparkle_template():
    """Spawned where a pickup or gem is taken: a burst of gold sparkles."""
    return obj("Sparkle", comp("TimeToLive", LifeTime=0.6), comp("ParticleBurst", color=REWARD, count=28, speed=4.5, lifetime=0.6, size=0.22,
                                                             gravity=4.0, offset=[0, 1.0, 0]))


def gem_sparkle_template():
    """Spawned where a gem is taken: cyan and white glints, while its image flies to the counter."""
    return obj("GemSparkle", comp("TimeToLive", LifeTime=0.6),
               comp("ParticleBurst", color=GEM, count=26, speed=4.0, lifetime=0.55, size=0.24, gravity=3.0, offset=[0, 1.0, 0]),
               comp("ParticleBurst", color=WHITE, count=14, speed=2.5, lifetime=0.4, size=0.16, gravity=0.0, offset=[0, 1.0, 0]))


CONFETTI = [GOOD, REWARD, BAD, GEM, "#ff70c0ff", WHITE]


def win_confetti():
    """Confetti from the finish arch's beam in the accents and two more colours, thrown again twice, so it keeps
    falling about the character while it dances."""
    pieces = [obj("Confetti%d" % i, comp("ParticleBurst", color=c, count=45, speed=7.0, lifetime=3.0, size=0.3, gravity=4.5, confetti=True),
                  pos=(-3.0 + 1.2 * i, 6.0, 9.5)) for i, c in enumerate(CONFETTI)]
    again = [obj("Again%d" % k, comp("ActivationBinding", delay=d, calls=[
        call("../Confetti%d" % i, "ParticleBurst", "Burst") for i in range(len(CONFETTI))])) for k, d in enumerate((0.8, 1.7))]
    return pieces + again


MATERIALS.update({"ArchPost": "#ffffffff", "ArchBanner": "#2fd463ff", "Checker": "#ffffffff", "BalloonA": "#ff4757ff",
                  "BalloonB": "#ffc629ff", "BalloonC": "#3ee0ffff", "Carpet": "#e84a5fff"})


# The arch stands where the run hands over to the finish, so the zoomed-out camera looks down past it.
ARCH_Z = 1.5


def finish_arch():
    """The finish: an arch over the winning line with a banner and balloons, a checkered line across the road
    and a red carpet up to the stamp desk."""
    # The standing arch fades as it nears the camera, as a passed gate does: the camera turning to the stamp
    # desk would otherwise look through its banner.
    # Low enough that the banner reads below the HUD as the character runs up to it.
    standing = [obj("PostL", mesh("RoundedBox", "Materials/ArchPost"), pos=(-4.6, 1.95, 0), scale=(0.6, 3.9, 0.6)),
                obj("PostR", mesh("RoundedBox", "Materials/ArchPost"), pos=(4.6, 1.95, 0), scale=(0.6, 3.9, 0.6)),
                obj("Banner", mesh("RoundedBox", "Materials/ArchBanner"), pos=(0, 4.0, 0), scale=(9.8, 1.2, 0.4)),
                obj("Label", comp("WorldText", text="FINISH", size=0.8, **sign_lettering(7.0)), pos=(0, 4.0, -0.22))]
    for side, x in (("L", -4.6), ("R", 4.6)):
        for k, (dx, dy, c) in enumerate(((-0.35, 5.0, "BalloonA"), (0.3, 5.3, "BalloonB"), (0.0, 5.7, "BalloonC"))):
            standing.append(obj("Balloon%s%d" % (side, k), mesh("Sphere", "Materials/" + c), comp("Spin", degreesPerSecond=0.0, bobHeight=0.12,
                                                                                              bobPerSecond=0.5 + 0.1 * k),
                                pos=(x + dx, dy, 0), scale=(0.7, 0.85, 0.7)))
    kids = [obj("Gateway", comp("PassFade", fadeFrom=12.5, goneAt=11.0), pos=(0, 0, ARCH_Z), children=standing),
            obj("Line", mesh("Box", "Materials/Checker"), pos=(0, 0.02, 7), scale=(8.4, 0.03, 1.0)),
            obj("Carpet", mesh("Box", "Materials/Carpet"), pos=(0, 0.11, 10.5), scale=(2.0, 0.03, 5.0))]
    return obj("Arch", children=kids)


MATERIALS.update({"OfficerCap": "#1b2a55ff", "Badge": "#ffc629ff", "DeskWood": "#a0652fff"})


def officer_details():
    """The officer at the finish: a peaked cap, a gold badge, arms on the desk and a wooden desk front."""
    return [
        obj("Cap", mesh("Cylinder", "Materials/OfficerCap"), pos=(0, 1.92, 0), scale=(0.44, 0.09, 0.44)),
        obj("Peak", mesh("Box", "Materials/OfficerCap"), pos=(0, 1.85, 0.22), scale=(0.36, 0.04, 0.2)),
        obj("CapBadge", mesh("Sphere", "Materials/Badge"), pos=(0, 1.93, 0.22), scale=(0.1, 0.1, 0.05)),
        obj("Badge", mesh("Gem", "Materials/Badge"), pos=(0.14, 1.25, 0.27), scale=(0.14, 0.14, 0.05)),
        obj("ArmL", mesh("Capsule", "Materials/Officer"), pos=(-0.33, 1.05, 0.3), rot=(70, 0, 0), scale=(0.13, 0.28, 0.13)),
        obj("ArmR", mesh("Capsule", "Materials/Officer"), pos=(0.33, 1.05, 0.3), rot=(70, 0, 0), scale=(0.13, 0.28, 0.13)),
        obj("DeskFront", mesh("Box", "Materials/DeskWood"), pos=(0, 0.45, 1.11), scale=(1.22, 0.9, 0.02)),
        shadow(1.2),
    ]


def push_dust():
    """Dust thrown up where a block is pushed."""
    return comp("ParticleBurst", color="#d9c29aff", count=30, speed=3.0, lifetime=0.7, size=0.35, gravity=2.0, offset=[0, 0.4, 0])


def crash_sparks():
    """Red and gold sparks where the character hits an obstacle."""
    return comp("ParticleBurst", color="#ff6b57ff", count=36, speed=5.5, lifetime=0.5, size=0.22, gravity=6.0, offset=[0, 1.0, 0])


def hit_shake():
    """A hit shakes the view for a moment."""
    return comp("ActivationBinding", calls=[call("Main Camera", "CameraShake", "Shake")])


def water_splash():
    """A splash of white water where the shark takes a swimmer."""
    return comp("ParticleBurst", color="#e8f7ffff", count=48, speed=4.5, lifetime=0.8, size=0.28, gravity=9.0, offset=[0, 0.3, 0])


def gate_flash(colour):
    """A white flash over a gate's panel when it is passed, with a burst of sparks in the gate's colour."""
    return obj("Flash", mesh("Box", "Materials/Flash"), comp("TimeToLive", LifeTime=0.25),
               comp("ParticleBurst", color=colour, count=40, speed=6.0, lifetime=0.7, size=0.28, gravity=6.0),
               pos=(0, 1.4, -0.1), scale=(2.4, 3.0, 0.05), active=False)

# ---- hazards and set pieces ------------------------------------------------------------------------
# Obstacles, walls, the cage, props and clean-up volumes; the bridge; the water section with its swimmers.
# Clean-up volumes sit only where the character can arrive after its level has ended (below the bridge's
# fall, beside and below the props' road), so they never take the character during a run.

HAZARD_MATERIALS = {
    "Barrier": "#e8532bff", "Stripe": "#f5f5f5ff", "Wall": "#8a8f99ff", "Cage": "#4a4a4aff", "Crate": "#b07a3cff",
    "Wood": "#8b5a2bff", "Chasm": "#141a24ff", "Swimsuit": "#ff4f8bff", "SwimsuitM": "#2b6cffff", "Blood": "#b0101aff",
    "Flee": "#ffffff00", "Fin": "#5b6b7aff",
}


def obstacle(name, x, z, width=1.8, effect=True):
    """A barrier whose volume ends the level; with or without a hit effect."""
    settings = {"Name": name, "Coins": 0.0}
    if effect:
        settings["effect"] = "templates/crash.json"
    return obj(name, comp("Obstacles", **settings), pos=(x, 0, z), children=[
        obj("Bar", mesh("Box", "Materials/Barrier"), pos=(0, 0.9, 0), scale=(width, 0.35, 0.3)),
        obj("Stripe", mesh("Box", "Materials/Stripe"), pos=(0, 0.9, -0.16), scale=(width * 0.3, 0.36, 0.02)),
        obj("PostL", mesh("Box", "Materials/Wall"), pos=(-width / 2 + 0.1, 0.5, 0), scale=(0.15, 1.0, 0.15)),
        obj("PostR", mesh("Box", "Materials/Wall"), pos=(width / 2 - 0.1, 0.5, 0), scale=(0.15, 1.0, 0.15)),
        trigger("Volume", (0, 0, 0), (width, 2.0, 0.5), [call("..", "Obstacles", "DeathTrigger")]),
    ])


def wall_section(name, z0, z1, guarded):
    """A walled stretch: entering holds the steering and disarms the obstacles inside; leaving restores both."""
    length = z1 - z0
    kids = [obj("WallL", mesh("Box", "Materials/Wall"), pos=(-3.4, 1.2, length / 2), scale=(0.4, 2.4, length)),
            obj("WallR", mesh("Box", "Materials/Wall"), pos=(3.4, 1.2, length / 2), scale=(0.4, 2.4, length)),
            obj("Switch", comp("Obstacles", Name="wall")),
            trigger("Enter", (0, 0, 0), (8, 3, 0.6), [call("../Switch", "Obstacles", "PlayerCollidedWithWall")]),
            trigger("Exit", (0, 0, length), (8, 3, 0.6), [call("../Switch", "Obstacles", "PlayerNotCollidedWithWall")])]
    kids += guarded
    return obj(name, pos=(0, 0, z0), children=kids)


def cage(name, x, z, release_before=8.0):
    """A cage on a spring under its holder; the release volume ahead of it drops it into the lane."""
    hang = 4.2
    return obj(name, pos=(x, 0, z), children=[
        obj("Holder", comp("CageUpper", Obstacle="./Cage", CageSpring="./Cage"), comp("RigidBody", isKinematic=True, useGravity=False),
            mesh("Box", "Materials/Wall"), pos=(0, hang + 2.2, 0), scale=(1, 1, 1), children=[
                obj("Beam", mesh("Box", "Materials/Wall"), pos=(0, 0.1, 0), scale=(2.4, 0.2, 0.3)),
                obj("Cage", comp("RigidBody", mass=2.0, useGravity=False),
                    comp("SpringJoint", connectedBody="..", spring=400.0, damper=8.0),
                    comp("Obstacles", Name="cage", effect="templates/crash.json"),
                    comp("SceneTweenSet", tweens=[{"kind": "move", "to": [x, 0, z], "duration": 0.45, "ease": "inSine", "autoPlay": False}]),
                    pos=(0, -2.2, 0), children=[
                        obj("Top", mesh("Box", "Materials/Cage"), pos=(0, 2.1, 0), scale=(1.7, 0.12, 1.7)),
                        obj("Bottom", mesh("Box", "Materials/Cage"), pos=(0, 0.04, 0), scale=(1.7, 0.08, 1.7)),
                    ] + [obj("Bar%d" % i, mesh("Box", "Materials/Cage"), pos=(bx, 1.05, bz), scale=(0.07, 2.1, 0.07))
                         for i, (bx, bz) in enumerate([(-0.8, -0.8), (0.8, -0.8), (-0.8, 0.8), (0.8, 0.8), (0, -0.8), (0, 0.8), (-0.8, 0), (0.8, 0)])] + [
                        trigger("Volume", (0, 0, 0), (1.6, 2.0, 1.6), [call("..", "Obstacles", "DeathTrigger")]),
                    ]),
            ]),
        trigger("Release", (-x, 0, -release_before), (8, 3, 0.6), [call("../Holder", "CageUpper", "ReleaseCage")]),
        # The holder runs on a gantry across the road, so once the cage has dropped it is seen hanging from
        # something and not floating (the posts stand outside the lane, at the road's middle whatever x).
        obj("Gantry", pos=(-x, 0, 0), children=[
            obj("Beam", mesh("Box", "Materials/LampPole"), pos=(0, hang + 2.85, 0), scale=(9.2, 0.3, 0.35)),
            obj("PostL", mesh("Box", "Materials/LampPole"), pos=(-4.45, (hang + 3.0) / 2, 0), scale=(0.3, hang + 3.0, 0.3)),
            obj("PostR", mesh("Box", "Materials/LampPole"), pos=(4.45, (hang + 3.0) / 2, 0), scale=(0.3, hang + 3.0, 0.3)),
            obj("FootL", mesh("Box", "Materials/LampPole"), pos=(-4.45, 0.1, 0), scale=(0.7, 0.2, 0.7)),
            obj("FootR", mesh("Box", "Materials/LampPole"), pos=(4.45, 0.1, 0), scale=(0.7, 0.2, 0.7)),
        ]),
    ])


def props(name, z, places):
    """Crates on a short stretch of solid road that sound when the character bumps them; knocked-off crates
    fall into the clean-up volumes beside and beyond the stretch."""
    length = 16.0
    kids = [obj("Road", comp("BoxCollider", size=[7, 0.5, length], center=[0, -0.25, 0]), pos=(0, 0, length / 2))]
    for i, (x, dz) in enumerate(places):
        kids.append(obj("Crate%d" % i, comp("Extras"), comp("RigidBody", mass=0.6), comp("BoxCollider", size=[0.8, 0.8, 0.8]),
                        mesh("RoundedBox", "Materials/Crate"), pos=(x, 0.41, dz), scale=(0.8, 0.8, 0.8)))
    for side, x in (("CleanupL", -7.5), ("CleanupR", 7.5)):
        kids.append(obj(side, comp("Destroyer"), comp("BoxCollider", size=[4, 6, length + 8], isTrigger=True), pos=(x, -3, length / 2)))
    kids.append(obj("CleanupEnd", comp("Destroyer"), comp("BoxCollider", size=[20, 4, 8], isTrigger=True), pos=(0, -4, length + 5)))
    return obj(name, pos=(0, 0, z), children=kids)


def bridge(name, z, length=16.0, tilt=0.0, deck=1.6):
    """A narrow deck over a chasm. Entering hands the character to physics and narrows the lane; stepping
    off the deck falls through the death volume onto the pit's floor, where the camera still sees it; the far
    end gives the lane back. Far below, a clean-up volume takes whatever falls past the pit."""
    half = length / 2
    player = "PlayerRoot/Player"
    enter = [call(player, "RigidBody", "SetKinematic", False), call("..", "Bridge", "ChangePlayerPhysics", "before"),
             call("..", "Bridge", "PlayermoveLimit", "before")]
    leave = [call("..", "Bridge", "ChangePlayerPhysics", "after"), call("..", "Bridge", "PlayermoveLimit", "after"),
             call(player, "RigidBody", "SetKinematic", True)]
    b = obj(name, comp("Bridge", Player=player), pos=(0, 0, z), rot=(0, 0, tilt), children=[
        # The chasm lies level however the deck is tilted: a pit under the road's gap.
        obj("Chasm", rot=(0, 0, -tilt), children=chasm(length + 1.0)),
        obj("Deck", comp("BoxCollider", size=[deck, 0.5, length + 0.6], center=[0, -0.25, 0])),
        obj("Planks", mesh("Box", "Materials/Planks"), pos=(0, 0.0, 0), scale=(deck, 0.14, length + 0.6)),
        obj("RopeL", mesh("Box", "Materials/Wood"), pos=(-deck / 2 - 0.05, 0.9, 0), scale=(0.05, 0.05, length)),
        obj("RopeR", mesh("Box", "Materials/Wood"), pos=(deck / 2 + 0.05, 0.9, 0), scale=(0.05, 0.05, length)),
        trigger("Before", (0, 0, -half + 0.8), (8, 3, 0.6), enter),
        trigger("After", (0, 0, half - 0.3), (8, 3, 0.6), leave),
        trigger("Death", (0, -3.5, 0), (14, 2, length + 2), [call("..", "Bridge", "DeathTrigger")], center=(0, 0, 0)),
        # Far below the pit's floor: for whatever falls past the pit.
        obj("Cleanup", comp("Destroyer"), comp("BoxCollider", size=[40, 10, length + 60], isTrigger=True), pos=(0, -110, 10)),
    ])
    b["_gap"] = (z - (length + 1.0) / 2, z + (length + 1.0) / 2, True)
    return b


CHASM_WIDTH, CHASM_DEPTH = 14.0, 9.0


def chasm(length):
    """A pit of layered rock across the road and the lawns: walls, a floor far down, boulders on it, and
    broken stone along its rims."""
    w, d = CHASM_WIDTH, CHASM_DEPTH
    rock = "Materials/ChasmRock"
    kids = [obj("Floor", mesh("Box", rock), pos=(0, -d - 0.25, 0), scale=(w + 2, 0.5, length + 2)),
            # A fall ends on the pit's floor, in sight, instead of through it and out of the picture.
            obj("FloorBody", comp("BoxCollider", size=[w + 2, 0.5, length + 2]), pos=(0, -d - 0.25, 0)),
            obj("WallL", mesh("Box", rock), pos=(-w / 2 - 0.5, -d / 2, 0), scale=(1.0, d, length + 2)),
            obj("WallR", mesh("Box", rock), pos=(w / 2 + 0.5, -d / 2, 0), scale=(1.0, d, length + 2)),
            obj("WallFar", mesh("Box", rock), pos=(0, -d / 2, length / 2 + 0.5), scale=(w + 2, d, 1.0)),
            obj("WallNear", mesh("Box", rock), pos=(0, -d / 2, -length / 2 - 0.5), scale=(w + 2, d, 1.0))]
    rng = random.Random("chasm%.1f" % length)
    for i in range(5):
        s = rng.uniform(1.2, 2.4)
        kids.append(obj("Boulder%d" % i, mesh("Sphere", "Materials/Boulder"),
                        pos=(rng.uniform(-w / 2 + 1, w / 2 - 1), -d + s * 0.25, rng.uniform(-length / 2 + 1, length / 2 - 1)),
                        scale=(s, s * 0.7, s)))
    for i, (x, z) in enumerate([(-w / 2 + 0.3, -length / 2), (w / 2 - 0.5, -length / 2 + 0.2), (-w / 2 + 0.6, length / 2),
                                (w / 2 - 0.2, length / 2 - 0.3), (-5.2, -length / 2 - 0.1), (5.4, length / 2 + 0.1)]):
        s = rng.uniform(0.5, 0.9)
        kids.append(obj("Rim%d" % i, mesh("Sphere", "Materials/Boulder"), pos=(x, 0.0, z), scale=(s * 1.4, s, s)))
    return kids


def swimmer(name, male, base_z, z, path, flee):
    """A swimmer held at its clamp x, its figure swimming a looping path until the shark comes near. The
    swimmer sits at z within a section placed at base_z; path points and the flee point are (world x, z
    from the swimmer)."""
    hold_x = -3.2
    suit = "Materials/SwimsuitM" if male else "Materials/Swimsuit"
    world = [[px, 0.0, base_z + z + pz] for px, pz in path]
    figure = obj("Figure", animator(["Swim", "Flee"], ["Flee"], initial="Swim"),
                 comp("SceneTweenSet", tweens=[{"kind": "path", "points": world, "duration": 3.0, "loops": -1,
                                                "loopType": "yoyo", "ease": "linear", "autoPlay": True}]),
                 pos=(path[0][0] - hold_x, 0, path[0][1]), children=[
                     obj("Body", mesh("Capsule", suit), pos=(0, 0.15, 0), rot=(90, 0, 0), scale=(0.32, 0.45, 0.3)),
                     obj("Head", mesh("Sphere", "Materials/Skin"), pos=(0, 0.3, 0.55), scale=(0.3, 0.3, 0.3)),
                     obj("Hair", mesh("Sphere", "Materials/Hair"), pos=(0, 0.38, 0.52), scale=(0.31, 0.2, 0.31)),
                 ])
    return obj(name, comp("Swimmer", IsMale=male, SwimmerCharacter="./Figure", FastSwimTarget="./Flee"), pos=(hold_x, 0, z),
               children=[figure, obj("Flee", pos=(flee[0] - hold_x, 0, flee[1]))])


def water_section(name, z, length, swimmers):
    """Water over the lane: the shark volumes at either end flip the character's shark flag."""
    shark = [call("..", "SharkAttack", "SharkAttackk")]
    model = "PlayerRoot/Player/Model/"
    w = obj(name, comp("SharkAttack"), pos=(0, 0, z), children=[
        obj("Water", mesh("Box", "Materials/Water"), pos=(0, -0.06, length / 2), scale=(8.4, 0.08, length)),
        *pool(length),
        obj("Bed", comp("BoxCollider", size=[12, 0.5, length + 10], center=[0, -0.25, 0]), pos=(0, -1.2, length / 2)),
        # The character turns into the shark for the water and back (the shark volumes show and hide the forms).
        trigger("SharkIn", (0, 0, 0.5), (8, 3, 0.6), shark + [call(model + "Human", activate=False), call(model + "Outfits", activate=False),
                                                              call(model + "SharkForm", activate=True)]),
        trigger("SharkOut", (0, 0, length - 0.5), (8, 3, 0.6), shark + [call(model + "SharkForm", activate=False), call(model + "Splash", activate=True),
                                                                          call(model + "Human", activate=True),
                                                                          call(model + "Outfits", activate=True)]),
    ] + swimmers)
    w["_gap"] = (z, z + length, False)
    return w


def pool(length):
    """The basin under the water: a tiled floor seen through it, and stone edges along both banks."""
    return [obj("PoolFloor", mesh("Box", "Materials/PoolTile"), pos=(0, -1.25, length / 2), scale=(8.4, 0.1, length)),
            obj("PoolWallL", mesh("Box", "Materials/PoolTile"), pos=(-4.25, -0.75, length / 2), scale=(0.1, 1.5, length)),
            obj("PoolWallR", mesh("Box", "Materials/PoolTile"), pos=(4.25, -0.75, length / 2), scale=(0.1, 1.5, length)),
            obj("PoolWallFar", mesh("Box", "Materials/PoolTile"), pos=(0, -0.75, length), scale=(8.4, 1.5, 0.1)),
            obj("EdgeL", mesh("RoundedBox", "Materials/Column"), pos=(-4.35, 0.05, length / 2), scale=(0.5, 0.2, length + 0.4)),
            obj("EdgeR", mesh("RoundedBox", "Materials/Column"), pos=(4.35, 0.05, length / 2), scale=(0.5, 0.2, length + 0.4))]


def dead_swimmer(male):
    """The figure the shark holds: kinematic body parts that burst apart after a second, and its blood."""
    suit = "Materials/SwimsuitM" if male else "Materials/Swimsuit"
    box_c = comp("BoxCollider", size=[1, 1, 1])
    # Lying across the jaws, head to the right.
    def p(n, m, material, pos, scale, collider):
        return obj(n, comp("RigidBody", mass=4.0, isKinematic=True), collider, mesh(m, material), pos=pos, rot=(0, 0, 90), scale=scale)
    parts = [p("Torso", "Capsule", suit, (0, 0, 0), (0.3, 0.3, 0.26), comp("CapsuleCollider", radius=0.5, height=2.0)),
             p("Head", "Sphere", "Materials/Skin", (0.52, 0, 0), (0.28, 0.28, 0.28), comp("SphereCollider", radius=0.5)),
             p("ArmL", "Capsule", "Materials/Skin", (0.05, 0, -0.26), (0.09, 0.2, 0.09), box_c),
             p("ArmR", "Capsule", "Materials/Skin", (0.05, 0, 0.26), (0.09, 0.2, 0.09), box_c),
             p("LegL", "Capsule", "Materials/Skin", (-0.55, 0, -0.1), (0.11, 0.24, 0.11), box_c),
             p("LegR", "Capsule", "Materials/Skin", (-0.55, 0, 0.1), (0.11, 0.24, 0.11), box_c)]
    blood = obj("Blood", active=False, children=[
        obj("Drop%d" % i, mesh("Sphere", "Materials/Blood"), pos=p, scale=(0.25, 0.25, 0.25))
        for i, p in enumerate([(0, 0.2, 0.1), (-0.3, 0.35, -0.1), (0.3, 0.3, 0.05), (0.1, 0.6, -0.2), (-0.15, 0.0, 0.25)])])
    return obj("DeadSwimmer" + ("Male" if male else "Female"), comp("BodyExplosion", BloodParticle="./Blood"), water_splash(),
               children=parts + [blood])


def hazard_templates():
    write("templates/crash.json", obj("Crash", crash_sparks(), hit_shake(), children=[
        obj("Flash", mesh("Sphere", "Materials/Barrier"), pos=(0, 1.0, 0), scale=(0.9, 0.9, 0.9)),
        obj("Spark", mesh("Sphere", "Materials/Gold"), pos=(0.4, 1.4, -0.2), scale=(0.35, 0.35, 0.35)),
        obj("Spark2", mesh("Sphere", "Materials/Gold"), pos=(-0.5, 0.7, -0.1), scale=(0.3, 0.3, 0.3))]))
    write("templates/dead_swimmer_male.json", dead_swimmer(True))
    write("templates/dead_swimmer_female.json", dead_swimmer(False))


def hand_written_levels(generated):
    """Every level file in assets/levels that this script did not write (authors' levels, from element files),
    as (object name, file): levelN.json in the order of N, then any other name in alphabetical order. Every
    file is listed, whatever its name, so none is silently left out of the game (`--verify-levels` fails on
    a level file the scene does not list)."""
    import re
    found = []
    for f in os.listdir(os.path.join(ROOT, "levels")):
        rel = "levels/" + f
        if not f.endswith(".json") or rel in generated:
            continue
        m = re.fullmatch(r"level(\d+)\.json", f)
        key = (0, int(m.group(1)), "") if m else (1, 0, f)
        with open(os.path.join(ROOT, rel)) as fh:
            found.append((key, json.load(fh).get("name", f[:-5]), rel))
    return [(name, rel) for _, name, rel in sorted(found)]


def write_elements():
    """The element files levels place by name (docs/content.md): one course element each, standing at its own
    origin with every reference relative to itself, so a level sets what differs with `with` beside the include."""
    elements = element_objects()
    for name, element in elements.items():
        write("templates/elements/%s.json" % name, element)
    return sorted(elements)


KITE_LAUNCH = 14.0  # metres before a kite at which the character sends it up
KITE_CLIMB = 12.0  # degrees above the road at which a kite climbs away


def controller_elements():
    """Objects the finger moves besides the character, for levels to place (docs/content.md, Pointer controllers):
    a paper plane that flies ahead and banks as the run steers (`Player`), a lantern over the road that stays under
    the finger (`DragMovement`) and a kite that climbs away the faster the higher the score (`DragObject`)."""
    paper = "Materials/Paper"
    return {
        "paper_plane": obj("PaperPlane", comp("Player", minX=-2.5, maxX=2.5, speed=0.12, sensitivity=6.0), children=[
            obj("WingL", mesh("Box", paper), pos=(-0.26, 0, 0), rot=(0, 0, 14), scale=(0.5, 0.03, 1.0)),
            obj("WingR", mesh("Box", paper), pos=(0.26, 0, 0), rot=(0, 0, -14), scale=(0.5, 0.03, 1.0)),
            obj("Keel", mesh("Box", paper), pos=(0, -0.08, 0.05), scale=(0.04, 0.16, 0.9))]),
        "lantern": obj("Lantern", comp("DragMovement"), children=[
            # A cord long enough to run out of the top of the view, so the lantern is seen hanging from above.
            obj("Cord", mesh("Cylinder", "Materials/LampPole"), pos=(0, 5.3, 0), scale=(0.03, 5.0, 0.03)),
            obj("Light", mesh("Sphere", "Materials/Lantern"), scale=(0.55, 0.7, 0.55)),
            obj("Cap", mesh("Cylinder", "Materials/PagodaRoof"), pos=(0, 0.38, 0), scale=(0.3, 0.04, 0.3))]),
        # The kite's advance is counted per frame and grows with the score, so it would be out of sight long
        # before the character came by (at once at 120 fps): it waits on the verge and takes off only as the
        # character comes within KITE_LAUNCH of it, climbing ahead at KITE_CLIMB degrees, so it is seen going at
        # either rate (a few seconds at 60 fps, more than one at 120). Levels place several along a stretch.
        "kite": obj("Kite", children=[
            obj("Flyer", comp("DragObject", forwardSpeed=0.02, minX=-4.0, maxX=4.0), pos=(0, 1.8, 0), rot=(-KITE_CLIMB, 0, 0),
                active=False, children=[
                    obj("Sail", mesh("Box", "Materials/BlockD"), rot=(0, 0, 45), scale=(1.1, 1.1, 0.04)),
                    obj("Spar", mesh("Box", "Materials/LampPole"), scale=(0.05, 1.5, 0.06)),
                    obj("Tail", mesh("Box", "Materials/BlockB"), pos=(0, -1.3, 0.1), scale=(0.06, 1.2, 0.03))]),
            # Across the whole road from either verge.
            trigger("Launch", (0, 0, -KITE_LAUNCH), (20, 3, 0.6), [call("../Flyer", activate=True)]),
        ]),
    }


def element_objects():
    """The element files' objects by file name, as write_elements writes them."""
    elements = {
        "gate_pair_good_left": gate_pair("Gates", 0, ("Study", 20), ("Skip class", -10), good_left=True),
        "gate_pair_good_right": gate_pair("Gates", 0, ("Study", 20), ("Skip class", -10), good_left=False),
        "pickup_good": pickup("Pickup", 0, 0, 10),
        "pickup_bad": pickup("Pickup", 0, 0, -10),
        "pickup_unseen": pickup("Pickup", 0, 0, 10, renderer=False),
        "gem": gem("Gem", 0, 0),
        "quiz_two_windows": quiz("Quiz", "", 0, "", ["", ""]),
        "quiz_three_windows": quiz("Quiz", "", 0, "", ["", "", ""]),
        "quiz_picture": quiz("Quiz", "", 0, "", ["", "", ""], picture="Canvas/HUD/QuestionPanel/Pictures/Circle"),
        "obstacle": obstacle("Obstacle", 0, 0, effect=True),
        "obstacle_plain": obstacle("Obstacle", 0, 0, effect=False),
        "obstacle_wide": obstacle("Obstacle", 0, 0, width=2.6, effect=False),
        "subject_gate": subject_gate("Subject", "", 0, "Maths", "Art"),
        "blocks_two": block_set("Blocks", "", 0, [0, 10]),
        "blocks_three": block_set("Blocks", "", 0, [0, 10, 20]),
        "blocks_four": block_set("Blocks", "", 0, [0, 5, 10, 20]),
        "career": career("Student"),
        "finish": finish(""),
    }
    for world in WORLDS:
        elements["scenery_" + world] = scenery("", world=world)
    elements.update(controller_elements())
    elements.update(set_piece_elements())
    for name, element in elements.items():
        if name != "finish":  # the finish stands at the course's end; the level places every other element
            element.pop("position", None)
    return elements


CRATE_PLACES = [(0.0, 3.0), (-1.8, 6.5), (1.8, 6.5), (0.0, 10.5), (-1.8, 13.0)]
BRIDGE_LENGTHS = (12, 14, 16, 18, 20)
# The pickups shaped like what they are (pickup_model), each an element of its own: +10 or -10 as the thing is
# good or bad; a level's other score (and the glow of the other colour) goes beside the include.
MODEL_PICKUPS = {"book": 10, "notes": 10, "diploma": 10, "lamp": 10, "coffee": 10, "trophy": 10,
                 "phone": -10, "cola": -10, "snooze": -10, "junk": -10}


def set_piece_elements():
    """The set pieces as element files, each standing at its own origin. What a level changes goes beside the
    include: the world points of their tweens (`with`), the sizes and places of their parts (`place`) and the
    level's own objects inside them (`children`: a corridor's obstacles, a pool's swimmers)."""
    out = {"cage": cage("Cage", 0, 0), "corridor": wall_section("Corridor", 0, 10, []),
           "water": water_section("Water", 0, 24, []),
           "swimmer_male": swimmer("Swimmer", True, 0, 0, [(-2.4, 0), (2.4, 2), (-1.0, 4)], (1.4, 6.0)),
           "swimmer_female": swimmer("Swimmer", False, 0, 0, [(2.4, 0), (-2.4, 2), (0.5, 4)], (-1.4, 6.0))}
    for n in range(1, len(CRATE_PLACES) + 1):
        out["props_road_%d" % n] = props("Props", 0, CRATE_PLACES[:n])
    for length in BRIDGE_LENGTHS:
        out["bridge_%d" % length] = bridge("Bridge", 0, length=float(length))
    for kind, score in MODEL_PICKUPS.items():
        out["pickup_" + kind] = pickup(kind.capitalize(), 0, 0, score)
    for o in out.values():
        o.pop("_gap", None)
    return out


# ---- levels composed from element files -------------------------------------------------------------
# A level is written as includes of element files wherever an element makes exactly the object the level's
# functions built (the same children, placements and components; only its name, placement and component settings
# may differ, written beside the include): the scene the game builds is the same, and the file is small.

PLACEMENT = ("position", "rotation", "scale")


def settings_with(made, element, path, out):
    """Adds to `out` the `with` entries that turn `element`'s components into `made`'s; False if none can."""
    mc, ec = made.get("components", []), element.get("components", [])
    if [c["type"] for c in mc] != [c["type"] for c in ec]:
        return False
    for m, e in zip(mc, ec):
        if m == e:
            continue
        # An override reaches the first component of its type, and can set a setting but not take one away.
        if [c["type"] for c in ec].count(e["type"]) > 1 or set(e) - set(m):
            return False
        out[(path + ":" if path else "") + e["type"]] = {k: v for k, v in m.items() if k != "type" and e.get(k) != v}
    return True


def same_but_settings(made, element, path, out, place, extra=None):
    """Whether `made` is `element` but for component settings (collected in `out`) and the placements of its
    children (in `place`), down through the children. With `extra` (the root only), children of `made` past the
    element's own are allowed and collected there, to go beside the include."""
    if {k: v for k, v in made.items() if k not in ("components", "children") + PLACEMENT} != \
            {k: v for k, v in element.items() if k not in ("components", "children") + PLACEMENT}:
        return False
    if "include" in made or "include" in element:
        return made == element
    if path:
        moved = {}
        for k in PLACEMENT:
            if made.get(k) != element.get(k):
                if k not in made:  # an element's placement can be changed beside an include, not taken away
                    return False
                moved[k] = made[k]
        if moved:
            place[path] = moved
    if not settings_with(made, element, path, out):
        return False
    mk, ek = made.get("children", []), element.get("children", [])
    if len(mk) != len(ek) and (extra is None or len(mk) < len(ek)):
        return False
    names = [e.get("name") for e in ek]
    for m, e in zip(mk, ek):
        if "include" in m or "include" in e:
            if m != e:
                return False
            continue
        child = (path + "/" if path else "") + e["name"]
        found_with, found_place = {}, {}
        if not same_but_settings(m, e, child, found_with, found_place):
            return False
        # An override finds its child by name: a name two children share, or one with a ':', cannot be reached.
        if (found_with or found_place) and (names.count(e["name"]) > 1 or ":" in e["name"]):
            return False
        out.update(found_with)
        place.update(found_place)
    if extra is not None:
        extra.extend(mk[len(ek):])
    return True


def prop_elements():
    """Roadside props as element files, one per kind and side of the road (templates/props/): a level's scenery
    places them, with its own placement, size and materials beside each include."""
    kinds = sorted({k for look in WORLDS.values() for k in look["props"]})
    out = {}
    for kind in kinds:
        for side, x in (("left", -8.0), ("right", 8.0)):
            out["templates/props/%s_%s.json" % (kind, side)] = prop(kind, "Prop", x, 0, random.Random(kind))
    # Towers and mesas are sized at random: a level's sizes go beside the include (`place`). A tower's rows of
    # windows follow its height and their lights its place along the road, so there is a file for each number
    # of rows and each of the three patterns of lit windows.
    for rows in TOWER_ROWS:
        for side, x in (("left", -1), ("right", 1)):
            for lights in range(3):
                out["templates/props/tower%d_%s_%d.json" % (rows, side, lights)] = \
                    tower("Prop", 8.0 * x, lights, x, 4.0, rows * 2.4 + 0.5, "TowerA")
    # What stands far off: one shape per world, placed and sized by the level.
    for world, look in WORLDS.items():
        out["templates/props/far_%s.json" % world] = far_scenery(world, random.Random(world))[0]
    return out


def include_of(made, elements):
    """The shortest include line that makes `made` from an element file (by its file), or None. Children of
    `made` past the element's own go beside the include, composed themselves."""
    made = json.loads(json.dumps(made))
    best = None
    for file, element in elements.items():
        root_made = {k: v for k, v in made.items() if k not in PLACEMENT + ("name",)}
        root_element = {k: v for k, v in element.items() if k not in PLACEMENT + ("name",)}
        with_, place, extra = {}, {}, []
        if not same_but_settings(root_made, root_element, "", with_, place, extra):
            continue
        line = {"include": file}
        if made["name"] != element["name"]:
            line["name"] = made["name"]
        for k in PLACEMENT:
            if made.get(k) != element.get(k):
                if k not in made:  # the element's own placement cannot be taken away beside an include
                    break
                line[k] = made[k]
        else:
            if with_:
                line["with"] = with_
            if place:
                line["place"] = place
            if extra:
                line["children"] = [compose_object(k, elements) for k in extra]
            if best is None or len(json.dumps(line)) < len(json.dumps(best)):
                best = line
    return best


def compose_object(o, elements):
    """`o` as the include of an element file if one makes it, else written out with its children composed."""
    if "include" in o:
        return o
    line = include_of(o, elements)
    if line:
        return line
    if o.get("children"):
        return dict(o, children=[compose_object(k, elements) for k in o["children"]])
    return o


def expanded(o, elements):
    """What the loader builds from a composed object: includes of the given element files opened, with their
    name, placement, `with`, `place` and `children` applied (docs/content.md). The generator checks with it
    that every level it writes composed builds the objects it made."""
    if "include" not in o or o["include"] not in elements:
        if "children" in o:
            return dict(o, children=[expanded(k, elements) for k in o["children"]])
        return o
    e = expanded(json.loads(json.dumps(elements[o["include"]])), elements)
    for k in ("name", "tag", "active") + PLACEMENT:
        if k in o:
            e[k] = o[k]

    def child(path):
        at = e
        for part in path.split("/") if path else []:
            at = next(k for k in at.get("children", []) if k.get("name") == part)
        return at
    for key, settings in o.get("with", {}).items():
        path, _, type_ = key.rpartition(":")
        target = next(c for c in child(path)["components"] if c["type"] == type_)
        target.update(settings)
    for path, placement in o.get("place", {}).items():
        child(path).update(placement)
    if "children" in o:
        e["children"] = e.get("children", []) + [expanded(k, elements) for k in o["children"]]
    return e


def composed(layout, elements, props):
    """The level with each child an element file makes written as its include, and the props of its scenery too."""
    files = {"templates/elements/%s.json" % k: v for k, v in elements.items()}
    files = json.loads(json.dumps(files))
    kids = []
    for child in layout.get("children", []):
        if child.get("name") == "Scenery" and "include" not in child:
            child = dict(child, children=[compose_object(k, props) for k in child.get("children", [])])
        kids.append(compose_object(child, files))
    out = dict(layout, children=kids)
    every = dict(files, **props)
    if expanded(out, every) != json.loads(json.dumps(layout)):
        sys.exit("make_scene: the composed %s does not build what was made" % layout.get("name"))
    return out


def as_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def short_float(x):
    """The fewest digits that the game reads back as the same 32-bit float (it reads every number as a double,
    then keeps a float): a placement of 3.5311655283382386 is written 3.5311655."""
    if not isinstance(x, float) or x.is_integer():
        return x
    want = as_float32(x)
    for digits in range(1, 18):
        t = float("%.*g" % (digits, x))
        if as_float32(t) == want:
            return t
    return x


def short_placements(o):
    """Every placement in a level line written with short_float: position, rotation and scale of objects and of
    the children an include places."""
    if isinstance(o, list):
        return [short_placements(v) for v in o]
    if not isinstance(o, dict):
        return o
    out = {}
    for k, v in o.items():
        if k in PLACEMENT and isinstance(v, list):
            out[k] = [short_float(x) for x in v]
        elif k in ("children", "place") or isinstance(v, dict) and k not in ("with", "components"):
            out[k] = short_placements(v)
        else:
            out[k] = v
    return out


def write_level(rel, layout):
    """A composed level as authors write one by hand: an element a line (the scenery's too)."""
    one_gem_look(layout)
    layout = short_placements(layout)
    line = lambda o: json.dumps(o, separators=(", ", ": "))
    def children(kids, pad):
        return ",\n".join(pad + line(k) for k in kids)
    head = {k: v for k, v in layout.items() if k != "children"}
    kids = []
    for k in layout.get("children", []):
        if "include" not in k and k.get("name") == "Scenery":
            rest = {key: v for key, v in k.items() if key != "children"}
            kids.append("  " + line(rest)[:-1] + ', "children": [\n' + children(k.get("children", []), "    ") + "\n  ]}")
        else:
            kids.append("  " + line(k))
    text = line(head)[:-1] + ', "children": [\n' + ",\n".join(kids) + "\n]}\n"
    json.loads(text)  # still one JSON document
    path = os.path.join(ROOT, rel)
    with open(path, "w") as f:
        f.write(text)


def write_props():
    props = prop_elements()
    for rel, o in props.items():
        write(rel, o)
    return props


# ---- write -----------------------------------------------------------------------------------------


def level_order(rel):
    """Where a level file stands in the game: levels/levelN.json by N, then any other name alphabetically."""
    import re
    m = re.fullmatch(r"levels/level(\d+)\.json", rel)
    return (0, int(m.group(1)), "") if m else (1, 0, rel)


def main():
    import levels_early  # noqa: E402  (beside this file; they take this module as `g`, so no import cycle)
    import levels_late  # noqa: E402
    this = sys.modules[__name__]
    generated = levels_early.levels(this) + levels_late.levels(this)
    elements, props = element_objects(), write_props()
    write("templates/sparkle.json", sparkle_template())
    write("templates/gem_sparkle.json", gem_sparkle_template())
    write_elements()
    write_question_bank()
    faults = ["%s: %s" % (rel, f) for _, rel, layout in generated for f in quiz_room_faults(layout)]
    faults += hand_written_quiz_faults({rel for _, rel, _ in generated}, elements)
    if faults:
        sys.exit("\n".join(faults))
    for _, rel, layout in generated:
        write_level(rel, composed(layout, elements, props))
    hazard_templates()
    authored = hand_written_levels({rel for _, rel, _ in generated})
    # Generated and hand-written levels together in the order of their numbers.
    listed = sorted([(n, rel) for n, rel, _ in generated] + authored, key=lambda l: level_order(l[1]))
    scene = {"name": "game", "objects": [materials(), camera(), *managers([n for n, _ in listed]),
                                         course(), player(),
                                         # Each level's objects are made when it comes up (lazy), not all forty at load.
                                         obj("Levels", children=[{"include": rel, "lazy": True} for _, rel in listed]),
                                         ui()]}
    write("scenes/game.json", scene)

if __name__ == "__main__":
    # --assets DIR writes into another copy of the assets (the tests run it on one of their own).
    if len(sys.argv) == 3 and sys.argv[1] == "--assets":
        ROOT = sys.argv[2]
    elif len(sys.argv) != 1:
        sys.exit("usage: tools/scenegen/make_scene.py [--assets DIR]")
    sys.exit(main())
