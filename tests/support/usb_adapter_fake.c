/* A simulated sensor module behind a USB-to-I2C/UART adapter, built as either adapter library
 * (FAKE_FIRST_LIBRARY: libUSB2XXX.so, optionally FAKE_NO_UART_READ without UART_ReadBytes;
 * FAKE_SECOND_LIBRARY: libUSB2UARTSPIIICDLL.so) from the calls the device makes:
 *   0 or 1 adapters (the first library's scan; the second's OpenUsb answers at one index);
 *   I2C register memory per chip, big-endian bytes by the count the caller sends;
 *   read-backs that differ on request, calls that fail on request;
 *   a UART the test feeds, read errors on request;
 *   a log of every call but UART reads, one line each, with argument bytes in hex.
 * Tests steer it through the FakeAdapter_* functions after a dlopen of their own, which keeps
 * the state while the device loads and frees the library. */
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "dataprocess/acquisition/devices/UsbAdapterLibraries.h"

#define FAKE_API __attribute__((visibility("default")))

/* kFirstUartChunk is the most one UART_ReadBytes call copies. That call takes no buffer size, so
   its caller must have room for this many bytes. */
enum { kRegisters = 4096, kLogBytes = 1 << 18, kFailNames = 16, kFirstUartChunk = 102400 };

/* Chip and address together are the key. The address width is not part of it: one byte 10 and two
   bytes 00 10 name the same register. */
struct Register {
    uint16_t chip;
    uint32_t addr;
    uint32_t value;
};

/* An empty name marks a free slot. A rule with times 0 does nothing but keeps its slot. */
struct FailRule {
    char name[32];
    int times; /* -1: every call */
};

/* Guards all the state below. The static initializers make lock and condition usable as soon as
   the library is loaded, with no init call. */
static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gUartCond = PTHREAD_COND_INITIALIZER;
static int gAdapters = 1;
static int gHandle = 5;
static int gOpenIndex = 0;
/* Set by a successful open and cleared by a close; register transfers and UART reads are refused
   while it is 0. */
static int gOpened = 0;
static struct Register gRegs[kRegisters];
static int gRegCount = 0;
static int gMismatches = 0;
static struct FailRule gFails[kFailNames];
static uint8_t* gUart = NULL;
/* The waiting bytes are gUart[gUartHead] up to gUartHead + gUartSize; gUartCap is the allocated
   size. */
static size_t gUartSize = 0, gUartHead = 0, gUartCap = 0;
static int gUartErrors = 0;
static char gLog[kLogBytes];
/* Stays at or below kLogBytes - 1, which leaves room for the closing NUL. */
static size_t gLogLen = 0;

static void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void LogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (gLogLen < kLogBytes - 1) {
        int n = vsnprintf(gLog + gLogLen, kLogBytes - gLogLen, format, args);
        /* vsnprintf gives the length the whole line needed, so a cut line must be clamped: with 10
           bytes left, a 25-byte line stores 9 and fills the log, and later lines are dropped. */
        if (n > 0) gLogLen += (size_t)n < kLogBytes - gLogLen ? (size_t)n : kLogBytes - 1 - gLogLen;
    }
    va_end(args);
}

/* " [aa bb ...]" of count bytes. */
static void HexText(char* out, size_t room, const uint8_t* bytes, int count) {
    size_t at = 0;
    at += (size_t)snprintf(out + at, room - at, "[");
    /* Each further byte takes three characters, and the bracket and NUL must still fit. A 64-byte
       buffer shows at most 20 bytes; the rest are left out of the log. */
    for (int i = 0; i < count && at + 4 < room; ++i)
        at += (size_t)snprintf(out + at, room - at, i == 0 ? "%02X" : " %02X", bytes[i]);
    snprintf(out + at, room - at, "]");
}

/* Whether the call fails this time (a rule's count is used up by its failures). */
static int Fails(const char* name) {
    for (int i = 0; i < kFailNames; ++i) {
        /* Used-up rules are passed over; a rule of -1 matches here without being counted down. */
        if (gFails[i].times == 0 || strcmp(gFails[i].name, name) != 0) continue;
        if (gFails[i].times > 0) --gFails[i].times;
        return 1;
    }
    return 0;
}

