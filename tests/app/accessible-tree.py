#!/usr/bin/python3
"""Prints the accessible tree of the applications of a name, as a screen
reader reads it over the accessibility bus: one line an object, indented by
depth, with its role, its name, its description and the states that matter
to a user. Run with the session bus of the desktop the application is on.

usage: accessible-tree.py APPLICATION-NAME
"""
import sys

import pyatspi

STATES = (
    ("focused", pyatspi.STATE_FOCUSED),
    ("focusable", pyatspi.STATE_FOCUSABLE),
    ("showing", pyatspi.STATE_SHOWING),
    ("disabled", None),
    ("checked", pyatspi.STATE_CHECKED),
    ("active", pyatspi.STATE_ACTIVE),
)


def states_of(node):
    state = node.getState()
    words = []
    for word, value in STATES:
        if value is None:
            if not state.contains(pyatspi.STATE_ENABLED):
                words.append(word)
        elif state.contains(value):
            words.append(word)
    return words


def dump(node, depth, out):
    if node is None:
        return
    try:
        line = '%s%s "%s"' % ("  " * depth, node.getRoleName(), node.name)
        if node.description:
            line += " (%s)" % node.description
        words = states_of(node)
        if words:
            line += " [%s]" % " ".join(words)
        out.write(line + "\n")
        children = list(node)
    except Exception as error:  # an object gone while it was read
        out.write("%s<gone: %s>\n" % ("  " * depth, error))
        return
    for child in children:
        dump(child, depth + 1, out)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    wanted = sys.argv[1].lower()
    found = 0
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name.lower() == wanted:
            found += 1
            dump(application, 0, sys.stdout)
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
