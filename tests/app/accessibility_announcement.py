#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Listens, as a screen reader does, to the events of the ptcdrop window: says "ready" once it
# listens, then prints as a JSON list the events whose object's name is the summary of a
# batch ("Done: ..."), each with its type and the object's role, from the first of them to
# two seconds later.
import json
import sys
import time

import pyatspi
from gi.repository import GLib

DEADLINE = time.time() + 60
EVENTS = ("object:state-changed:showing", "object:state-changed:focused",
          "object:property-change:accessible-name", "focus:")
found = []


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "ptcdrop":
            return app
    return None


def heard(event):
    try:
        name = event.source.name or ""
        role = event.source.getRoleName()
    except Exception:  # the object may be gone already
        return
    # A state change to "off" is not spoken.
    if event.type.startswith("object:state-changed") and event.detail1 != 1:
        return
    if name.startswith("Done:"):
        if not found:
            GLib.timeout_add(2000, give_up)
        found.append({"type": event.type, "role": role, "name": name})


def give_up():
    pyatspi.Registry.stop()
    return False


while application() is None:
    if time.time() > DEADLINE:
        print(json.dumps({"error": "no ptcdrop application"}))
        sys.exit(1)
    time.sleep(0.2)
pyatspi.Registry.registerEventListener(heard, *EVENTS)
GLib.timeout_add_seconds(60, give_up)
# Once the registry knows of the listener, the window is told to send these events.
GLib.timeout_add(1000, lambda: print("ready", flush=True) and False)
pyatspi.Registry.start()
print(json.dumps(found), flush=True)
sys.exit(0 if found else 1)