static uint32_t GetBE(const uint8_t* bytes, int count) {
    uint32_t v = 0;
    /* The first byte ends up highest: 12 34 becomes 0x1234. */
    for (int i = 0; i < count; ++i) v = (v << 8) | bytes[i];
    return v;
}

static void PutBE(uint8_t* out, uint32_t v, int count) {
    /* The reverse of GetBE, keeping the low count bytes: 0x1234 with count 2 gives 12, then 34.
       Callers pass 2 or 4, so the shift stays below 32. */
    for (int i = 0; i < count; ++i) out[i] = (uint8_t)(v >> (8 * (count - 1 - i)));
}

static struct Register* FindRegister(uint16_t chip, uint32_t addr, int create) {
    for (int i = 0; i < gRegCount; ++i)
        if (gRegs[i].chip == chip && gRegs[i].addr == addr) return &gRegs[i];
    /* NULL means either an unknown register with create 0 or a full table. */
    if (!create || gRegCount == kRegisters) return NULL;
    gRegs[gRegCount].chip = chip;
    gRegs[gRegCount].addr = addr;
    gRegs[gRegCount].value = 0;
    return &gRegs[gRegCount++];
}

static void StoreRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    struct Register* r = FindRegister(chip, addr, 1);
    if (r != NULL) r->value = value;
}

/* A register read as the bus gives it: a pending mismatch flips every value bit. */
static uint32_t LoadRegister(uint16_t chip, uint32_t addr, int valueBytes) {
    /* Looking up without creating keeps FakeAdapter_RegisterCount to registers that were written;
       an unwritten one reads as 0. */
    struct Register* r = FindRegister(chip, addr, 0);
    uint32_t v = r != NULL ? r->value : 0;
    if (gMismatches > 0) {
        --gMismatches;
        v = ~v;
    }
    /* Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. With two
       bytes, 0x1234 under a mismatch reads as 0xEDCB. */
    return valueBytes >= 4 ? v : v & ((1u << (8 * valueBytes)) - 1);
}

/* Up to max bytes of the UART after waiting at most waitMs for the first; -1 when an error was
 * asked for. Called with gLock held. */
__attribute__((unused)) static int TakeUart(uint8_t* out, int max, int waitMs) {
    /* Errors come ahead of waiting bytes, which stay queued for the next read. The value differs
       from the -1 that the read calls give for a closed adapter. */
    if (gUartErrors > 0) {
        --gUartErrors;
        return -5;
    }
    if (gUartSize == 0 && waitMs > 0) {
        struct timespec until;
        /* pthread_cond_timedwait takes an absolute time, and a condition with default attributes
           measures it on the realtime clock. */
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += waitMs / 1000;
        until.tv_nsec += (long)(waitMs % 1000) * 1000000L;
        /* The nanoseconds must stay below one second: 900 ms past the second plus a 250 ms wait
           carries to the next second and 150 ms. */
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        /* Waking proves nothing by itself, since wake-ups can be spurious or another reader may
           have taken the bytes, so the state is tested again. The wait releases gLock, which lets
           a feed get in; a time-out ends the loop. */
        while (gUartSize == 0 && gUartErrors == 0)
            if (pthread_cond_timedwait(&gUartCond, &gLock, &until) != 0) break;
        /* An error requested during the wait ends this read, not the following one. */
        if (gUartErrors > 0) {
            --gUartErrors;
            return -5;
        }
    }
    size_t n = gUartSize < (size_t)max ? gUartSize : (size_t)max;
    if (n == 0) return 0;
    memcpy(out, gUart + gUartHead, n);
    gUartHead += n;
    gUartSize -= n;
    /* Going back to the start when empty lets later feeds reuse the buffer without moving bytes. */
    if (gUartSize == 0) gUartHead = 0;
    return (int)n;
}

