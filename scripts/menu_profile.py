"""The menus' profile box, leaderboard button and coin counter, for scripts/make_menu_scenes.

The box's three panels sit at the child positions the panel controller reads: the phone step
(0), the child step (1, its first child holding the name, age and city fields at 2, 3, 4) and
the summary (2, its first child holding client id, mobile, name, age and city at 7 to 11).
"""

DARK = "#2b2350"
FILL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}


def rect(anchor, size):
    return {"anchor": anchor, "size": size}


def label(name, anchor, size, text, font=30, color=DARK, bold=False):
    return {"name": name, "rect": rect(anchor, size),
            "components": [{"type": "Text", "text": text, "fontSize": font, "color": color, "bold": bold}]}


def field(name, anchor, placeholder):
    return {"name": name, "rect": rect(anchor, [520, 70]),
            "components": [{"type": "InputField", "placeholder": placeholder, "fontSize": 30}]}


def button(name, anchor, text, reactions, art="button_pill"):
    return {"name": name, "rect": rect(anchor, [260, 92]), "components": [
        {"type": "Sprite", "image": "art/%s.svg" % art, "preserveAspect": True},
        {"type": "Button", "onClick": reactions},
        {"type": "AudioSource", "clip": "sounds/click.ogg"}],
        # The light orange pill carries dark text; the deep one white.
        "children": [label("Label", [0.5, 0.55], [240, 70], text, 30,
                           "#5d3a1a" if art == "button_pill_orange" else "#ffffff", True)]}


def call(op, arg=None):
    r = {"target": "MainMenuController", "call": op}
    if arg is not None:
        r["arg"] = arg
    return r


def panel(name, active, children):
    return {"name": name, "active": active, "rect": rect([0.5, 0.5], [900, 560]),
            "components": [{"type": "Sprite", "image": "art/panel.svg", "border": [70, 70, 70, 70],
                            "borderScale": 0.8}],
            "children": children}


def profile_box():
    close = [{"target": "Canvas/UserBox", "call": "SetActive", "arg": False}, call("CloseLeaderBox")]
    phone = panel("Phone", True, [
        label("Title", [0.5, 0.85], [800, 70], "شمارهٔ همراه پدر یا مادر", 40, bold=True),
        {"name": "phone number", "rect": rect([0.5, 0.62], [520, 70]),
         "components": [{"type": "InputField", "placeholder": "۰۹۱۲۳۴۵۶۷۸۹", "fontSize": 32, "characterLimit": 13},
                        {"type": "CheckMobileNumber", "m_MyInputField": "Canvas/UserBox/Phone/phone number",
                         "m_MyButton": "Canvas/UserBox/Phone/Confirm", "m_MyTextAlarm": "Canvas/UserBox/Phone/Wrong",
                         "m_MyNetAlarm": "Canvas/UserBox/Phone/NoNet"}]},
        dict(label("Wrong", [0.5, 0.48], [800, 50], "این شماره درست نیست", 26, "#b3261e"), active=False),
        dict(label("NoNet", [0.5, 0.48], [800, 50], "برای ثبت شماره، اینترنت را روشن کنید", 26, "#b3261e"),
             active=False),
        dict(button("Confirm", [0.68, 0.22], "ثبت شماره", [call("confirmPhoneNumber")]), active=False),
        button("Next", [0.32, 0.22], "بعدی", [call("nextBtnLogin", 1)], "button_pill_orange"),
    ])
    fields = {"name": "Fields", "rect": FILL, "children": [
        label("Title", [0.5, 0.88], [800, 70], "دربارهٔ کودک", 40, bold=True),
        label("Hint", [0.5, 0.78], [800, 50], "نام، سن و شهر", 26),
        field("Name", [0.5, 0.64], "نام"),
        field("Age", [0.5, 0.5], "سن"),
        field("City", [0.5, 0.36], "شهر")]}
    child = panel("Child", False, [fields, button("Save", [0.5, 0.14], "ذخیره", [call("nextBtnLogin", 2)])])
    rows = [label("L%d" % i, [0.5, 0.9], [10, 10], "") for i in range(7)]
    values = [("ClientId", 0.74, 24), ("Mobile", 0.62, 30), ("Name", 0.5, 34), ("Age", 0.38, 30), ("City", 0.26, 30)]
    texts = {"name": "Texts", "rect": FILL, "children": rows + [
        label(n, [0.5, y], [760, 60], "", f, bold=(n == "Name")) for n, y, f in values]}
    texts["children"][0] = label("Title", [0.5, 0.88], [800, 70], "پروفایل کودک", 40, bold=True)
    # A brother or sister: a new child with an empty profile becomes the one playing.
    add = button("AddChild", [0.7, 0.1], "کودک دیگر", [{"target": "Children", "call": "AddChild"}])
    summary = panel("Summary", False, [texts, button("Close", [0.3, 0.1], "بستن", close, "button_pill_orange"), add])
    return {"name": "UserBox", "active": False, "rect": FILL,
            # The veil takes the touches meant for the menu behind it.
            "components": [{"type": "Sprite", "color": "#1b3a5ccc", "raycastTarget": True}],
            "children": [phone, child, summary,
                         {"name": "Shut", "rect": rect([0.93, 0.9], [90, 90]), "components": [
                             {"type": "Sprite", "image": "art/button_round.svg", "preserveAspect": True},
                             {"type": "Button", "onClick": close}],
                          "children": [label("X", [0.5, 0.52], [60, 60], "×", 44, "#ffffff", True)]}]}


