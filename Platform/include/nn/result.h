// Result words of the platform services: 0 is success; a failure has bit 31
// set, the module in bits 10-17 and the description in bits 0-9.
#pragma once

#include <cstdint>

namespace nn {

class Result {
public:
    constexpr Result() = default;
    constexpr explicit Result(uint32_t value) : mValue(value) {}

    constexpr bool IsSuccess() const { return (mValue & 0x80000000u) == 0; }
    constexpr bool IsFailure() const { return !IsSuccess(); }
    constexpr uint32_t GetModule() const { return (mValue >> 10) & 0xFFu; }
    constexpr uint32_t GetDescription() const { return mValue & 0x3FFu; }
    constexpr uint32_t GetPrintableBits() const { return mValue; }
    constexpr bool operator==(const Result&) const = default;

    static constexpr Result MakeFailure(uint32_t module, uint32_t description)
    {
        return Result(0x80000000u | ((module & 0xFFu) << 10) | (description & 0x3FFu));
    }

private:
    uint32_t mValue = 0;
};

constexpr Result ResultSuccess()
{
    return Result();
}

} // namespace nn
