#!/usr/bin/env python3
"""Fails when the README stops telling a newcomer what they would otherwise trip on: how long the
first `make test` takes (before the first steps), that stopping the transport disarms REC (where
recording is described), and that the wheel over the piano roll moves its pitches, not the page.
Usage: check_readme.py README"""
import re
import sys

# What must be said, where, and the words that say it (blanks and line ends count as one space).
STATEMENTS = [
    ("how long the first make test takes, before the first steps", "## The first five minutes",
     r"The first `make test` takes about \d+ minutes on an 8-core machine, about \d+ of them building"),
    ("that stopping the transport disarms REC, with recording", "## Keyboard",
     r"Click the round REC button[^*]*Stopping the transport disarms REC"),
    ("that the wheel over the piano roll moves its pitches and the page stays", "## Keyboard",
     r"over the piano roll the wheel moves the roll's pitches instead, two a notch, and the page "
     r"stays where it is"),
]


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    failed = 0
    for what, before, words in STATEMENTS:
        end = text.find(before)
        part = " ".join(text[: end if end >= 0 else len(text)].split())
        if not re.search(words, part):
            print(f"the README does not say {what} (before '{before}')")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
