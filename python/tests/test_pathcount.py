"""The Python module against the shared count table and the program, its
argument rules at the signed 32-bit edges, MemoryError, and counts on threads
with the GIL released."""

import fractions
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import pathcount

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
NAMES = ("m", "n", "s1", "s2", "e1", "e2")


def printed(program, args):
    """What the program prints for the six values."""
    out = subprocess.run([program], input=" ".join(map(str, args)), capture_output=True,
                         text=True, check=True)
    assert out.stderr == ""
    return int(out.stdout)


def test_table_counts(table):
    assert len(table) == 427
    for name, args, count in table:
        assert pathcount.count(*args) == count, f"input: {' '.join(map(str, args))} ({name})"


def test_table_against_the_program(table, program):
    # Every known count, and every fourth random row.
    rows = [r for i, r in enumerate(table) if not r[0].startswith("random_") or i % 4 == 0]
    assert len(rows) > 120
    for name, args, count in rows:
        assert printed(program, args) == count == pathcount.count(*args), \
            f"input: {' '.join(map(str, args))} ({name})"


def test_keywords_and_version():
    assert pathcount.count(m=1, n=1, s1=0, s2=0, e1=17, e2=17) == -980045121
    assert pathcount.count(1, 1, 0, 0, e2=2, e1=2) == 4
    assert pathcount.__version__ == "0.1.0"
    assert pathcount.count.__doc__.startswith(
        "count(m: int, n: int, s1: int, s2: int, e1: int, e2: int) -> int\n")


# Each edge in each position, the other five from a box whose count is known
# either way: the limits themselves are taken, one past them is not.
BASE = (1, 1, 0, 0, 2, 2)


@pytest.mark.parametrize("position", range(6), ids=NAMES)
@pytest.mark.parametrize("value", [2**31, -(2**31) - 1, 2**63, -(2**64), 10**40],
                         ids=["2^31", "-2^31-1", "2^63", "-2^64", "10^40"])
def test_outside_int32_is_overflow_error(position, value):
    args = list(BASE)
    args[position] = value
    with pytest.raises(OverflowError, match=f"'{NAMES[position]}'"):
        pathcount.count(*args)


@pytest.mark.parametrize("position", range(6), ids=NAMES)
@pytest.mark.parametrize("value", [INT32_MAX, INT32_MIN], ids=["2^31-1", "-2^31"])
def test_int32_limits_are_taken(position, value, program):
    args = list(BASE)
    args[position] = value
    assert pathcount.count(*args) == printed(program, args)


@pytest.mark.parametrize("position", range(6), ids=NAMES)
@pytest.mark.parametrize("value", [1.0, 2.5, float("nan"), "1", b"1", None, 1j,
                                   fractions.Fraction(1, 1), [1]],
                         ids=["1.0", "2.5", "nan", "str", "bytes", "None", "complex",
                              "Fraction", "list"])
def test_non_integers_are_type_error(position, value):
    args = list(BASE)
    args[position] = value
    with pytest.raises(TypeError, match=f"'{NAMES[position]}'"):
        pathcount.count(*args)


def test_bool_and_index_are_integers():
    # bool is an int (True == 1), and so is whatever has __index__, as for
    # operator.index: both are taken as the integers they stand for.
    class Index:
        def __init__(self, v):
            self.v = v

        def __index__(self):
            return self.v

    assert pathcount.count(True, True, False, False, 2, 2) == pathcount.count(1, 1, 0, 0, 2, 2) == 4
    assert pathcount.count(Index(1), 1, 0, 0, Index(17), 17) == -980045121
    with pytest.raises(OverflowError):
        pathcount.count(Index(2**31), 1, 0, 0, 2, 2)


def test_wrong_number_of_arguments_is_type_error():
    with pytest.raises(TypeError):
        pathcount.count(1, 1, 0, 0, 2)
    with pytest.raises(TypeError):
        pathcount.count(1, 1, 0, 0, 2, 2, 2)


# A child interpreter under a 1 GiB address-space limit: the 10^9 square needs a
# 4 GB row. The small count after it shows the limit leaves ordinary counts alone.
MEMORY_CHILD = """
import resource, sys
import pathcount
resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
try:
    pathcount.count(1, 1, 0, 0, 10**9, 10**9)
except MemoryError as e:
    if not str(e).startswith("pathcount: this count needs about "):
        sys.exit(6)
    sys.exit(3 if pathcount.count(1, 1, 0, 0, 5, 5) == 101 else 4)
sys.exit(5)
"""


def test_memory_failure_is_memory_error():
    child = subprocess.run([sys.executable, "-c", MEMORY_CHILD], env=os.environ.copy(),
                           capture_output=True, text=True)
    assert child.returncode == 3, child.stderr


