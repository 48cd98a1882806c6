// The DSP's own start-up: the sound library runs on the component the DSP
// loads. The host's DSP is always there; these calls only keep the
// system's interface.
#pragma once

#include "nn/result.h"

namespace nn::dsp {
inline namespace CTR {

Result Initialize();
Result Finalize();
Result LoadDefaultComponent();
Result UnloadComponent();

} // namespace CTR
} // namespace nn::dsp