/* The UART's memory goes with the library. */
__attribute__((destructor)) static void FreeUart(void) {
    free(gUart);
    gUart = NULL;
    gUartCap = gUartSize = gUartHead = 0;
}

/* ---- steering ---- */

FAKE_API void FakeAdapter_Reset(void) {
    pthread_mutex_lock(&gLock);
    gAdapters = 1;
    gHandle = 5;
    gOpenIndex = 0;
    gOpened = 0;
    /* A zero count forgets every register: FindRegister looks only below it and zeroes an entry
       when it is created again. */
    gRegCount = 0;
    gMismatches = 0;
    memset(gFails, 0, sizeof gFails);
    /* Drops the waiting bytes but keeps the allocation for the next feed. */
    gUartSize = gUartHead = 0;
    gUartErrors = 0;
    gLogLen = 0;
    gLog[0] = '\0';
    pthread_mutex_unlock(&gLock);
}

/* First library: adapters the scan reports (0 or 1) and the handle it gives. */
FAKE_API void FakeAdapter_SetAdapters(int count, int handle) {
    pthread_mutex_lock(&gLock);
    /* A scan writes one handle however large the count is. USB_OpenDevice and UART_ReadBytes
       accept that handle alone. */
    gAdapters = count;
    gHandle = handle;
    pthread_mutex_unlock(&gLock);
}

/* Second library: the one index OpenUsb succeeds at (-1: none). */
FAKE_API void FakeAdapter_SetOpenIndex(int index) {
    pthread_mutex_lock(&gLock);
    /* UARTRcvData checks this index too, so changing it after an open makes reads at the old index
       return -1. */
    gOpenIndex = index;
    pthread_mutex_unlock(&gLock);
}

FAKE_API int FakeAdapter_IsOpened(void) {
    pthread_mutex_lock(&gLock);
    int opened = gOpened;
    pthread_mutex_unlock(&gLock);
    return opened;
}

/* The named call fails its next `times` calls (-1: always, 0: no longer). */
FAKE_API void FakeAdapter_FailCall(const char* name, int times) {
    pthread_mutex_lock(&gLock);
    int slot = -1;
    /* A rule with the same name wins over a free slot, so setting a call again replaces its count.
       With 16 other names stored, the request is ignored; setting times to 0 does not free a slot,
       only FakeAdapter_Reset does. */
    for (int i = 0; i < kFailNames; ++i)
        if (strcmp(gFails[i].name, name) == 0 || (slot < 0 && gFails[i].name[0] == '\0')) {
            slot = i;
            if (strcmp(gFails[i].name, name) == 0) break;
        }
    if (slot >= 0) {
        snprintf(gFails[slot].name, sizeof gFails[slot].name, "%s", name);
        gFails[slot].times = times;
    }
    pthread_mutex_unlock(&gLock);
}

/* The next n register reads give every value bit flipped. */
FAKE_API void FakeAdapter_SetReadBackMismatches(int n) {
    pthread_mutex_lock(&gLock);
    gMismatches = n;
    pthread_mutex_unlock(&gLock);
}

/* Goes straight to the table: no log line, no open adapter needed, and no failure rule applied. */
FAKE_API void FakeAdapter_SetRegister(uint16_t chip, uint32_t addr, uint32_t value) {
    pthread_mutex_lock(&gLock);
    StoreRegister(chip, addr, value);
    pthread_mutex_unlock(&gLock);
}

/* 1 and the value when the register was ever written. */
FAKE_API int FakeAdapter_GetRegister(uint16_t chip, uint32_t addr, uint32_t* value) {
    pthread_mutex_lock(&gLock);
    struct Register* r = FindRegister(chip, addr, 0);
    /* Copied while the lock is held and without using up a pending mismatch; after the unlock the
       pointer is only compared with NULL. */
    if (r != NULL && value != NULL) *value = r->value;
    pthread_mutex_unlock(&gLock);
    return r != NULL;
}

FAKE_API int FakeAdapter_RegisterCount(void) {
    pthread_mutex_lock(&gLock);
    int n = gRegCount;
    pthread_mutex_unlock(&gLock);
    return n;
}

