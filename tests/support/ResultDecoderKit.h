#pragma once
// One result decoder with a listener of its own kind, for the tests that every result decoder
// must pass alike (the record frame): records to feed it, and what reached its listener.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dataprocess/filters/CRadarDataFilter.h"

namespace zolt_test {

class ResultDecoderKit {
public:
    virtual ~ResultDecoderKit() = default;
    virtual CRadarDataFilter& Decoder() = 0;
    // Record size of the fixed-size kinds.
    virtual size_t RecordBytes() const = 0;
    // n records with varying values.
    virtual std::vector<std::vector<uint8_t>> Records(size_t n, uint32_t seed) = 0;
    // Registers the kit's listener with the decoder.
    virtual void AttachListener() = 0;
    // Records the listener was told about.
    virtual size_t ListenedRecords() = 0;
    virtual uint64_t RecordCounter() = 0;
    virtual uint32_t CacheLength() = 0;
};

struct ResultDecoderKitFactory {
    std::string name;
    std::function<std::unique_ptr<ResultDecoderKit>()> make;
};

// Test names show the kit's name, not the factory's bytes.
inline void PrintTo(const ResultDecoderKitFactory& factory, std::ostream* os) { *os << factory.name; }

// Every result decoder kit (the record-frame tests run over all of them).
std::vector<ResultDecoderKitFactory> AllResultDecoderKits();

}  // namespace zolt_test
