"""Shared pytest fixtures for tests that run an IOC and talk to it over Channel Access on loopback."""
import os
import re
import socket
import subprocess
import time

import pytest

TOP = os.path.dirname(os.path.abspath(__file__))
ARCH = os.environ.get("EPICS_HOST_ARCH", "linux-x86_64")


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _release(name):
    """A macro as configure/RELEASE leaves it: set by the last of the files it includes that sets it."""
    value = None
    for path in ("configure/RELEASE.cache", "../RELEASE.local", f"../RELEASE.{ARCH}.local",
                 "configure/RELEASE.local"):
        path = os.path.join(TOP, path)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            for line in f:
                key, _, rest = line.partition("=")
                if key.strip() == name:
                    value = rest.strip()
    return value


def _epics_base():
    """A site's base named in a RELEASE.local, else the one tools/setup built."""
    base = _release("EPICS_BASE")
    if not base:
        raise RuntimeError("EPICS_BASE not found; run tools/setup")
    return base


# Channel Access on loopback only, on a port of this test session's own. Set before any client
# library (pyepics, caget) reads the environment.
CA_PORT = _free_port()
os.environ.update({
    "EPICS_CA_ADDR_LIST": "127.0.0.1",
    "EPICS_CA_AUTO_ADDR_LIST": "NO",
    "EPICS_CA_SERVER_PORT": str(CA_PORT),
    "EPICS_CA_REPEATER_PORT": str(_free_port()),
    "EPICS_CAS_INTF_ADDR_LIST": "127.0.0.1",
    "EPICS_CAS_SERVER_PORT": str(CA_PORT),
    "EPICS_CAS_BEACON_ADDR_LIST": "127.0.0.1",
    "EPICS_CAS_AUTO_BEACON_ADDR_LIST": "NO",
    # Room for the IOC's largest arrays (100000 doubles)
    "EPICS_CA_MAX_ARRAY_BYTES": "1000000",
})
EPICS_BASE = _epics_base()
# A site's asyn named as ASYN: the bundled framework is then not built, nor its test programs.
EXTERNAL_ASYN = _release("ASYN") or None
SKIP_WITH_EXTERNAL_ASYN = pytest.mark.skipif(
    EXTERNAL_ASYN is not None, reason=f"ASYN = {EXTERNAL_ASYN}: the bundled asyn framework and its test IOCs are not built")
CA_TOOLS = os.path.join(EPICS_BASE, "bin", ARCH)


# Terminal control sequences (CSI and two-character escapes): newer bases' shell prints some text in
# bold or colour even into a pipe.
_ANSI_ESCAPE = re.compile(r"\x1b(?:\[[0-?]*[ -/]*[@-~]|[@-Z\\-_])")


def plain_text(shell_output):
    """The shell's output as text, without terminal decoration."""
    return _ANSI_ESCAPE.sub("", shell_output)


class Ioc:
    """An IOC process with its console on a pipe; stopped by its process id."""

    def __init__(self, argv, cwd):
        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        out, _ = self.proc.communicate(timeout=10)
        return plain_text(out)


def caget(pv, *flags, timeout=5.0):
    out = subprocess.run([os.path.join(CA_TOOLS, "caget"), "-w", str(timeout), "-t", *flags, pv],
                         capture_output=True, text=True, timeout=timeout + 10)
    assert out.returncode == 0, out.stdout + out.stderr
    return out.stdout.strip()


def caput(pv, value, *flags, timeout=5.0):
    out = subprocess.run([os.path.join(CA_TOOLS, "caput"), "-w", str(timeout), "-t", *flags, pv, str(value)],
                         capture_output=True, text=True, timeout=timeout + 10)
    assert out.returncode == 0, out.stdout + out.stderr
    return out.stdout.strip()


def wait_for_pv(pv, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run([os.path.join(CA_TOOLS, "caget"), "-w", "1", "-t", pv],
                             capture_output=True, text=True, timeout=20)
        if out.returncode == 0:
            return
        time.sleep(0.2)
    raise AssertionError(f"{pv} did not connect within {timeout} s")


@pytest.fixture
def start_ioc():
    """start_ioc(program, script, cwd=None, ready_pv=None) -> Ioc; every IOC started is killed at teardown."""
    started = []

    def start(program, script, cwd=None, ready_pv=None):
        ioc = Ioc([program, script], cwd or os.path.dirname(os.path.abspath(script)))
        started.append(ioc)
        if ready_pv:
            wait_for_pv(ready_pv)
        return ioc

    yield start
    for ioc in started:
        ioc.stop()
