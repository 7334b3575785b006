#!/usr/bin/python3
"""What the desktop's programs show, read through the accessibility interface
(AT-SPI), for end-to-end tests.

Reads commands from standard input, one a line, and answers each with one line
of JSON on standard output (the first line, {"ready": true}, says it listens):

    snapshot    {"nodes": [...]}: every object that is showing, in tree order;
                each with its role, name, states, box on the screen (x, y, w, h),
                the index of its parent (-1 for a window), its text (for text
                fields) and its value (for progress bars, else null)

Pop-up menus are not children of their application in the tree: they are taken
from the events that announce them, and listed (while they show) after the
windows, as top-level objects (parent -1).

The objects are asked over D-Bus directly, all objects of one level of the tree
at once, and nothing is cached between snapshots: a program under memcheck
answers each call slowly, and it does not announce every change (a drop-down
list's choice, say). Runs under Debian's own /usr/bin/python3, which has the
GObject bindings (python3-gi, with gir1.2-atspi-2.0).
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
REGISTRY_ROOT = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
SCREEN_COORDS = 0
WANTED_STATES = {
    Atspi.StateType.ACTIVE: "active",
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.ENABLED: "enabled",
    Atspi.StateType.EXPANDED: "expanded",
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.SELECTED: "selected",
}
TEXT_ROLES = {"text", "password text", "entry"}
MENU_ROLES = {"popup menu", "menu"}

context = GLib.MainContext.default()
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(
    address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)

# Objects announced as showing since the last snapshot, which may be pop-up
# menus, and the pop-up menus among those announced before: (bus name, path).
announced = []
menus = []


def on_state_changed(connection, sender, path, interface, signal, parameters):
    detail, shown = parameters.unpack()[:2]
    if detail == "showing" and shown == 1:
        announced.append((sender, path))


bus.signal_subscribe(None, "org.a11y.atspi.Event.Object", "StateChanged", None, None,
                     Gio.DBusSignalFlags.NONE, on_state_changed)
# Programs send only the events somebody has asked the registry for.
listener = Atspi.EventListener.new(lambda event: None)
listener.register("object:state-changed:showing")


def ask_all(requests):
    """Sends all calls at once and waits for every answer; None for a failed call."""
    answers = [None] * len(requests)
    left = [len(requests)]

    def done(connection, result, index):
        try:
            answers[index] = connection.call_finish(result).unpack()
        except GLib.Error:
            answers[index] = None
        left[0] -= 1

    for index, (name, path, interface, method, arguments, reply) in enumerate(requests):
        bus.call(name, path, interface, method, arguments, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000,
                 None, done, index)
    while left[0]:
        context.iteration(True)
    return answers


def role_name(answer):
    """AT-SPI's name of the role a GetRole call answered ("push button"); the
    program's own names differ from toolkit to toolkit."""
    return Atspi.role_get_name(Atspi.Role(answer[0])) if answer else ""


def has_state(words, state):
    return bool(words[int(state) // 32] & (1 << (int(state) % 32)))


def describe(level, nodes):
    """Appends the showing objects of the level (bus name, path, parent index)
    and, level by level, their showing descendants."""
    while level:
        states = ask_all([(name, path, ACCESSIBLE, "GetState", None, "(au)") for name, path, _ in level])
        level = [(entry, state[0]) for entry, state in zip(level, states)
                 if state and has_state(state[0], Atspi.StateType.SHOWING)]
        requests = []
        for (name, path, _), _ in level:
            requests += [(name, path, ACCESSIBLE, "GetRole", None, "(u)"),
                         (name, path, PROPERTIES, "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Name")), "(v)"),
                         (name, path, "org.a11y.atspi.Component", "GetExtents",
                          GLib.Variant("(u)", (SCREEN_COORDS,)), "((iiii))"),
                         (name, path, ACCESSIBLE, "GetChildren", None, "(a(so))")]
        answers = ask_all(requests)
        next_level = []
        extras = []
        for number, ((name, path, parent), state) in enumerate(level):
            role, title, box, children = answers[4 * number:4 * number + 4]
            role = role_name(role)
            index = len(nodes)
            nodes.append({"role": role, "name": title[0] if title else "", "parent": parent,
                          "states": [text for flag, text in WANTED_STATES.items() if has_state(state, flag)],
                          "box": list(box[0]) if box else [0, 0, 0, 0], "text": None, "value": None})
            next_level += [(child_name, child_path, index) for child_name, child_path in
                           (children[0] if children else [])]
            # What a text field holds, where a progress bar stands.
            if role in TEXT_ROLES:
                extras.append((index, "text", (name, path, "org.a11y.atspi.Text", "GetText",
                                               GLib.Variant("(ii)", (0, -1)), "(s)")))
            if role == "progress bar":
                extras.append((index, "value", (name, path, PROPERTIES, "Get",
                                                GLib.Variant("(ss)", ("org.a11y.atspi.Value", "CurrentValue")), "(v)")))
        for (index, field, _), answer in zip(extras, ask_all([request for _, _, request in extras])):
            if answer:
                nodes[index][field] = answer[0]
        level = next_level


def snapshot():
    # The announced objects that are pop-up menus are kept; the others forgotten.
    roles = ask_all([(name, path, ACCESSIBLE, "GetRole", None, "(u)") for name, path in announced])
    for entry, role in zip(announced, roles):
        if role_name(role) in MENU_ROLES and entry not in menus:
            menus.append(entry)
    announced.clear()
    nodes = []
    root = ask_all([REGISTRY_ROOT + (ACCESSIBLE, "GetChildren", None, "(a(so))")])[0]
    applications = ask_all([(name, path, ACCESSIBLE, "GetChildren", None, "(a(so))") for name, path in
                            (root[0] if root else [])])
    describe([(name, path, -1) for windows in applications if windows for name, path in windows[0]], nodes)
    # Menus that are gone (a context menu is deleted once closed) are forgotten.
    alive = ask_all([(name, path, ACCESSIBLE, "GetState", None, "(au)") for name, path in menus])
    menus[:] = [menu for menu, state in zip(menus, alive) if state]
    describe([(name, path, -1) for name, path in menus], nodes)
    return {"nodes": in_tree_order(nodes)}


def in_tree_order(nodes):
    """The nodes (read level by level) each followed by its descendants."""
    children = {}
    for index, node in enumerate(nodes):
        children.setdefault(node["parent"], []).append(index)
    ordered = []
    new_index = {}

    def visit(index, parent):
        new_index[index] = len(ordered)
        ordered.append(dict(nodes[index], parent=parent))
        for child in children.get(index, []):
            visit(child, new_index[index])

    for top in children.get(-1, []):
        visit(top, -1)
    return ordered


def main():
    sys.stdout.write(json.dumps({"ready": True}) + "\n")
    sys.stdout.flush()
    for line in sys.stdin:
        # The events that arrived meanwhile.
        while context.pending():
            context.iteration(False)
        if line.strip() == "snapshot":
            answer = snapshot()
        else:
            answer = {"error": "unknown command: " + line.strip()}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


main()
