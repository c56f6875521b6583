#pragma once
// One serial port, always 8 data bits, no parity, 1 stop bit at a chosen rate, opened by number
// ("COM%d") or by name, with reads and writes bounded by time-outs, a cancel for a waiting
// read, purges of either direction and a reopen. A transfer that finds the port gone closes it.
#include <atomic>
#include <cstdint>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "common/platform/zolt_common_export.h"

class ZOLT_COMMON_API CSerialUtil {
public:
    CSerialUtil();
    virtual ~CSerialUtil();
    // A copy takes the name and the rate and starts closed: a descriptor has one owner.
    CSerialUtil(const CSerialUtil& other);
    // Closes this port first, then takes the other's name and rate.
    CSerialUtil& operator=(const CSerialUtil& other);

    // waitAll non-zero: until length bytes are in or the time-out passed. waitAll zero: what is
    // buffered at once, else the first bytes that arrive within the time-out, or 0 on cancel.
    virtual uint32_t ReadData(unsigned char* buffer, uint32_t length, uint32_t timeoutMs, int waitAll);
    // Ends a waiting read (waitAll zero) from another thread; takes no lock.
    virtual void CancelRead();
    // Writes in chunks of packetSize (0: all at once), each bounded by packetTimeoutMs (0: timeoutMs),
    // while timeoutMs has not passed and *cancel (when given) is 0. Returns the bytes written.
    virtual uint32_t WriteData(const unsigned char* data, uint32_t length, uint32_t timeoutMs, uint32_t packetSize,
                               uint32_t packetTimeoutMs, int* cancel);
    // Purges the receive side, then reads and drops what arrives for drainMs.
    virtual void ResetInputBuffer(uint32_t drainMs);
    virtual void ResetOutputBuffer();

    int OpenSerial(int number, uint32_t baudRate);
    int OpenSerial(const char* name, uint32_t baudRate);
    int ReOpen();
    void CloseSerial();
    // Takes no lock.
    int IsOpened() const;

private:
    int OpenSerial_Priv();
    uint32_t WriteOnePacket(const unsigned char* data, uint32_t length, uint32_t timeoutMs);
    uint32_t ReadOnce(unsigned char* buffer, uint32_t length, uint32_t waitMs, bool cancellable);
    void ClosePortGone();

    mutable CBaseLock mLock;
    CBaseStringA mPortName;
    uint32_t mBaudRate;
    std::atomic<int> mSerialFile;  // descriptor, -1 when closed
    std::atomic<int> mCancel;
};
