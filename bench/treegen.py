"""What the benchmark trees of bench/run.py and bench/dos.py share: the text
their files are cut from, and the writing of a planned tree.

A plan is a list of directories (tuples of names) and of files, each
(path parts, size, needle, at, mtime): needle is None, "exact" or
another text for the needle in other case, and at is where the needle is written over the text.
"""
from __future__ import annotations

import os
import random
from pathlib import Path


def unique(taken: set, make) -> str:
    """A name from make() that taken does not hold yet, added to it."""
    while True:
        name = make()
        if name not in taken:
            taken.add(name)
            return name


def corpus_of(words: tuple[str, ...], size: int, seed: int) -> bytes:
    """size bytes of words drawn from words, with a CR LF now and then."""
    rng = random.Random(seed)
    chosen, length = [], 0
    while length < size:
        w = rng.choice(words)
        chosen.append(w)
        length += len(w) + 1
        if rng.random() < 0.08:
            chosen.append("\r\n")
    return " ".join(chosen).encode()[:size]


def write_tree(root: Path, dirs, files, corpus: bytes, seed: int, exact: bytes, other_case: bytes) -> None:
    """Makes the directories and files of a plan under root: each file a run
    of the corpus from a seeded offset (wrapping round when the file is
    larger), its needle written in where the plan puts it, its time set."""
    for d in dirs:
        root.joinpath(*d).mkdir(parents=True, exist_ok=True)
    rng = random.Random(seed)
    for parts, size, needle, at, mtime in files:
        offset = rng.randrange(len(corpus) - min(size, len(corpus)) + 1)
        body = corpus[offset:offset + size]
        while len(body) < size:
            body += corpus[:size - len(body)]
        if needle:
            text = exact if needle == "exact" else other_case
            body = body[:at] + text + body[at + len(text):]
        path = root.joinpath(*parts)
        path.write_bytes(body)
        os.utime(path, (mtime, mtime))
