// The logic manager: owns the game-logic runtime. Lives in guiLogicMgrBuf
// and is constructed and destroyed by the engine manager.
#pragma once

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/3ds/GLLogicMgrImp.h"

class GLLogicMgr : public GLLogicMgrImp {
public:
    using ThreadFn = void (*)(volatile bool* stop, void* data);

    GLLogicMgr();
    ~GLLogicMgr();

    // Delivers the delayed messages that are due this frame.
    void ProcessPostedDelayedMessages(float step, float scaledFrameTime, float timeScale, unsigned frameCounter);
    // The logic update of the frame.
    void Update(float step);
    // Flushes the messages posted for flush point 0, 1 or 2.
    void ProcessPostedMessages(EngineStates_e phase);

    // Runs fn at once on the calling thread, then sends message 135 with
    // data to the running logic's object. False, running nothing, when fn
    // is null or no logic instance is current.
    static bool StartThread(ThreadFn fn, void* data);
};

extern GLLogicMgr* gpLogicMgrPtr;
