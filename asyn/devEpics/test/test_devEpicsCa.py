"""Over Channel Access, records on a can-block asyn port write the driver's parameters and read
them back (I/O Intr and processed reads), and a record with a bad link is INVALID while the
IOC runs on."""
import os
import subprocess
import time

from conftest import CA_TOOLS, SKIP_WITH_EXTERNAL_ASYN, caget, caput

HERE = os.path.dirname(os.path.abspath(__file__))
ARCH = os.environ.get("EPICS_HOST_ARCH", "linux-x86_64")
pytestmark = SKIP_WITH_EXTERNAL_ASYN
PROGRAM = os.path.join(HERE, "O." + ARCH, "caTestIoc")


def caput_array(pv, values):
    """caput -a: the element count, then one argument per element."""
    out = subprocess.run([os.path.join(CA_TOOLS, "caput"), "-w", "5", "-t", "-c", "-a", pv,
                          str(len(values)), *map(str, values)],
                         capture_output=True, text=True, timeout=15)
    assert out.returncode == 0, out.stdout + out.stderr


def eventually(pv, expected, timeout=5.0):
    """An I/O Intr record is processed by EPICS's callback thread shortly after the write."""
    deadline = time.monotonic() + timeout
    while True:
        value = caget(pv)
        if value == expected or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def test_records_read_and_write_through_the_port(start_ioc):
    start_ioc(PROGRAM, os.path.join(HERE, "st.cmd"), cwd=HERE, ready_pv="ca:intIn")

    caput("ca:intOut", 1234, "-c")
    assert eventually("ca:intIn", "1234") == "1234"

    caput("ca:floatOut", 2.5, "-c")
    caput("ca:floatIn.PROC", 1, "-c")
    assert float(caget("ca:floatIn")) == 2.5

    caput("ca:bitOut", "On", "-c")
    assert eventually("ca:bitIn", "On") == "On"
    caput("ca:bitOut", "Off", "-c")
    assert eventually("ca:bitIn", "Off") == "Off"

    caput_array("ca:arrayOut", [1.5, 2.5, 3.5])
    caput("ca:arrayIn.PROC", 1, "-c")
    assert int(caget("ca:arrayIn.NORD")) == 3
    assert caget("ca:arrayIn", "-#", "3").split()[1:] == ["1.5", "2.5", "3.5"]
    assert caget("ca:arrayIn.SEVR") == "NO_ALARM"

    assert caget("ca:noPort.SEVR") == "INVALID"
    assert caget("ca:noPort.STAT") == "LINK"
    assert int(caget("ca:intIn")) == 1234
