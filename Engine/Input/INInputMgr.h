// The input manager: reads the input devices once per frame and hands the
// values to the game object that game logic names.
//
//   gpInputMgrPtr->Update(step);              // input phase of the frame
//   gpInputMgrPtr->GetPadValue(0, 0, mask);   // A held
#pragma once

#include "Engine/Input/3ds/INInputMgrImp.h"

class INInputMgr : public INInputMgrImp {
public:
    static constexpr uint32_t kFlagsClearedOnDestruction = 0x3;

    INInputMgr();
    ~INInputMgr();

    bool Init();
    void Update(float step);
    // Nothing to stop on this platform.
    void Terminate();
};

extern INInputMgr* gpInputMgrPtr;
