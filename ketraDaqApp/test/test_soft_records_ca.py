"""The program serves soft records over Channel Access: base's caget/caput and pyepics both read and write."""
import os

from conftest import caget, caput

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
PROGRAM = os.path.join(TOP, "bin", os.environ.get("EPICS_HOST_ARCH", "linux-x86_64"), "ketraDaqApp")


def test_soft_records_over_channel_access(start_ioc, tmp_path):
    script = tmp_path / "st.cmd"
    script.write_text(f'epicsEnvSet("TOP", "{TOP}")\n< {HERE}/fixtures/softIoc.cmd\n')
    start_ioc(PROGRAM, str(script), ready_pv="soft:label")

    assert float(caget("soft:setpoint")) == 1.5
    assert float(caget("soft:doubled")) == 3.0
    caput("soft:setpoint", 2.25)
    assert float(caget("soft:doubled")) == 4.5

    import epics  # after conftest has set the loopback CA environment
    assert epics.caget("soft:label") == "ketra"
    assert epics.caput("soft:label", "beamline", wait=True, timeout=5) == 1
    assert caget("soft:label") == "beamline"
    assert epics.caput("soft:setpoint", -1.0, wait=True, timeout=5) == 1
    assert epics.caget("soft:doubled", use_monitor=False) == -2.0
