"""Scene objects of a letter to write stroke by stroke (WritingHandler pages).

Import it from a generator next to it:

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import writing_letter as wl

Functions (world units; y up; the camera shows 16 x 9):

writing_letter(letter, name, centre, em, form="isolated", active=True) -> dict
    One scene object named `name` at world `centre` for `letter`, a parsed
    content/letters/*.json; `em` is world units per font size (the tracing lessons use 6).
    `form` picks the form to write (one of the letter file's forms: "isolated", "joined" - the
    initial form -, "medial" or "final"; a letter without the form fails).
    Children:
      "Glyph"    the letter's picture: a pale Text of the form, `em` high;
      "Body"     tag "Letter": a trigger box over the letter's strokes (sampling area);
      "Stroke<k>" one per stroke, in writing order: TracingPart {order, priority, ends};
                 body strokes take priority 1, 2, ...; a dot takes the priority after the
                 body strokes listed before it, so it may be written once they are; `ends`
                 is where the stroke's own way starts and ends, so the page can tell the
                 strokes that touch (one pen motion) and let a stroke begin near its start;
      "Points"   "Point<i>" children, tag "TracingPoint": a trigger circle with
                 TracingPoint {index (from 1), single_touch (dots)}; points lie along each
                 stroke's ink (content/writing/ink_paths.json, made by
                 scripts/make_writing_paths from the font; without it on the arc of a radial
                 stroke, on the segment of a linear one), one point on a dot; a point where
                 another stroke passes is shared, and each stroke's order is the sequence of
                 points its own path runs through;
      "Starts"   a numbered badge at the first point of every pen stroke: a stroke whose way
                 starts within START_TOLERANCE of where the one before it ends is written on
                 from it in the same motion, and has none of its own.
    Letters without the form raise ValueError naming the letter and the form.

writing_background(centre, size, name="WritingBackground") -> dict
    The tag "Background" trigger box of world `size` [w, h] around the letters: reaching it
    fails the stroke in progress. Put it behind the letters (it sits at z 2).

writing_templates() -> dict
    The scene templates a WritingHandler needs, to merge into the scene's "templates":
    "WritingLine" (tag "LineRenderer": LineRenderer + LineRendererAttributes with colours)
    and "WritingDot" (tag "CirclePoint": a round dot Sprite).

writing_page_objects(letter_objects, prefix, gm=None, lastpart=None, hand=True,
                     show_cursor=False) -> (objects, templates)
    The objects of one writing page, to put under the scene object at path `prefix`
    ("" for the scene root, else e.g. "Part4"): "Letters" (WritingHandler, with
    `letter_objects` - results of writing_letter - as its children and its `letters`),
    "Hand" (the hand cursor, when `hand`) and "WritingSounds" (positive, wrong, cheer).
    `gm` is the scene path of the page's GameManager object (or None: a page without a word
    game), `lastpart` the path of the page hidden 1.5 s after the letter is done (None: none).
    The handler's startTolerance is START_TOLERANCE.
    Add writing_background(...) yourself (its size depends on the page's layout) and merge
    `templates` into the scene's templates.

Letter files use em units (1 = the font size), x right, y up, origin at the centre of the box
the font gives the letter, as the tracing lessons do.
"""
import json
import math
import os

PERSIAN_DIGITS = "۰۱۲۳۴۵۶۷۸۹"
GHOST = "#7a67a3"     # the letter to write over: dark enough to read (4.6:1 on the page)
BADGE = "#4a3566"      # behind a stroke's white order number
LINE_COLOURS = ["#ff7a59", "#3fa7d6", "#59cd90", "#f6ae2d", "#ee6c8a"]  # bright beside the letter
POINT_RADIUS = 0.3        # world units: a tracing point's collider
POINT_SPACING = 0.8       # world units between neighbouring points of a stroke
# World units: a stroke may begin this near its start, and strokes whose end and next start
# lie this near are one pen motion (at em 5, 0.22 em: the joins of ج, ک, ب's forms, not the
# lift before ک's top stroke or between م's head and tail).
START_TOLERANCE = 1.1
LETTER_MARGIN = 0.45      # world units the "Letter" box reaches past the strokes
INK_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "content", "writing",
                        "ink_paths.json")
