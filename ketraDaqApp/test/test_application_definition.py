"""The application's registration lists exactly its definition's record types, device supports, driver,
registrars and variables, in their order. Against a site's asyn the definition takes all of EPICS base and
that asyn's own definitions, so there only what those keep of the tables is checked."""
import os
import re

import pytest

from conftest import EXTERNAL_ASYN

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
GENERATED = os.path.join(TOP, "ketraDaqApp", "src", "O." + os.environ.get("EPICS_HOST_ARCH", "linux-x86_64"),
                         "ketraDaqApp_registerRecordDeviceDriver.cpp")

RECORD_TYPES = """aai aao ai ao aSub bi bo calc calcout compress dfanout event fanout longin longout mbbi
    mbbiDirect mbbo mbboDirect permissive sel seq state stringin stringout sub subArray waveform asyn""".split()

DEVICE_SUPPORTS = """
    devAaiSoft
    devAaoSoft
    devAiSoft devAiSoftRaw devTimestampAI devAiGeneralTime asynAiInt32 asynAiInt32Average asynAiFloat64
        asynAiFloat64Average
    devAoSoft devAoSoftRaw devAoSoftCallback asynAoInt32 asynAoFloat64
    devBiSoft devBiSoftRaw asynBiInt32 asynBiUInt32Digital
    devBoSoft devBoSoftRaw devBoSoftCallback devBoGeneralTime asynBoInt32 asynBoUInt32Digital
    devCalcoutSoft devCalcoutSoftCallback
    devEventSoft
    devLiSoft devLiGeneralTime asynLiInt32 asynLiUInt32Digital
    devLoSoft devLoSoftCallback asynLoInt32 asynLoUInt32Digital
    devMbbiSoft devMbbiSoftRaw asynMbbiInt32 asynMbbiUInt32Digital
    devMbbiDirectSoft devMbbiDirectSoftRaw asynMbbiDirectUInt32Digital
    devMbboSoft devMbboSoftRaw devMbboSoftCallback asynMbboInt32 asynMbboUInt32Digital
    devMbboDirectSoft devMbboDirectSoftRaw devMbboDirectSoftCallback asynMbboDirectUInt32Digital
    devSiSoft devTimestampSI devSiGeneralTime asynSiOctetCmdResponse asynSiOctetWriteRead asynSiOctetRead
    devSoSoft devSoSoftCallback devSoStdio asynSoOctetWrite
    devSASoft
    devWfSoft asynWfOctetCmdResponse asynWfOctetWriteRead asynWfOctetRead asynWfOctetWrite asynInt8ArrayWfIn
        asynInt8ArrayWfOut asynInt16ArrayWfIn asynInt16ArrayWfOut asynInt32ArrayWfIn asynInt32ArrayWfOut
        asynInt32TimeSeries asynFloat32ArrayWfIn asynFloat32ArrayWfOut asynFloat64ArrayWfIn asynFloat64ArrayWfOut
        asynFloat64TimeSeries
    asynRecordDevice""".split()

# rsrvRegistrar starts this base's Channel Access server; it follows asSub.
REGISTRARS = ["asSub", "rsrvRegistrar", "asynRegister", "asynInterposeFlushRegister", "asynInterposeEosRegister",
              "registerUSB1608GConfigCommand"]


# The Part's entries that hold whatever asyn is used: asyn's registrars between base's and the driver's
PART_REGISTRARS = ["asSub", "asynRegister", "asynInterposeFlushRegister", "asynInterposeEosRegister",
                   "registerUSB1608GConfigCommand"]
BASE_VARIABLES = ["asCaDebug", "dbRecordsOnceOnly", "dbBptNotMonotonic"]

EXACT_TABLES_ONLY = pytest.mark.skipif(
    EXTERNAL_ASYN is not None,
    reason=f"ASYN = {EXTERNAL_ASYN}: the tables follow all of base and that asyn's definitions, not the exact list")


def generated():
    with open(GENERATED) as f:
        return f.read()


def table(source, name):
    return re.findall(r'"([^"]+)"', re.search(r"\b%s\[\d*\] = \{(.*?)\};" % name, source, re.S).group(1))


def in_order(items, within):
    """Whether all items occur in within, in the same order."""
    rest = iter(within)
    return all(item in rest for item in items)


def registrars(source):
    return re.findall(r"pvar_func_(\w+)\(\);", source)


def variables(source):
    return re.findall(r'\{"(\w+)", iocshArg\w+,', source)


def test_what_holds_with_any_asyn():
    source = generated()
    assert in_order(RECORD_TYPES, table(source, "recordTypeNames"))
    devices = table(source, "deviceSupportNames")
    assert [d for d in DEVICE_SUPPORTS if d not in devices] == []
    assert "drvAsyn" in table(source, "driverSupportNames")
    assert in_order(PART_REGISTRARS, registrars(source))
    # the definition's last registrar; the registrations of declared functions follow the registrars
    assert [r for r in registrars(source) if not r.startswith("register_func_")][-1] == \
        "registerUSB1608GConfigCommand"
    assert [v for v in BASE_VARIABLES if v not in variables(source)] == []


@EXACT_TABLES_ONLY
def test_record_types_device_supports_and_driver():
    source = generated()
    assert table(source, "recordTypeNames") == RECORD_TYPES
    assert len(DEVICE_SUPPORTS) == 81
    assert table(source, "deviceSupportNames") == DEVICE_SUPPORTS
    assert table(source, "driverSupportNames") == ["drvAsyn"]


@EXACT_TABLES_ONLY
def test_registrars_and_variables():
    source = generated()
    assert registrars(source) == REGISTRARS
    names = variables(source)
    assert [v for v in names if v in BASE_VARIABLES] == BASE_VARIABLES
    # beyond the three, only the display variables base's own record definitions declare
    assert all(v.startswith(("bo", "calcout", "seq")) for v in names[:-3])
