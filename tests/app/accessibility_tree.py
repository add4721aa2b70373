#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads the ptcdrop window through the accessibility tree (AT-SPI) as a screen reader would,
# prints what it found as one JSON object, then presses the drop area through its action
# and reports whether the file dialog came up.
import json
import sys
import time

import pyatspi

DEADLINE = time.time() + 60


def wait_for(find, what):
    while time.time() < DEADLINE:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print(json.dumps({"error": "not found: " + what}))
    sys.exit(1)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "ptcdrop":
            return app
    return None


def named(app, name, role=None):
    for node in walk(app):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def relation_targets(node, kind):
    targets = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == kind:
            targets += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return targets


app = wait_for(application, "the ptcdrop application")
area = wait_for(lambda: named(app, "Drop area"), "the drop area")
action = area.queryAction()
actions = [action.getName(i) for i in range(action.nActions)]
hint = next(node for node in walk(app) if node.getRoleName() == "label"
            and node.name.startswith("Drop files on the brown area"))
report = {
    "role": area.getRoleName(),
    "description": area.description,
    "focusable": area.getState().contains(pyatspi.STATE_FOCUSABLE),
    "actions": actions,
    "labelledBy": [name[:28] for name in relation_targets(area, pyatspi.RELATION_LABELLED_BY)],
    "hintLabelFor": relation_targets(hint, pyatspi.RELATION_LABEL_FOR),
}
action.doAction(actions.index("Press"))
dialog = wait_for(lambda: named(app, "Convert Files", "dialog"), "the Convert Files dialog")
report["dialog"] = dialog.name
print(json.dumps(report, sort_keys=True))