_INK = None
LINE_TEMPLATE = "WritingLine"
DOT_TEMPLATE = "WritingDot"


def _r3(v):
    return round(v, 3)


def _pt(v):
    return [_r3(v[0]), _r3(v[1])]


def _persian(n):
    return "".join(PERSIAN_DIGITS[int(d)] for d in str(n))


def _form(letter, form):
    for f in letter.get("forms", []):
        if f.get("form") == form:
            return f
    raise ValueError("letter %r has no %r form; write its isolated form or add the form to its letter file"
                     % (letter.get("name"), form))


def ink_paths():
    """content/writing/ink_paths.json (by letter name and form: each stroke's ink centre line),
    or {} when it is not there."""
    global _INK
    if _INK is None:
        try:
            with open(INK_FILE, encoding="utf-8") as f:
                _INK = json.load(f)
        except FileNotFoundError:
            _INK = {}
    return _INK


def _densify(way, step):
    out = [way[0]]
    for a, b in zip(way, way[1:]):
        n = max(1, int(math.dist(a, b) / step))
        out += [(a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(1, n + 1)]
    return out


def stroke_path(st, em, ink=None):
    """The stroke's own way, start to end, as world offsets from the letter frame's origin,
    densely sampled (about every 0.05 world units): along its ink's centre line `ink` (em units)
    when given, else along the arc or segment its letter file gives."""
    fill = st["fill"]
    if ink:
        way = [(p[0] * em, p[1] * em) for p in ink]
        return way if fill == "point" else _densify(way, 0.05)
    if fill == "radial":
        c, s = st["centre"], st["start"]
        r = math.hypot(s[0] - c[0], s[1] - c[1])
        base = math.atan2(s[1] - c[1], s[0] - c[0])
        sign = 1 if st["turn"] == "cw" else -1
        sweep = math.radians(float(st["sweep"]))
        n = max(2, int(r * em * sweep / 0.05) + 1)
        return [((c[0] + r * math.cos(base - sign * sweep * k / (n - 1))) * em,
                 (c[1] + r * math.sin(base - sign * sweep * k / (n - 1))) * em) for k in range(n)]
    if fill == "linear":
        a, b = (st["to"], st["from"]) if st.get("flip") else (st["from"], st["to"])
        n = max(2, int(math.hypot(b[0] - a[0], b[1] - a[1]) * em / 0.05) + 1)
        return [((a[0] + (b[0] - a[0]) * k / (n - 1)) * em, (a[1] + (b[1] - a[1]) * k / (n - 1)) * em)
                for k in range(n)]
    if fill == "point":
        return [(st["start"][0] * em, st["start"][1] * em)]
    raise ValueError("stroke fill %r is not radial, linear or point" % fill)


def _along(path, spacing):
    """Points at about `spacing` along the path, both ends kept, at least two."""
    total = sum(math.dist(path[i], path[i + 1]) for i in range(len(path) - 1))
    n = max(1, round(total / spacing))
    want = [total * k / n for k in range(n + 1)]
    out, run, j = [], 0.0, 0
    for i in range(len(path) - 1):
        seg = math.dist(path[i], path[i + 1])
        while j < len(want) and want[j] <= run + seg + 1e-9:
            t = 0 if seg == 0 else (want[j] - run) / seg
            out.append((path[i][0] + (path[i + 1][0] - path[i][0]) * t, path[i][1] + (path[i + 1][1] - path[i][1]) * t))
            j += 1
        run += seg
    while len(out) < len(want):
        out.append(path[-1])
    return out


def _priorities(strokes):
    out, bodies = [], 0
    for st in strokes:
        if st["fill"] == "point":
            out.append(bodies + 1)
        else:
            bodies += 1
            out.append(bodies)
    return out


def letter_points(strokes, em, inks=None, radius=POINT_RADIUS, spacing=POINT_SPACING):
    """(points, orders): points as [(x, y, single_touch, radius)] (index = position + 1) and
    each stroke's order, the indexes its own path runs through, repeats collapsed. `inks`: each
    stroke's ink centre line (or None), as ink_paths() gives them."""
    inks = inks or [None] * len(strokes)
    paths = [stroke_path(st, em, ink) for st, ink in zip(strokes, inks)]
    points = []
    for st, path in zip(strokes, paths):
        if st["fill"] == "point":
            # A dot is its own point, however near the next dot or the body.
            points.append([path[0][0], path[0][1], True, radius])
            continue
        for p in _along(path, spacing):
            # Colliders never overlap: a point where one already lies is that point.
            if all(math.dist(p, q[:2]) >= q[3] + radius for q in points):
                points.append([p[0], p[1], False, radius])
    # Close dots (the three of a letter like ش) share the room between them.
    for i, q in enumerate(points):
        if q[2]:
            near = min([math.dist(q[:2], o[:2]) for j, o in enumerate(points) if j != i] or [2 * radius])
            q[3] = _r3(max(0.12, min(radius, 0.48 * near)))
    for i, q in enumerate(points):
        if not q[2]:
            near = min([math.dist(q[:2], o[:2]) - o[3] for j, o in enumerate(points) if j != i and o[2]] or [radius])
            q[3] = _r3(max(0.12, min(radius, 0.96 * near)))
    orders = []
    for path in paths:
        order = []
        for p in path:
            hit = [i + 1 for i, q in enumerate(points) if math.dist(p, q[:2]) <= q[3]]
            if hit and (not order or order[-1] != hit[-1]):
                order.append(hit[-1])
        orders.append(order)
    return [tuple(q) for q in points], orders


def _start_badge(n, at):
    return {"name": "Start%d" % n, "position": _pt(at), "z": -0.5, "order": 8, "components": [
        {"type": "Sprite", "image": "art/write_dot.svg", "size": [0.5, 0.5], "color": BADGE}],
        "children": [{"name": "Digit", "order": 9, "components": [
            {"type": "Text", "text": _persian(n), "fontSize": 0.34, "bold": True, "color": "#ffffff"}]}]}


def writing_letter(letter, name, centre, em, form="isolated", active=True):
    f = _form(letter, form)
    strokes = f["strokes"]
    if not strokes:
        raise ValueError("letter %r form %r has no strokes" % (letter.get("name"), form))
    inks = ink_paths().get(letter.get("name"), {}).get(form)
    if inks is not None and len(inks) != len(strokes):
        inks = None  # made for another version of the letter file
    points, orders = letter_points(strokes, em, inks)
    for k, order in enumerate(orders):
        if not order:
            raise ValueError("letter %r form %r stroke %d passes no tracing point" % (letter.get("name"), form, k + 1))
    children = [{"name": "Glyph", "order": 1, "components": [
        {"type": "Text", "text": f["text"], "fontSize": em, "color": GHOST}]}]
    xs = [p[0] for st in strokes for p in st["region"]]
    ys = [p[1] for st in strokes for p in st["region"]]
    box_c = ((min(xs) + max(xs)) / 2 * em, (min(ys) + max(ys)) / 2 * em)
    box = ((max(xs) - min(xs)) * em + 2 * LETTER_MARGIN, (max(ys) - min(ys)) * em + 2 * LETTER_MARGIN)
    children.append({"name": "Body", "tag": "Letter", "position": _pt(box_c), "z": 1, "components": [
        {"type": "Collider", "shape": "box", "size": _pt(box), "isTrigger": True}]})
    ends = [None if st["fill"] == "point" else (lambda w: (w[0], w[-1]))(stroke_path(st, em, inks[k] if inks else None))
            for k, st in enumerate(strokes)]
    for k, (order, priority) in enumerate(zip(orders, _priorities(strokes))):
        part = {"type": "TracingPart", "order": order, "priority": priority}
        if ends[k]:
            part["ends"] = [_pt(ends[k][0]), _pt(ends[k][1])]
        children.append({"name": "Stroke%d" % (k + 1), "components": [part]})
    goes_on = [k > 0 and ends[k] is not None and ends[k - 1] is not None and
               math.dist(ends[k - 1][1], ends[k][0]) <= START_TOLERANCE for k in range(len(strokes))]
    children.append({"name": "Points", "children": [
        {"name": "Point%d" % (i + 1), "tag": "TracingPoint", "position": _pt(p[:2]), "z": -1, "components": [
            {"type": "Collider", "shape": "circle", "radius": p[3], "isTrigger": True},
            {"type": "TracingPoint", "index": i + 1, "single_touch": p[2]}]}
        for i, p in enumerate(points)]})
    pen_starts = [order for k, order in enumerate(orders) if not goes_on[k]]
    children.append({"name": "Starts", "children": [
        _start_badge(n + 1, points[order[0] - 1][:2]) for n, order in enumerate(pen_starts)]})
    return {"name": name, "active": active, "position": _pt(centre), "children": children}


def writing_background(centre, size, name="WritingBackground"):
    return {"name": name, "tag": "Background", "position": _pt(centre), "z": 2, "components": [
        {"type": "Collider", "shape": "box", "size": _pt(size), "isTrigger": True}]}


def writing_templates():
    return {
        LINE_TEMPLATE: {"name": LINE_TEMPLATE, "tag": "LineRenderer", "z": -5, "order": 20, "components": [
            {"type": "LineRenderer", "worldSpace": True, "width": 0.32, "color": LINE_COLOURS[0]},
            {"type": "LineRendererAttributes", "material": LINE_COLOURS[0], "colors": LINE_COLOURS}]},
        DOT_TEMPLATE: {"name": DOT_TEMPLATE, "tag": "CirclePoint", "z": -5, "order": 21, "components": [
            {"type": "Sprite", "image": "art/write_dot.svg", "size": [0.36, 0.36]}]},
    }


def _path(prefix, name):
    return "%s/%s" % (prefix, name) if prefix else name


def writing_page_objects(letter_objects, prefix, gm=None, lastpart=None, hand=True, show_cursor=False):
    letters_path = _path(prefix, "Letters")
    sounds = _path(prefix, "WritingSounds")
    handler = {"type": "WritingHandler",
               "letters": ["%s/%s" % (letters_path, o["name"]) for o in letter_objects],
               "strokeLineTemplate": LINE_TEMPLATE, "circlePointTemplate": DOT_TEMPLATE,
               "showCursor": show_cursor, "startTolerance": START_TOLERANCE,
               "positiveSound": sounds + "/Positive", "wrongSound": sounds + "/Wrong",
               "cheeringSound": sounds + "/Cheer"}
    if gm:
        handler["GM"] = gm
    if lastpart:
        handler["lastpart"] = lastpart
    objects = [{"name": "Letters", "components": [handler], "children": list(letter_objects)},
               {"name": "WritingSounds", "children": [
                   {"name": "Positive", "components": [{"type": "AudioSource", "clip": "sounds/stroke_done.ogg"}]},
                   {"name": "Wrong", "components": [{"type": "AudioSource", "clip": "sounds/locked.ogg"}]},
                   {"name": "Cheer", "components": [{"type": "AudioSource", "clip": "sounds/cheer.ogg"}]}]}]
    if hand:
        handler["hand"] = _path(prefix, "Hand")
        objects.append({"name": "Hand", "z": -6, "order": 45, "children": [
            {"name": "Picture", "position": [0.12, -0.42], "order": 45,
             "components": [{"type": "Sprite", "image": "twemoji/1f446.svg", "size": [0.9, 0.9]}]}]})
    return objects, writing_templates()
