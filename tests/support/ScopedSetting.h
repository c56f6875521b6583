#pragma once
// A process-wide setting (a bound the tests lower) changed for the life of the object, then set
// back to its default.
namespace zolt_test {

template <typename T, void (*Set)(T), T Default>
class ScopedSetting {
public:
    explicit ScopedSetting(T value) { Set(value); }
    ~ScopedSetting() { Set(Default); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;
};

}  // namespace zolt_test
