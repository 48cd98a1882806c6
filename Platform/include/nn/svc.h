// Kernel calls the engine uses directly.
#pragma once

#include <cstdint>

namespace nn::svc {

int64_t GetSystemTick();
// 0 yields the thread once; anything else sleeps at least that long.
void SleepThread(int64_t ns);

} // namespace nn::svc
