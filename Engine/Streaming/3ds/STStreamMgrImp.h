// Platform part of the stream manager: the game card's drive map and the
// worker thread that reads from the card.
#pragma once

#include "Engine/Streaming/STStreamMgrBC.h"

class STStreamMgrImp : public STStreamMgrBC {
public:
    static constexpr int kWorkerPriority = 10;
    static constexpr uint32_t kWorkerStackSize = 0x8000;

    STStreamMgrImp() = default;

    // Maps D and S to "/", L to "/Data/" and T to "/Debug", and starts the
    // worker.
    void Init();
    // Cancels every queued task and stops the worker.
    void Quit();
};
