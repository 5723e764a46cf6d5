"""The application's registration lists exactly its definition's record types, device supports, driver,
registrars and variables, in their order."""
import os
import re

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


def generated():
    with open(GENERATED) as f:
        return f.read()


def table(source, name):
    return re.findall(r'"([^"]+)"', re.search(r"\b%s\[\d*\] = \{(.*?)\};" % name, source, re.S).group(1))


def test_record_types_device_supports_and_driver():
    source = generated()
    assert table(source, "recordTypeNames") == RECORD_TYPES
    assert len(DEVICE_SUPPORTS) == 81
    assert table(source, "deviceSupportNames") == DEVICE_SUPPORTS
    assert table(source, "driverSupportNames") == ["drvAsyn"]


def test_registrars_and_variables():
    source = generated()
    assert re.findall(r"pvar_func_(\w+)\(\);", source) == REGISTRARS
    variables = re.findall(r'\{"(\w+)", iocshArg\w+,', source)
    assert [v for v in variables if v in ("asCaDebug", "dbRecordsOnceOnly", "dbBptNotMonotonic")] == \
        ["asCaDebug", "dbRecordsOnceOnly", "dbBptNotMonotonic"]
    # beyond the three, only the display variables base's own record definitions declare
    assert all(v.startswith(("bo", "calcout", "seq")) for v in variables[:-3])
