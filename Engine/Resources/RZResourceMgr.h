// The resource manager: constructed by the engine manager, initialised
// before the main loop, updated once per frame on the main thread, emptied
// at termination.
#pragma once

#include "Engine/Resources/3ds/RZResourceMgrImp.h"

class RZResourceMgr : public RZResourceMgrImp {
public:
    RZResourceMgr();
    ~RZResourceMgr() override;

    bool Init();
    // Library chunks of a package being loaded: chunk 10 holds libraries,
    // chunk 8 is the logic-code library, the others are libraries themselves.
    int LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package) override;
    void Update(float step);
    // Drops the references of every package still holding some.
    void Terminate();
    void UnloadAllRes();
    void StopRefResRequestThread();
};

extern RZResourceMgr* gpResourceMgrPtr;
