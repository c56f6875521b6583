#pragma once
// One of the simulated adapter libraries (tests/support/usb_adapter_fake.c), loaded
// by the test itself so that its state lives on while the device loads and frees it, and named to
// the device through the loader's variable (ZOLT_USB2XXX_LIBRARY or ZOLT_USB2UARTSPIIIC_LIBRARY)
// while this object lives. A missing path publishes a file that cannot load.
#include <cstdint>
#include <string>
#include <vector>

namespace zolt_test {

class FakeUsbAdapter {
public:
    static constexpr const char* kFirstVariable = "ZOLT_USB2XXX_LIBRARY";
    static constexpr const char* kSecondVariable = "ZOLT_USB2UARTSPIIIC_LIBRARY";

    // path empty: the library is missing (the variable names a file that does not exist).
    FakeUsbAdapter(const std::string& path, const char* variable);
    ~FakeUsbAdapter();
    FakeUsbAdapter(const FakeUsbAdapter&) = delete;
    FakeUsbAdapter& operator=(const FakeUsbAdapter&) = delete;

    bool IsLoaded() const { return mLibrary != nullptr; }
    const std::string& Path() const { return mPath; }

    void Reset();
    void SetAdapters(int count, int handle = 5);  // first library's scan
    void SetOpenIndex(int index);                 // second library's OpenUsb (-1: none)
    bool IsOpened();
    void FailCall(const char* name, int times);   // -1: always
    void SetReadBackMismatches(int n);
    void SetRegister(uint16_t chip, uint32_t addr, uint32_t value);
    bool GetRegister(uint16_t chip, uint32_t addr, uint32_t* value);
    int RegisterCount();
    void UartFeed(const std::vector<uint8_t>& bytes);
    int UartPending();
    void SetUartErrors(int n);
    // The call log, one line per call.
    std::vector<std::string> Log();
    void ClearLog();

private:
    template <typename T>
    T Entry(const char* name);

    std::string mPath;
    const char* mVariable;
    void* mLibrary = nullptr;
};

}  // namespace zolt_test
