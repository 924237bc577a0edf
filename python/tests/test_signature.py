"""What editors, type checkers and help() see of the module: the signature
with the parameters' names and types, the contract in the docstring, and the
type stub and py.typed marker installed beside the extension."""

import ast
import pathlib
import pydoc

import pytest

import pathcount
import pathcount._pathcount

NAMES = ("m", "n", "s1", "s2", "e1", "e2")
SIGNATURE = "(m: int, n: int, s1: int, s2: int, e1: int, e2: int) -> int"


def test_docstring_opens_with_the_signature():
    assert pathcount.count.__doc__.splitlines()[0] == "count" + SIGNATURE


@pytest.mark.parametrize("args", [(), (1, 1, 0, 0, 2), (1, 1, 0, 0, 2, 2, 2)],
                         ids=["none", "five", "seven"])
def test_wrong_number_of_arguments_shows_the_signature(args):
    with pytest.raises(TypeError) as error:
        pathcount.count(*args)
    message = str(error.value)
    assert "1. " + SIGNATURE in message, message
    assert "handle" not in message, message


def test_help_states_the_contract():
    text = pydoc.render_doc(pathcount.count, renderer=pydoc.plaintext)
    for phrase in ["monotone lattice paths", "modulo 2**32", "wraps around",
                   "count(1, 1, 0, 0, 17, 17) == -980045121", "TypeError", "OverflowError",
                   "MemoryError", "GIL is released"]:
        assert phrase in text, f"help(pathcount.count) lacks {phrase!r}"
    # The example it gives holds.
    assert pathcount.count(1, 1, 0, 0, 17, 17) == -980045121


def test_package_reexports_the_extension():
    assert pathcount.count is pathcount._pathcount.count
    assert pathcount.__version__ == pathcount._pathcount.__version__
    assert sorted(pathcount.__all__) == ["Estimate", "__version__", "count", "estimate"]


def stub_path():
    return pathlib.Path(pathcount._pathcount.__file__).with_name("_pathcount.pyi")


def test_stub_and_marker_beside_the_extension():
    directory = pathlib.Path(pathcount._pathcount.__file__).parent
    assert directory == pathlib.Path(pathcount.__file__).parent
    assert (directory / "py.typed").is_file()
    assert stub_path().is_file()


def test_stub_matches_the_extension():
    tree = ast.parse(stub_path().read_text())
    defined = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            defined[node.name] = node
        elif isinstance(node, ast.AnnAssign):
            defined[node.target.id] = node
    public = {name for name in vars(pathcount._pathcount)
              if not name.startswith("_") or name == "__version__"}
    assert set(defined) == public
    assert ast.unparse(defined["__version__"].annotation) == "str"
    count = defined["count"].args
    assert [a.arg for a in count.args] == list(NAMES)
    assert not (count.posonlyargs or count.kwonlyargs or count.vararg or count.kwarg)
    assert not (count.defaults or count.kw_defaults)
    # Anything with __index__ is taken, as operator.index takes it.
    assert {ast.unparse(a.annotation) for a in count.args} == {"SupportsIndex"}
    assert ast.unparse(defined["count"].returns) == "int"


USE = """\
import pathcount
reveal_type(pathcount.count(1, 1, 0, 0, 2, 2))
reveal_type(pathcount.__version__)
pathcount.count(1.5, 1, 0, 0, 2, 2)
pathcount.count(1, 1, 0, 0, 2)
pathcount.count(m=1, n=1, s1=0, s2=0, e1=2, e2=True)
"""


def test_type_checker_reads_the_stub(tmp_path):
    # mypy finds the installed package, marked typed by py.typed, and checks
    # calls against the stub: an int back, a float and a missing argument
    # refused, keywords and a bool taken.
    mypy = pytest.importorskip("mypy.api")
    source = tmp_path / "use.py"
    source.write_text(USE)
    out, err, status = mypy.run(["--strict", "--cache-dir", str(tmp_path / "cache"), str(source)])
    lines = [line.split(":", 1)[1] for line in out.splitlines() if line.startswith(str(source))]
    assert lines == [
        '2: note: Revealed type is "builtins.int"',
        '3: note: Revealed type is "builtins.str"',
        '4: error: Argument 1 to "count" has incompatible type "float"; expected "SupportsIndex"'
        "  [arg-type]",
        '5: error: Missing positional argument "e2" in call to "count"  [call-arg]',
    ], out + err
    assert status == 1
