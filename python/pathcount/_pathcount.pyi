# Types of the extension module pathcount._pathcount, which pathcount re-exports.
# Each argument is an int or anything with __index__, from -2**31 to 2**31 - 1.

from typing import SupportsIndex

__version__: str

def count(
    m: SupportsIndex,
    n: SupportsIndex,
    s1: SupportsIndex,
    s2: SupportsIndex,
    e1: SupportsIndex,
    e2: SupportsIndex,
) -> int:
    """The number of monotone lattice paths from (s1, s2) to (e1, e2) under the
    binary32 slope m / n, modulo 2**32 as a signed 32-bit value.

    Raises TypeError (an argument not an integer), OverflowError (outside the
    signed 32-bit range) and MemoryError; help(pathcount.count) has the whole
    contract.
    """

def estimate(
    m: SupportsIndex,
    n: SupportsIndex,
    s1: SupportsIndex,
    s2: SupportsIndex,
    e1: SupportsIndex,
    e2: SupportsIndex,
) -> tuple[str, float, float, bool]:
    """What count would do with the same arguments: (strategy, estimated
    seconds, estimated peak memory in bytes, whether that memory can be had)."""
