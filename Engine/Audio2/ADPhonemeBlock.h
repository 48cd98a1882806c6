// The phoneme track an audio object carries for the sound it plays: the
// face morphs it drives (by name hash) and a keyframe stream of their
// weights over the sound's time.
#pragma once

#include <cstdint>

struct ADPhonemeBlock {
    uint32_t muiMorphCount = 0;
    const uint32_t* mpMorphHashes = nullptr;
    uint32_t muiStreamSize = 0;
    const uint8_t* mpStream = nullptr;
};