FAKE_API void FakeAdapter_UartFeed(const uint8_t* bytes, int count) {
    if (count <= 0) return;
    pthread_mutex_lock(&gLock);
    /* Moves the waiting bytes to the front before thinking of growth. With 65536 allocated, head
       60000, 1000 waiting and 10000 new, the move alone makes room for the 11000. */
    if (gUartHead + gUartSize + (size_t)count > gUartCap) {
        if (gUartSize > 0) memmove(gUart, gUart + gUartHead, gUartSize);
        gUartHead = 0;
        /* Doubling needs a start above zero. A need of 150000 bytes goes from 65536 through 131072
           to 262144. */
        size_t cap = gUartCap == 0 ? 65536 : gUartCap;
        while (cap < gUartSize + (size_t)count) cap *= 2;
        if (cap != gUartCap) {
            /* Kept in a separate pointer because a failed realloc leaves the old block valid: the
               new bytes are dropped and the waiting ones survive. */
            uint8_t* grown = (uint8_t*)realloc(gUart, cap);
            if (grown == NULL) {
                pthread_mutex_unlock(&gLock);
                return;
            }
            gUart = grown;
            gUartCap = cap;
        }
    }
    memcpy(gUart + gUartHead + gUartSize, bytes, (size_t)count);
    gUartSize += (size_t)count;
    /* Wakes a read that is waiting in TakeUart for its first byte. */
    pthread_cond_broadcast(&gUartCond);
    pthread_mutex_unlock(&gLock);
}

FAKE_API int FakeAdapter_UartPending(void) {
    pthread_mutex_lock(&gLock);
    int n = (int)gUartSize;
    pthread_mutex_unlock(&gLock);
    return n;
}

/* The next n UART reads fail (the waiting bytes stay). */
FAKE_API void FakeAdapter_SetUartErrors(int n) {
    pthread_mutex_lock(&gLock);
    gUartErrors = n;
    /* A read already waiting must wake to report the error instead of sleeping until its time-out. */
    pthread_cond_broadcast(&gUartCond);
    pthread_mutex_unlock(&gLock);
}

/* Copies the log (NUL-terminated, cut to room) and gives its whole length. */
FAKE_API int FakeAdapter_GetLog(char* out, int room) {
    pthread_mutex_lock(&gLock);
    /* The length is that of the stored log, even when the copy is cut: 100 bytes into a room of 11
       copies 10 and returns 100. A NULL out just asks for the length. */
    int n = (int)gLogLen;
    if (out != NULL && room > 0) {
        int copy = n < room - 1 ? n : room - 1;
        memcpy(out, gLog, (size_t)copy);
        out[copy] = '\0';
    }
    pthread_mutex_unlock(&gLock);
    return n;
}

FAKE_API void FakeAdapter_ClearLog(void) {
    pthread_mutex_lock(&gLock);
    gLogLen = 0;
    gLog[0] = '\0';
    pthread_mutex_unlock(&gLock);
}

/* ---- the library ---- */

#ifdef FAKE_FIRST_LIBRARY
FAKE_API int USB_ScanDevice(int* handles) {
    pthread_mutex_lock(&gLock);
    LogLine("USB_ScanDevice\n");
    /* A failed scan looks like one that found no adapter. */
    int n = Fails("USB_ScanDevice") ? 0 : gAdapters;
    if (n > 0 && handles != NULL) handles[0] = gHandle;
    pthread_mutex_unlock(&gLock);
    return n;
}

FAKE_API int USB_OpenDevice(int handle) {
    pthread_mutex_lock(&gLock);
    LogLine("USB_OpenDevice %d\n", handle);
    /* Fails comes last, so a rule is used up only by an open that would otherwise succeed. */
    int ok = handle == gHandle && gAdapters > 0 && !Fails("USB_OpenDevice");
    if (ok) gOpened = 1;
    pthread_mutex_unlock(&gLock);
    return ok;
}

