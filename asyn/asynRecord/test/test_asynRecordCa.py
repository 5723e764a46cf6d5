"""Over Channel Access, the asyn record switches a port's trace on and off and reads and writes a
parameter by drvInfo."""
import os

from conftest import SKIP_WITH_EXTERNAL_ASYN, caget, caput

HERE = os.path.dirname(os.path.abspath(__file__))
ARCH = os.environ.get("EPICS_HOST_ARCH", "linux-x86_64")
pytestmark = SKIP_WITH_EXTERNAL_ASYN
PROGRAM = os.path.join(HERE, "O." + ARCH, "asynRecordIoc")


def test_trace_and_parameter_through_the_record(start_ioc, tmp_path):
    script = tmp_path / "st.cmd"
    script.write_text(
        f'dbLoadDatabase("{HERE}/O.Common/testAsynRecordIoc.dbd")\n'
        "testAsynRecordIoc_registerRecordDeviceDriver(pdbbase)\n"
        'paramPortConfig("PARAM")\n'
        'echoPortConfig("ECHO", 0)\n'
        f'dbLoadRecords("{HERE}/testAsynRecord.db")\n'
        "iocInit()\n")
    ioc = start_ioc(PROGRAM, str(script), ready_pv="R:param.TMSK")

    assert caget("R:param.TB4") == "Off"
    caput("R:param.TB4", "On")
    assert int(caget("R:param.TMSK")) == 0x11
    caput("R:param.I32OUT", 5, "-c")
    caput("R:param.TB4", "Off")
    assert int(caget("R:param.TMSK")) == 0x1
    caput("R:param.I32OUT", 6, "-c")

    caput("R:param.TMOD", "Read")
    caput("R:param.PROC", 1, "-c")
    assert int(caget("R:param.I32INP")) == 6
    assert caget("R:param.SEVR") == "NO_ALARM"

    # A port that does not exist: an alarm and a message, and the IOC lives on
    caput("R:none.PORT", "NOPORT")
    caput("R:none.PROC", 1, "-c")
    assert caget("R:none.SEVR") == "MAJOR"
    assert "not connected" in caget("R:none.ERRS", "-S")

    out = ioc.stop()
    assert "paramPort wrote 5" in out
    assert "paramPort wrote 6" not in out
