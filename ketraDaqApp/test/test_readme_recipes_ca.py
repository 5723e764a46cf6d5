"""The recipes of the README's Channel Access section, run as written: each "#### " recipe under
"### Recipes" holds one console block, whose "$ " lines are commands and whose other lines are what
the command above them prints. Each recipe runs on an IOC of its own, started from the shipped
startup script as tools/run-ioc starts it. A command must succeed; its printed lines, where the
README shows them, must match word for word, numbers within NUMBER_TOLERANCE."""
import os
import re
import subprocess

import pytest

from conftest import CA_TOOLS

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
README = os.path.join(TOP, "README.md")
BOOT = os.path.join(TOP, "iocBoot", "iocKetraDaq")
PROGRAM = os.path.join(TOP, "bin", os.environ.get("EPICS_HOST_ARCH", "linux-x86_64"), "ketraDaqApp")
SECTION = "## Using it from Channel Access"
READY_PV = "USB1608G:Digital:Input"
# A printed number matches the README's within this fraction of it, or within this much of it near 0
NUMBER_TOLERANCE = (0.01, 0.01)


def section(text, heading):
    """The lines under a heading, up to the next heading of its level or a higher one."""
    level = heading.split()[0]
    lines = text.splitlines()
    start = lines.index(heading) + 1
    for end in range(start, len(lines)):
        marks = re.match(r"(#+) ", lines[end])
        if marks and len(marks.group(1)) <= len(level):
            return lines[start:end]
    return lines[start:]


def recipes():
    """(title, [(command, [expected lines])]) of every recipe, in the README's order."""
    with open(README) as f:
        lines = section("\n".join(section(f.read(), SECTION)), "### Recipes")
    found, title, block = [], None, None
    for line in lines:
        if line.startswith("#### "):
            title = line[5:].strip()
        elif line.startswith("```console"):
            block = []
        elif line.startswith("```") and block is not None:
            found.append((title, block))
            block = None
        elif block is not None and line.startswith("$ "):
            block.append((line[2:], []))
        elif block is not None and line.strip():
            assert block, f"{title}: output before any command: {line}"
            block[-1][1].append(line)
    return found


def matches(printed, expected):
    """Word for word, numbers within the tolerance."""
    if len(printed) != len(expected):
        return False
    for got, want in zip(printed, expected):
        try:
            got_number, want_number = float(got), float(want)
        except ValueError:
            if got != want:
                return False
            continue
        relative, absolute = NUMBER_TOLERANCE
        if abs(got_number - want_number) > max(relative * abs(want_number), absolute):
            return False
    return True


def run(command, tools):
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    return subprocess.run(["bash", "-c", command], capture_output=True, text=True, timeout=60, env=env)


@pytest.fixture
def ca_tools(tmp_path):
    """A directory of base's CA clients without caRepeater: a client that finds it on its path starts
    one, which outlives the test and holds the client's output open."""
    for name in ("caget", "caput", "camonitor", "cainfo"):
        os.symlink(os.path.join(CA_TOOLS, name), tmp_path / name)
    return str(tmp_path)


RECIPES = recipes()


def test_the_section_has_recipes():
    assert RECIPES, f"no recipe under {SECTION} / ### Recipes in README.md"
    assert all(title and commands for title, commands in RECIPES), "a recipe without a title or commands"


@pytest.mark.parametrize("title, commands", RECIPES, ids=[title for title, _ in RECIPES])
def test_recipe_runs_as_written(start_ioc, ca_tools, title, commands):
    start_ioc(PROGRAM, os.path.join(BOOT, "st.cmd"), cwd=BOOT, ready_pv=READY_PV)
    for command, expected in commands:
        out = run(command, ca_tools)
        assert out.returncode == 0, f"{title}: {command}\n{out.stdout}{out.stderr}"
        if expected:
            printed = [line.split() for line in out.stdout.splitlines() if line.strip()]
            wanted = [line.split() for line in expected]
            assert len(printed) == len(wanted) and all(map(matches, printed, wanted)), \
                f"{title}: {command} printed\n{out.stdout}instead of\n" + "\n".join(expected)
