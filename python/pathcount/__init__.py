"""Counts of monotone lattice paths under a binary32 boundary, modulo 2**32.

count(m, n, s1, s2, e1, e2) is the number the pathcount program prints for the
input "m n s1 s2 e1 e2"; help(pathcount.count) has the whole contract. The
count itself is the extension module pathcount._pathcount (the C++ library).
"""

from ._pathcount import __version__, count

__all__ = ["count", "__version__"]
