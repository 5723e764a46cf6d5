/* asynRecordControl.cpp
 *
 * Control requests: connecting the device (CNCT), the serial options and the
 * EOS. A write of one of these fields records what is wanted and queues one
 * Connect-priority request, marked to run even when the port is not
 * connected; the request does all the work pending when it runs, reads the
 * options and EOS back, and asks for a refresh that shows them.
 */
#define USE_TYPED_RSET  /* this base deprecates the untyped record support table */
#include <stdlib.h>
#include <string.h>

#include <dbAccess.h>
#include <epicsStdio.h>
#include <epicsString.h>

#include "asynRecord.h"
#include "asynOctet.h"
#include "asynOption.h"
#include "asynRecordPvt.h"

namespace asynRec {

namespace {

// Carries puts of control fields to the driver and brings the driver's answer back. A put is noted
// in State and queueControl queues a request unless one is outstanding; controlCallback takes the
// noted work, calls the driver and leaves the outcome in readBack and controlError. The refresh it
// asks for ends in applyReadBack, which writes the fields. The port side and the record side meet
// only in State, whose lock guards the pending work and the results but is not held during driver
// calls.
const char *const baudValues[] = {"", "300", "600", "1200", "2400", "4800", "9600",
                                  "19200", "38400", "57600", "115200", "230400",
                                  "460800", "576000", "921600", "1152000"};
// The index into each table is the menu choice, so the order must follow the menu. Entry 0 stands
// for the unknown choice, which writeOption does not send and choiceOf does not compare.
const char *const parityValues[] = {"", "none", "even", "odd"};
const char *const bitsValues[] = {"", "5", "6", "7", "8"};
const char *const stopValues[] = {"", "1", "2"};
// Y comes before N here, unlike in the two tables below: choice 1 writes "Y".
const char *const clocalValues[] = {"", "Y", "N"};
const char *const crtsctsValues[] = {"", "N", "Y"};
const char *const yesNoValues[] = {"", "N", "Y"};

// Gives two initializers, the table and its length. v must be the array itself, since sizeof on a
// pointer would give a wrong count.
#define VALUES(v) v, (int)(sizeof(v) / sizeof(v[0]))

/* Besides the menus: any baud rate (LBAUD, the key of BAUD too) and an IP
 * port's host (HOSTINFO) */
const char baudKey[] = "baud";
const char hostInfoKey[] = "hostInfo";

} // namespace

// Each row joins a driver key, a record member and the texts of its choices. BAUD must stay in row
// 0, where applyReadBack looks for the rate, and ReadBack::options needs a place for every row.
const OptionField optionFields[] = {
    {baudKey,   &asynRecord::baud,  VALUES(baudValues)},
    {"parity",  &asynRecord::prty,  VALUES(parityValues)},
    {"bits",    &asynRecord::dbit,  VALUES(bitsValues)},
    {"stop",    &asynRecord::sbit,  VALUES(stopValues)},
    {"clocal",  &asynRecord::mctl,  VALUES(clocalValues)},
    {"crtscts", &asynRecord::fctl,  VALUES(crtsctsValues)},
    {"ixon",    &asynRecord::ixon,  VALUES(yesNoValues)},
    {"ixoff",   &asynRecord::ixoff, VALUES(yesNoValues)},
    {"ixany",   &asynRecord::ixany, VALUES(yesNoValues)},
    {"disconnectOnReadTimeout", &asynRecord::drto, VALUES(yesNoValues)},
};
const int nOptionFields = (int)(sizeof(optionFields) / sizeof(optionFields[0]));

namespace {

// Runs parallel to optionFields: entry i is the field index of row i, as IXON is number 6 in both.
// A row added to one table has to be added to the other at the same place.
const int optionFieldIndex[] = {
    asynRecordBAUD, asynRecordPRTY, asynRecordDBIT, asynRecordSBIT, asynRecordMCTL,
    asynRecordFCTL, asynRecordIXON, asynRecordIXOFF, asynRecordIXANY, asynRecordDRTO
};

// Only keeps the text, since the port side does not hold the record lock; applyReadBack moves it
// to ERRS. A later error replaces one not yet shown.
void setControlError(State *ps, const char *what, asynUser *pasynUser)
{
    epicsGuard<epicsMutex> guard(ps->lock);
    ps->controlError = std::string(what) + ": " + pasynUser->errorMessage;
}

/* The driver's EOS, or "" if it cannot say */
std::string readEos(State *ps, asynUser *pasynUser, bool output)
{
    asynOctet *poctet = static_cast<asynOctet *>(ps->octet->pinterface);
    char eos[stringSize];
    int eosLen = 0;
    asynStatus status = (output ? poctet->getOutputEos : poctet->getInputEos)
        (ps->octet->drvPvt, pasynUser, eos, (int)sizeof eos, &eosLen);
    // The bytes are taken by length, so an EOS that contains a zero byte is kept whole. A length
    // outside the buffer counts as a failure.
    if (status != asynSuccess || eosLen < 0 || eosLen > (int)sizeof eos)
        return std::string();
    return std::string(eos, (size_t)eosLen);
}

void readBackAll(State *ps, asynUser *pasynUser)
{
    ReadBack result;
    // Valid even if no option could be read: the texts then stay empty, and the menus fall back to
    // choice 0.
    result.valid = true;
    if (ps->option) {
        asynOption *poption = static_cast<asynOption *>(ps->option->pinterface);
        for (int i = 0; i < nOptionFields; i++) {
            char value[stringSize] = "";
            if (poption->getOption(ps->option->drvPvt, pasynUser, optionFields[i].key,
                                   value, (int)sizeof value) == asynSuccess) {
                // Ends the text even if the driver filled the whole buffer.
                value[sizeof value - 1] = 0;
                result.options[i] = value;
            }
        }
        char host[stringSize] = "";
        // Kept apart from the text, so that a port without this option leaves HOSTINFO unchanged.
        result.hostInfoValid = poption->getOption(ps->option->drvPvt, pasynUser, hostInfoKey,
                                                  host, (int)sizeof host) == asynSuccess;
        host[sizeof host - 1] = 0;
        result.hostInfo = host;
    }
    if (ps->octet) {
        result.inEos = readEos(ps, pasynUser, false);
        result.outEos = readEos(ps, pasynUser, true);
    }
    // Taken only for the copy, after the driver calls. The new result replaces one that no refresh
    // has shown yet.
    epicsGuard<epicsMutex> guard(ps->lock);
    ps->readBack = result;
}

void connectDevice(State *ps, asynUser *pasynUser, int connect)
{
    if (!ps->common) return;
    asynCommon *pcommon = static_cast<asynCommon *>(ps->common->pinterface);
    int connected = 0;
    pasynManager->isConnected(pasynUser, &connected);
    // Nothing to do if the device is already in the wanted state.
    if (connect == connected) return;
    asynStatus status = connect ? pcommon->connect(ps->common->drvPvt, pasynUser)
                                : pcommon->disconnect(ps->common->drvPvt, pasynUser);
    if (status != asynSuccess)
        setControlError(ps, connect ? "connect" : "disconnect", pasynUser);
}

void writeOptions(State *ps, asynUser *pasynUser,
                  const std::vector<std::pair<std::string, std::string> > &writes)
{
    if (!ps->option) return;
    asynOption *poption = static_cast<asynOption *>(ps->option->pinterface);
    // Sent in the order of the puts, so of two writes of one key the later one stands. A failure
    // does not stop the writes that follow.
    for (size_t i = 0; i < writes.size(); i++) {
        if (poption->setOption(ps->option->drvPvt, pasynUser, writes[i].first.c_str(),
                               writes[i].second.c_str()) != asynSuccess)
            setControlError(ps, writes[i].first.c_str(), pasynUser);
    }
}

void setEos(State *ps, asynUser *pasynUser, const std::string &eos, bool output)
{
    if (!ps->octet) return;
    asynOctet *poctet = static_cast<asynOctet *>(ps->octet->pinterface);
    asynStatus status = (output ? poctet->setOutputEos : poctet->setInputEos)
        (ps->octet->drvPvt, pasynUser, eos.data(), (int)eos.size());
    if (status != asynSuccess)
        setControlError(ps, output ? "output EOS" : "input EOS", pasynUser);
}

/* Choice of an option's menu for the driver's value; 0 (Unknown) if none */
epicsEnum16 choiceOf(const OptionField &option, const std::string &value)
{
    for (int i = 1; i < option.nValues; i++)
        if (epicsStrCaseCmp(option.values[i], value.c_str()) == 0)
            return (epicsEnum16)i;
    return 0;
}

// The reverse of the conversion in writeEos: a carriage return and a line feed, two bytes, become
// the four characters \r\n. Text that does not fit is cut.
std::string escaped(const std::string &raw)
{
    char text[stringSize];
    epicsStrnEscapedFromRaw(text, sizeof text, raw.data(), raw.size());
    text[sizeof text - 1] = 0;
    return text;
}

void updateString(asynRecord *prec, char *field, const std::string &value)
{
    if (strncmp(field, value.c_str(), stringSize) != 0) {
        strncpy(field, value.c_str(), stringSize - 1);
        // strncpy adds no NUL when the value fills the space it is given.
        field[stringSize - 1] = 0;
        postField(prec, field);
    }
}

} // namespace

/* Runs with the port locked, in the port thread of a can-block port */
void controlCallback(asynUser *pasynUser)
{
    State *ps = static_cast<State *>(pasynUser->userPvt);
    // Puts can add work while the driver calls run without the lock. queueControl then finds
    // controlQueued set and queues nothing, relying on another turn of this loop.
    for (;;) {
        unsigned ops;
        int connect;
        std::vector<std::pair<std::string, std::string> > writes;
        std::string inEos, outEos;
        {
            epicsGuard<epicsMutex> guard(ps->lock);
            ops = ps->pendingOps;
            ps->pendingOps = 0;
            if (!ops) {
                // Cleared under the same hold of the lock that found no work. If the lock were
                // released in between, a put could add work that no request would take up.
                ps->controlQueued = false;
                break;
            }
            connect = ps->connectRequest;
            // The swap empties the member, so each write is sent once.
            writes.swap(ps->optionWrites);
            inEos = ps->inEosWrite;
            outEos = ps->outEosWrite;
        }
        // The connection is dealt with first, so that options and EOS wanted in the same turn go
        // to a device that has just been connected.
        if (ops & opConnect) connectDevice(ps, pasynUser, connect);
        if (ops & opSetOptions) writeOptions(ps, pasynUser, writes);
        if (ops & opSetInEos) setEos(ps, pasynUser, inEos, false);
        if (ops & opSetOutEos) setEos(ps, pasynUser, outEos, true);
        // Comes after the writes, so the fields will show what the driver holds and not merely
        // what was asked for.
        readBackAll(ps, pasynUser);
    }
    requestRefresh(ps);
}

void controlTimeout(asynUser *pasynUser)
{
    State *ps = static_cast<State *>(pasynUser->userPvt);
    {
        epicsGuard<epicsMutex> guard(ps->lock);
        // The request has left the queue without running, so its work is dropped. With
        // controlQueued left true, later puts would wait for a callback that is not coming.
        ps->pendingOps = 0;
        ps->optionWrites.clear();
        ps->controlQueued = false;
        ps->controlError = "control request timed out in the port's queue";
    }
    requestRefresh(ps);
}

void queueControl(State *ps, unsigned ops)
{
    if (!ps->bound) {
        setError(ps->prec, "not connected to a port");
        return;
    }
    bool queue;
    {
        epicsGuard<epicsMutex> guard(ps->lock);
        // Puts made before the callback runs merge as bits into one request. opReadBack is always
        // added, so the fields are brought up to date after every kind of request.
        ps->pendingOps |= ops | opReadBack;
        queue = !ps->controlQueued;
        // Set before queueRequest, because a port that cannot block runs controlCallback inside
        // that call. Set afterwards, it would stay true with nothing queued.
        ps->controlQueued = true;
    }
    if (!queue)
        return;
    if (pasynManager->queueRequest(ps->pasynUserControl, asynQueuePriorityConnect,
                                   queueTimeout) != asynSuccess) {
        {
            epicsGuard<epicsMutex> guard(ps->lock);
            // Undoes the bookkeeping, so that the next put tries to queue again.
            ps->pendingOps = 0;
            ps->optionWrites.clear();
            ps->controlQueued = false;
        }
        setError(ps->prec, "%s", ps->pasynUserControl->errorMessage);
    }
}

void queueOptionWrite(State *ps, const char *key, const std::string &value)
{
    {
        // Stored before queueControl, since the callback may run at once or may already be in its
        // loop.
        epicsGuard<epicsMutex> guard(ps->lock);
        ps->optionWrites.push_back(std::make_pair(std::string(key), value));
    }
    queueControl(ps, opSetOptions);
}

void writeOption(State *ps, int fieldIndex)
{
    asynRecord *prec = ps->prec;
    if (fieldIndex == asynRecordLBAUD) {
        // Zero and negative rates are ignored. A rate outside BAUD's menu is sent as it is: 14400
        // goes out as "14400".
        if (prec->lbaud > 0) {
            char text[16];
            epicsSnprintf(text, sizeof text, "%d", prec->lbaud);
            queueOptionWrite(ps, baudKey, text);
        }
        return;
    }
    if (fieldIndex == asynRecordHOSTINFO) {
        queueOptionWrite(ps, hostInfoKey, std::string(prec->hostinfo, strnlen(prec->hostinfo, stringSize)));
        return;
    }
    for (int i = 0; i < nOptionFields; i++) {
        if (optionFieldIndex[i] != fieldIndex)
            continue;
        const OptionField &option = optionFields[i];
        epicsEnum16 choice = ps->prec->*option.field;
        // The upper bound also keeps the index within option.values.
        if (choice == 0 || choice >= option.nValues)
            return;                 /* "Unknown" is not a value to write */
        // For example, PRTY at choice 2 queues "parity" with "even".
        queueOptionWrite(ps, option.key, option.values[choice]);
        return;
    }
}

void writeEos(State *ps, bool output)
{
    const char *text = output ? ps->prec->oeos : ps->prec->ieos;
    char raw[stringSize];
    // The field holds escapes: the four characters \r\n give two bytes and len 2. The length is
    // stored with the bytes, so a zero byte does not end the EOS.
    int len = epicsStrnRawFromEscaped(raw, sizeof raw, text, strnlen(text, stringSize));
    {
        epicsGuard<epicsMutex> guard(ps->lock);
        (output ? ps->outEosWrite : ps->inEosWrite).assign(raw, (size_t)len);
    }
    queueControl(ps, output ? opSetOutEos : opSetInEos);
}

/* With the record locked */
void applyReadBack(State *ps)
{
    asynRecord *prec = ps->prec;
    ReadBack result;
    std::string error;
    {
        // The results are copied out, so that the fields are posted without holding the lock that
        // the port side needs.
        epicsGuard<epicsMutex> guard(ps->lock);
        result = ps->readBack;
        // Each result is shown once. Otherwise a refresh caused by a mere exception would write an
        // old read-back over newer puts.
        ps->readBack.valid = false;
        error.swap(ps->controlError);
    }
    // Comes before the validity test, because controlTimeout leaves an error without a result.
    if (!error.empty())
        setError(prec, "%s", error.c_str());
    if (!result.valid)
        return;
    for (int i = 0; i < nOptionFields; i++) {
        epicsEnum16 &field = prec->*optionFields[i].field;
        epicsEnum16 choice = choiceOf(optionFields[i], result.options[i]);
        if (field != choice) {
            field = choice;
            postField(prec, &field);
        }
    }
    /* LBAUD shows any rate the port has, BAUD only those of its menu */
    char *end;
    const std::string &baud = result.options[0];   /* optionFields[0] is BAUD */
    long rate = strtol(baud.c_str(), &end, 10);
    // The whole text must be a number; the empty text is tested separately, since strtol turns it
    // into 0 with *end at the NUL. "14400" sets LBAUD to 14400 while BAUD shows choice 0.
    if (!baud.empty() && *end == 0 && prec->lbaud != rate) {
        prec->lbaud = (epicsInt32)rate;
        postField(prec, &prec->lbaud);
    }
    if (result.hostInfoValid)
        updateString(prec, prec->hostinfo, result.hostInfo);
    // Without an octet interface readBackAll read no EOS, so the fields keep their text instead of
    // being emptied.
    if (ps->octet) {
        updateString(prec, prec->ieos, escaped(result.inEos));
        updateString(prec, prec->oeos, escaped(result.outEos));
    }
}

} // namespace asynRec