FAKE_API int USB_CloseDevice(int handle) {
    pthread_mutex_lock(&gLock);
    LogLine("USB_CloseDevice %d\n", handle);
    /* Closes whatever handle is given and consults no failure rule, so FakeAdapter_FailCall has no
       effect on it. */
    gOpened = 0;
    pthread_mutex_unlock(&gLock);
    return 1;
}

FAKE_API int IIC_Init(int handle, int iicIndex, void* config) {
    char hex[64];
    pthread_mutex_lock(&gLock);
    /* Reads 12 bytes whatever the type behind config, so the caller's structure must be at least
       that long. */
    HexText(hex, sizeof hex, (const uint8_t*)config, 12);
    LogLine("IIC_Init %d %d %s\n", handle, iicIndex, hex);
    /* The IIC and UART_Init calls of this library return 0 for success, while USB_OpenDevice
       returns 1. */
    int result = Fails("IIC_Init") ? 1 : 0;
    pthread_mutex_unlock(&gLock);
    return result;
}

FAKE_API int IIC_WriteBytes(int handle, int iicIndex, uint16_t chipAddr, uint8_t* data, int count,
                            int timeoutMs) {
    char hex[64];
    pthread_mutex_lock(&gLock);
    HexText(hex, sizeof hex, data, count);
    LogLine("IIC_WriteBytes %d %d 0x%02X %s %d %d\n", handle, iicIndex, chipAddr, hex, count, timeoutMs);
    int result = 1;
    /* The total count alone tells address from value: 3 is 1 + 2 bytes, 4 is 2 + 2, 8 is 4 + 4. So
       10 12 34 stores 0x1234 at 0x10. Other counts are logged and fail. */
    if (!Fails("IIC_WriteBytes") && gOpened && (count == 3 || count == 4 || count == 8)) {
        int addrBytes = count == 3 ? 1 : count / 2;
        StoreRegister(chipAddr, GetBE(data, addrBytes), GetBE(data + addrBytes, count - addrBytes));
        result = 0;
    }
    pthread_mutex_unlock(&gLock);
    return result;
}

FAKE_API int IIC_WriteReadBytes(int handle, int iicIndex, uint16_t chipAddr, uint8_t* writeData, int writeCount,
                                uint8_t* readData, int readCount, int timeoutMs) {
    char hex[64];
    pthread_mutex_lock(&gLock);
    HexText(hex, sizeof hex, writeData, writeCount);
    LogLine("IIC_WriteReadBytes %d %d 0x%02X %s %d %d %d\n", handle, iicIndex, chipAddr, hex, writeCount, readCount,
            timeoutMs);
    int result = 1;
    /* Fails is asked first, so even a call refused for another reason uses up a rule. A pending
       mismatch is used up only by a read that passes these checks. */
    if (!Fails("IIC_WriteReadBytes") && gOpened && writeCount >= 1 && writeCount <= 4 &&
        (readCount == 2 || readCount == 4)) {
        PutBE(readData, LoadRegister(chipAddr, GetBE(writeData, writeCount), readCount), readCount);
        result = 0;
    }
    pthread_mutex_unlock(&gLock);
    return result;
}

FAKE_API int UART_Init(int handle, uint8_t uartIndex, void* config) {
    char hex[64];
    pthread_mutex_lock(&gLock);
    HexText(hex, sizeof hex, (const uint8_t*)config, 8);
    LogLine("UART_Init %d %d %s\n", handle, uartIndex, hex);
    int result = Fails("UART_Init") ? 1 : 0;
    pthread_mutex_unlock(&gLock);
    return result;
}

#ifndef FAKE_NO_UART_READ
FAKE_API int UART_ReadBytes(int handle, int uartIndex, uint8_t* data, int timeoutMs) {
    pthread_mutex_lock(&gLock);
    /* With a wrong handle or index, or a closed adapter, TakeUart is not entered, so bytes and
       pending errors stay. */
    int n = handle == gHandle && uartIndex == 1 && gOpened ? TakeUart(data, kFirstUartChunk, timeoutMs) : -1;
    pthread_mutex_unlock(&gLock);
    return n;
}
#endif
#endif