def canvas_children():
    return [profile_box()]  # the parents' gate follows, from make_menu_scenes


def world_objects(page="menu"):
    """Buttons on the menu: the profile (behind the parents' gate) and the leaderboard; the way
    to add a child, which opens this page again with the new child's (empty) progress."""
    def round_button(name, position, icon, reactions, extra=()):
        return {"name": name, "position": position, "order": 20, "components": [
            {"type": "Collider", "shape": "circle", "radius": 0.5},
            {"type": "Sprite", "image": "art/button_round.svg", "size": [1.0, 1.0]},
            {"type": "OnPress", "reactions": reactions}, *extra],
            "children": [{"name": "Icon", "order": 21, "components": [
                {"type": "Sprite", "image": icon, "size": [0.55, 0.55]}]}]}
    profile = round_button("ProfileButton", [5.6, -3.85], "twemoji/1f464.svg",
                           [{"target": "ProfileButton", "call": "Ask"}],
                           [{"type": "ParentsGate", "panel": "Canvas/ParentsGate",
                             "onPass": [call("openLeaderBox"), call("userBtn")]}])
    # The leaderboard sends the child's profile and, without one, opens the phone form: a
    # grown-up's step.
    board = round_button("LeaderButton", [4.3, -3.85], "twemoji/1f3c6.svg",
                         [{"target": "LeaderButton", "call": "Ask"}],
                         [{"type": "ParentsGate", "panel": "Canvas/ParentsGate",
                           "onPass": [{"target": "Board", "call": "OpenLeaderBoard"}]}])
    # Data-only: brings the coin total in line with the server when a profile exists.
    data = {"name": "Board", "components": [{"type": "leaderBoardManager", "applicationID": {"setting": "application_id"},
                                    "justSetData": True}]}
    children = {"name": "Children", "components": [
        child_picker(False, adder="Canvas/UserBox/Summary/AddChild",
                     on_picked=[{"target": "Children", "call": "go2LevelAsync", "arg": page}]),
        {"type": "golayout"}]}
    return [profile, board, data, children]


# ------------------------------------------------------------------ several children

PICTURES = ["twemoji/1f9d2.svg", "twemoji/1f467.svg", "twemoji/1f466.svg"]  # one per child, in order


def child_cards():
    """On "main": who is playing, shown only when the device has more than one child. A tap on
    another child asks the parents' gate first."""
    cards = []
    for i in range(3):
        path = "Canvas/Children/C%d" % (i + 1)
        cards.append({"name": "C%d" % (i + 1), "rect": rect([0.78 - 0.28 * i, 0.4], [230, 165]), "components": [
            {"type": "Sprite", "image": "art/panel.svg", "border": [70, 70, 70, 70], "borderScale": 0.5},
            {"type": "Button", "onClick": [{"target": path, "call": "Ask"}]},
            {"type": "AudioSource", "clip": "sounds/click.ogg"},
            {"type": "ParentsGate", "panel": "Canvas/ParentsGate",
             "onPass": [{"target": "Children", "call": "Pick", "arg": i + 1}]}],
            "children": [
                # The child playing: a star on the card's corner.
                {"name": "Mark", "active": False, "rect": rect([0.88, 0.86], [64, 64]),
                 "components": [{"type": "Sprite", "image": "twemoji/2b50.svg", "preserveAspect": True}]},
                {"name": "Picture", "rect": rect([0.5, 0.6], [84, 84]),
                 "components": [{"type": "Sprite", "image": PICTURES[i], "preserveAspect": True}]},
                label("Name", [0.5, 0.18], [210, 44], "", 26, bold=True)]})
    # Below the subtitle (which ends 243 canvas units up) and clear of the screen's bottom edge.
    return {"name": "Children", "active": False, "rect": rect([0.5, 0.17], [900, 225]), "components": [
        {"type": "Sprite", "image": "art/panel.svg", "border": [70, 70, 70, 70], "borderScale": 0.6}],
        "children": [label("Title", [0.5, 0.86], [700, 46], "چه کسی بازی می‌کند؟", 28, bold=True)] + cards}


def child_picker(panel, adder=None, on_picked=None):
    c = {"type": "ChildPicker", "buttons": ["Canvas/Children/C%d" % (i + 1) for i in range(3)] if panel else [],
         "names": ["Canvas/Children/C%d/Name" % (i + 1) for i in range(3)] if panel else [],
         "marks": ["Canvas/Children/C%d/Mark" % (i + 1) for i in range(3)] if panel else []}
    if panel:
        c["panel"] = "Canvas/Children"
    if adder:
        c["adder"] = adder
    if on_picked:
        c["onPicked"] = on_picked
    return c


def place_child_picker(main):
    """Adds the picker to the hand-made "main" scene (kept apart, so it can be written again)."""
    objects = [o for o in main["objects"] if o["name"] != "Children"]
    canvas = next(o for o in objects if o["name"] == "Canvas")
    kids = [o for o in canvas["children"] if o["name"] != "Children"]
    # Over the opening video panel, under the update box and the gate.
    at = next(i for i, o in enumerate(kids) if o["name"] == "UpdateBox")
    canvas["children"] = kids[:at] + [child_cards()] + kids[at:]
    for o in objects:
        for comp in o.get("components", []):
            if comp["type"] == "MainAppController":
                comp["gate"] = "Canvas/ParentsGate"
    objects.append({"name": "Children", "components": [dict(child_picker(True), spacing=0.3)]})
    main["objects"] = objects
    return main
