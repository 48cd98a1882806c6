// Power and time services: nothing to bring up on the host.
#include "nn/ptm.h"

namespace nn::ptm {
inline namespace CTR {

void Initialize() {}

void Finalize() {}

} // namespace CTR
} // namespace nn::ptm
