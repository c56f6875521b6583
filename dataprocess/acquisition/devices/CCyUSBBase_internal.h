#pragma once
// CCyUSBBase: what both firmware generations share: finding the board among the Cypress devices,
// the 16 reads queued on its bulk-in endpoint, the stream handed out block by block (a block read
// only in part keeps its rest for the next call, and goes back to the bus once emptied), the
// chip selection before register requests, and the version and serial texts.
//
// A read that times out only means no data yet (a slow frame rate must not cost the board): the
// board is lost when libusb says so (no device, an I/O error on the pipe) or when it is gone from
// the bus list, and only then does IsOpen give 0.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/base/CBaseStringA.h"
#include "dataprocess/acquisition/devices/CCyDriverDevice_internal.h"
#include "dataprocess/acquisition/devices/ICyUSBInterface_internal.h"

class CCyUSBBase : public ICyUSBInterface {
public:
    static constexpr int kReadCount = 16;
    static constexpr uint32_t kRequestTimeOutMs = 2000;
    static constexpr uint16_t kNoChip = 0xFFFF;
    static constexpr uint8_t kFillByte = 0xEF;

    CCyUSBBase();
    ~CCyUSBBase() override;
    CCyUSBBase(const CCyUSBBase&) = delete;
    CCyUSBBase& operator=(const CCyUSBBase&) = delete;

    int Open(int vendorId, int productId) override;
    void Close() override;
    int IsOpen(int vendorId, int productId) override;
    void GetVersion(CBaseStringA* out) override;
    void GetVersion(int* major, int* minor, int* patch) override;
    void GetSerialNumber(CBaseStringA* out) override;
    int StartRead(int blockSize) override;
    void StopRead() override;
    int ReadData(void* buf, int len, int timeoutMs) override;
    int ReadRegister(int type, uint16_t chipAddr, int regAddr, int* value) override;
    int WriteRegister(int type, uint16_t chipAddr, int regAddr, int value) override;

    virtual int UpdateVersion() = 0;
    virtual int UpdateSerialNumber();

protected:
    // The generation's requests; each true when its control transfer succeeded.
    virtual bool SendSelect(uint16_t chipAddr) = 0;
    virtual bool SendRead(int type, uint32_t regAddr, int* value) = 0;
    virtual bool SendWrite(int type, uint32_t regAddr, uint32_t value) = 0;
    // A vendor request on the control endpoint; an in-request must bring all len bytes.
    bool VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int len);

    CBaseLock mLock;
    int mMajor;
    int mMinor;
    int mPatch;

private:
    struct tagREAD_SLOT {
        std::vector<uint8_t> buffer;
        tagCY_OVERLAPPED overlapped;
        tagCY_TRANSFER* context = nullptr;
        int length = 0;  // bytes of the completed read not handed out yet start at offset
        int offset = 0;
    };
    void Submit(tagREAD_SLOT& slot);
    void Lost(const char* where);

    std::unique_ptr<CCyDriverDevice> mDevice;
    CCyControlEndPoint* mControl;
    CCyBulkEndPoint* mBulkIn;
    CCyBulkEndPoint* mBulkOut;
    int mClosed;
    int mReadIndex;
    int mBlockSize;
    bool mReading;
    CBaseStringA mSerial;
    tagREAD_SLOT mSlots[kReadCount];
    // Buffers of reads that never came back from an abort: a late completion may still write them.
    std::vector<std::vector<uint8_t>> mAbandoned;
    uint16_t mSelectedChip;
};