def test_large_count_releases_the_gil(program):
    # While one thread counts a large box (about a second on one core), another
    # thread's small counts complete all along: with the GIL held through the
    # large count they could only run just before it starts or after it ends.
    large = (1, 1, 0, 0, 100000, 100000)
    small = [(1, 1, 0, 0, 17, 17), (3, 2, -2, -1, 2, 3), (0, 0, 0, 0, 3, 3), (1, 1, 0, 0, 200, 300)]
    expected_large = printed(program, large)
    expected_small = [printed(program, s) for s in small]
    result = {}
    started = threading.Event()

    def count_large():
        started.set()
        begin = time.monotonic()
        result["large"] = pathcount.count(*large)
        result["span"] = (begin, time.monotonic())

    worker = threading.Thread(target=count_large)
    worker.start()
    started.wait()
    rounds = []  # when each round of small counts ended
    while worker.is_alive():
        for args, count in zip(small, expected_small):
            assert pathcount.count(*args) == count, args
        rounds.append(time.monotonic())
    worker.join()
    assert result["large"] == expected_large
    begin, end = result["span"]
    inside = [t for t in rounds if begin <= t <= end]
    # Rounds end throughout the large count, not in a burst at one end of it.
    assert len(inside) >= 1000, f"{len(inside)} rounds of small counts inside the large count"
    assert inside[-1] - inside[0] >= 0.5 * (end - begin), \
        f"small counts from {inside[0] - begin:.3f} s to {inside[-1] - begin:.3f} s " \
        f"of a {end - begin:.3f} s count"
    print(f"\n{len(inside)} rounds of {len(small)} small counts inside a {end - begin:.3f} s count")


def test_threads_count_different_boxes_at_once(program):
    # Four threads, each its own boxes, every result checked.
    boxes = [(1, 1, 0, 0, 20000, 20000), (3, 7, 0, 0, 9000, 21000), (1000, 1, 0, 0, 1000000, 1000),
             (1, 4000, 0, 0, 1000, INT32_MAX)]
    expected = [printed(program, b) for b in boxes]
    got = [None] * len(boxes)
    threads = [threading.Thread(target=lambda i=i: got.__setitem__(i, pathcount.count(*boxes[i])))
               for i in range(len(boxes))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == expected


def test_estimate_names_the_way_and_its_time():
    cases = {(1, 1, 5, 0, 9, 9): "no path", (0, 0, 0, 0, 1000, 1000): "free box",
             (1, 16, 0, 0, 1000000, 16000100): "periodic closed form"}
    ways = {"no path", "free box", "divide and conquer", "turned groups", "row jumps",
            "row sweep", "periodic closed form"}
    for args, way in cases.items():
        e = pathcount.estimate(*args)
        assert isinstance(e, pathcount.Estimate) and e.strategy == way, (args, e)
    for args in [(1, 1, 0, 0, 3000, 3000), (1, 1, 0, 0, 1000000, 1000000),
                 (1, 150, 0, 0, 100000, 15001000), (150, 1, 0, 0, 14999999, 100000)]:
        e = pathcount.estimate(*args)
        assert e.strategy in ways and isinstance(e.seconds, float) and e.seconds > 0, (args, e)
    e = pathcount.estimate(1, 1, 0, 0, 1000000, 1000000)
    assert isinstance(e.memory, float) and e.memory > 0 and e.fits is True, e
    # A square of side 2**31 fits no way: its estimate says so, and the count
    # raises MemoryError with the line that names the need.
    e = pathcount.estimate(1, 1, 0, 0, 2**31 - 1, 2**31 - 1)
    assert e.fits is False and e.memory > 4e10, e
    with pytest.raises(MemoryError, match=r"^pathcount: this count needs about \d+ GiB of memory; "):
        pathcount.count(1, 1, 0, 0, 2**31 - 1, 2**31 - 1)
    # Larger boxes of the same shape are estimated to take longer.
    assert pathcount.estimate(1, 1, 0, 0, 3000, 3000).seconds < \
        pathcount.estimate(1, 1, 0, 0, 30000, 30000).seconds
    with pytest.raises(OverflowError, match="estimate"):
        pathcount.estimate(1, 1, 0, 0, 2, 2**31)
    with pytest.raises(TypeError, match="estimate"):
        pathcount.estimate(1.5, 1, 0, 0, 2, 2)


# A child interpreter counting a box of many seconds on its main thread; the
# parent sends SIGINT once the count is under way.
INTERRUPT_CHILD = """
import sys, time
import pathcount
print("counting", flush=True)
begin = time.monotonic()
try:
    pathcount.count(1, 1, 0, 0, 3000000, 3000000)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    # The next count is right.
    sys.exit(3 if pathcount.count(1, 1, 0, 0, 5, 5) == 101 else 4)
sys.exit(5)
"""


def test_ctrl_c_stops_a_count_with_keyboard_interrupt():
    child = subprocess.Popen([sys.executable, "-c", INTERRUPT_CHILD], env=os.environ.copy(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "counting\n"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    sent = time.monotonic()
    out, err = child.communicate(timeout=60)
    # A generous bound for a loaded machine; the aim is a quarter of a second.
    assert time.monotonic() - sent < 1.0, "the count went on after Ctrl-C"
    assert child.returncode == 3, (out, err)
    assert out == "interrupted\n"


def test_long_count_off_the_main_thread_is_right(program):
    # Large enough (over 2^20 points) to be counted on a thread of its own and watched.
    box = (1, 1, 0, 0, 100000, 100000)
    got = []
    t = threading.Thread(target=lambda: got.append(pathcount.count(*box)))
    t.start()
    t.join()
    assert got == [printed(program, box)]
