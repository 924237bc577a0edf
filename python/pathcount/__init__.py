"""Counts of monotone lattice paths under a binary32 boundary, modulo 2**32.

count(m, n, s1, s2, e1, e2) is the number the pathcount program prints for the
input "m n s1 s2 e1 e2"; help(pathcount.count) has the whole contract.
estimate(m, n, s1, s2, e1, e2) says how count would go about it and how long
it would take. The count itself is the extension module pathcount._pathcount
(the C++ library).
"""

from typing import NamedTuple, SupportsIndex

from . import _pathcount
from ._pathcount import __version__, count

__all__ = ["Estimate", "count", "estimate", "__version__"]


class Estimate(NamedTuple):
    """What count would do: the way it takes, its estimated seconds and peak
    memory in bytes, and whether that memory can be had."""

    strategy: str
    seconds: float
    memory: float
    fits: bool


def estimate(m: SupportsIndex, n: SupportsIndex, s1: SupportsIndex, s2: SupportsIndex,
             e1: SupportsIndex, e2: SupportsIndex) -> Estimate:
    """What count(m, n, s1, s2, e1, e2) would do: the way it takes ("no path",
    "free box", "divide and conquer", "turned groups", "row jumps", "row sweep"
    or "periodic closed form"), its estimated time in seconds on this CPU and
    peak memory in bytes, and whether that memory can be had (when not, count
    raises MemoryError), from the figures the library was tuned with. An
    estimate: within a few times of the measured time on the machines it was
    tuned on. Raises TypeError and OverflowError as count does."""
    return Estimate(*_pathcount.estimate(m, n, s1, s2, e1, e2))
