"""Where the tests find the shared count table and the program to compare with.

PATHCOUNT_COUNT_TABLE: the table written at build time (tests/count_table.txt in
a build directory); PATHCOUNT_PROGRAM: the pathcount program. Both default to the
release build of this checkout. The module itself is whatever `import pathcount`
finds: put the installed site-packages directory (or build/release/python) on
PYTHONPATH.
"""

import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def _path(variable, default):
    path = pathlib.Path(os.environ.get(variable, ROOT / default))
    if not path.exists():
        pytest.fail(f"{path} does not exist (set {variable})")
    return path


@pytest.fixture(scope="session")
def table():
    """The rows (name, (m, n, s1, s2, e1, e2), count) of the shared table."""
    rows = []
    for line in _path("PATHCOUNT_COUNT_TABLE", "build/release/tests/count_table.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        name, *values = line.split()
        *args, count = map(int, values)
        rows.append((name, tuple(args), count))
    return rows


@pytest.fixture(scope="session")
def program():
    return _path("PATHCOUNT_PROGRAM", "build/release/pathcount")
