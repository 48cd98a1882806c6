// The continuation parameters a branch of a multi-play node carries in
// place of its caller's: the same fades, path and pause count, with a
// continuation list of its own; the path counts it as a potential user.
#pragma once

#include "SoundEngine/SeAudiolib/CSeContinuationList.h"

class SeContParamsAndPath {
public:
    explicit SeContParamsAndPath(const ContParams& from);
    ~SeContParamsAndPath();
    SeContParamsAndPath(const SeContParamsAndPath&) = delete;
    SeContParamsAndPath& operator=(const SeContParamsAndPath&) = delete;

    ContParams m_continuousParams;
};
