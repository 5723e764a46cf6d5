/* devAsynCallbackBinding.h: what the scalar and array bindings share about driver callbacks:
 * their queue (sized by asyn:FIFO), the interrupt registration, asyn:READBACK on outputs and
 * the I/O Intr attach and detach. The queue itself, of what one callback delivers, is the
 * subclass's. */
#ifndef devAsynCallbackBindingH
#define devAsynCallbackBindingH

#include <dbScan.h>
#include <epicsGuard.h>

#include "devAsynBinding.h"

namespace devAsyn {

class CallbackBinding : public Binding {
public:
    long getIointInfo(int detach, IOSCANPVT *pscan)
    {
        *pscan = ioScan;
        if (!usable()) return 0;
        if (!detach) {
            registerInterrupts();
        } else if (!readbackTag) {
            cancelInterrupts();
            epicsGuard<epicsMutex> g(guard);
            resizeQueue(queueSize);   /* values left from I/O Intr are stale now */
        }
        return 0;
    }

protected:
    CallbackBinding(dbCommon *prec, bool isOutput)
        : Binding(prec, isOutput), readbackTag(false), queueSize(0), registrarPvt(0) {}

    /* After connect: sizes the queue (asyn:FIFO, default defaultFifo) and, for outputs with
     * asyn:READBACK, starts following the driver's callbacks. */
    void initCallbacks(int defaultFifo)
    {
        queueSize = (size_t)infoTagCount("asyn:FIFO", defaultFifo);
        resizeQueue(queueSize);
        if (isOutput) {
            readbackTag = infoTagCount("asyn:READBACK", 0) != 0;
            if (readbackTag) registerInterrupts();
        }
    }

    bool registerInterrupts()
    {
        if (registrarPvt) return true;
        if (registerUser(&registrarPvt) != asynSuccess) {
            registrarPvt = 0;
            traceError("registerInterruptUser failed");
            return false;
        }
        return true;
    }

    void cancelInterrupts()
    {
        if (!registrarPvt) return;
        cancelUser(registrarPvt);
        registrarPvt = 0;
    }

    /* The interface's registerInterruptUser and cancelInterruptUser for this binding. */
    virtual asynStatus registerUser(void **pvt) = 0;
    virtual void cancelUser(void *pvt) = 0;
    /* Empties the queue and gives it room for capacity entries (at least one); guard held,
     * except at init. */
    virtual void resizeQueue(size_t capacity) = 0;

    bool readbackTag;
    size_t queueSize;   /* asyn:FIFO */

private:
    void *registrarPvt;
};

/* What the scalar and array supports share: the binding made at init_record and
 * get_ioint_info. B is a CallbackBinding. */
template <class B>
struct CallbackSupport {
    static B *attach(dbCommon *prec, bool isOutput)
    {
        B *b = new B(prec, isOutput);
        prec->dpvt = static_cast<Binding *>(b);
        return b;
    }

    static long getIointInfo(int detach, dbCommon *prec, IOSCANPVT *pscan)
    {
        B *b = bindingOf<B>(prec);
        return b ? b->getIointInfo(detach, pscan) : -1;
    }
};

} // namespace devAsyn

#endif /* devAsynCallbackBindingH */
