// Power and time services: brought up and down with the application.
#pragma once

namespace nn::ptm {

inline namespace CTR {

void Initialize();
void Finalize();

} // namespace CTR
} // namespace nn::ptm