#ifdef FAKE_SECOND_LIBRARY
FAKE_API uint8_t OpenUsb(int index) {
    pthread_mutex_lock(&gLock);
    LogLine("OpenUsb %d\n", index);
    /* As in USB_OpenDevice, a rule is counted only at the index that would open; probing other
       indexes leaves it untouched. */
    int ok = index == gOpenIndex && !Fails("OpenUsb");
    if (ok) gOpened = 1;
    pthread_mutex_unlock(&gLock);
    return (uint8_t)ok;
}

FAKE_API uint8_t CloseUsb(int index) {
    pthread_mutex_lock(&gLock);
    LogLine("CloseUsb %d\n", index);
    gOpened = 0;
    pthread_mutex_unlock(&gLock);
    return 1;
}

FAKE_API uint8_t ConfigIICParam(int clockHz, int index) {
    pthread_mutex_lock(&gLock);
    LogLine("ConfigIICParam %d %d\n", clockHz, index);
    /* Calls of this library return 1 for success and 0 for failure. */
    int ok = !Fails("ConfigIICParam");
    pthread_mutex_unlock(&gLock);
    return (uint8_t)ok;
}

FAKE_API uint8_t IICRegisterSend(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes,
                                 int addrCount, int valueCount, int index) {
    char a[64], v[64];
    pthread_mutex_lock(&gLock);
    HexText(a, sizeof a, addrBytes, addrCount);
    HexText(v, sizeof v, valueBytes, valueCount);
    LogLine("IICRegisterSend %d 0x%02X %s %s %d %d %d\n", mode, chipAddr, a, v, addrCount, valueCount, index);
    int ok = 0;
    /* Address and value counts arrive separately here, so each may be 1 to 4 bytes. The mode and
       index are logged but do not affect the result. */
    if (!Fails("IICRegisterSend") && gOpened && addrCount >= 1 && addrCount <= 4 && valueCount >= 1 &&
        valueCount <= 4) {
        StoreRegister(chipAddr, GetBE(addrBytes, addrCount), GetBE(valueBytes, valueCount));
        ok = 1;
    }
    pthread_mutex_unlock(&gLock);
    return (uint8_t)ok;
}

FAKE_API uint8_t IICRegisterRead(uint8_t mode, uint16_t chipAddr, uint8_t* addrBytes, uint8_t* valueBytes,
                                 int addrCount, int valueCount, int index) {
    char a[64];
    pthread_mutex_lock(&gLock);
    HexText(a, sizeof a, addrBytes, addrCount);
    LogLine("IICRegisterRead %d 0x%02X %s %d %d %d\n", mode, chipAddr, a, addrCount, valueCount, index);
    int ok = 0;
    /* Reads accept only 2 or 4 value bytes, though IICRegisterSend also stores 1 or 3. */
    if (!Fails("IICRegisterRead") && gOpened && addrCount >= 1 && addrCount <= 4 &&
        (valueCount == 2 || valueCount == 4)) {
        PutBE(valueBytes, LoadRegister(chipAddr, GetBE(addrBytes, addrCount), valueCount), valueCount);
        ok = 1;
    }
    pthread_mutex_unlock(&gLock);
    return (uint8_t)ok;
}

FAKE_API uint8_t ConfigUARTParam(int baudRate, uint8_t param1, uint8_t param2, int index) {
    pthread_mutex_lock(&gLock);
    LogLine("ConfigUARTParam %d %d %d %d\n", baudRate, param1, param2, index);
    int ok = !Fails("ConfigUARTParam");
    pthread_mutex_unlock(&gLock);
    return (uint8_t)ok;
}

/* No time-out argument: waits briefly for the first byte, like a polled FIFO. */
FAKE_API int UARTRcvData(uint8_t* data, int maxCount, int index) {
    pthread_mutex_lock(&gLock);
    /* Gives 0 when nothing arrives within 20 ms, and -1 at once for a wrong index or a closed
       adapter. */
    int n = index == gOpenIndex && gOpened ? TakeUart(data, maxCount, 20) : -1;
    pthread_mutex_unlock(&gLock);
    return n;
}
#endif
