// Play coins: the console's count of coins earned by walking.
#pragma once

#include <cstdint>

namespace nn::pl {

inline namespace CTR {

void Initialize();
void Finalize();
// True on success, with the count.
bool GetGameCoinCount(uint16_t& count);
// Spends use coins; true on success with the count left. Fails (count
// unchanged) when fewer coins than asked are left.
bool UseGameCoin(uint16_t& count, uint16_t use);

} // namespace CTR
} // namespace nn::pl
