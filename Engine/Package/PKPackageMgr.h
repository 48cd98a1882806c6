// The package manager, built by the engine manager into guiPackageMgrBuf
// and reached through gpPackageMgrPtr.
//
//   gpPackageMgrPtr->LoadPackage(1, -1, 0, LOADING_PRIORITY_URGENT);
//   gpPackageMgrPtr->ProcessLoadQueue(false);
//   ...                                   // Update(step, false) every frame
//   gpPackageMgrPtr->ActivatePackage(1);
#pragma once

#include "Engine/Package/3ds/PKPackageMgrImp.h"
#include "Engine/Package/PKPackage.h"

class PKPackageMgr : public PKPackageMgrImp {
public:
    PKPackageMgr();
    ~PKPackageMgr() override;

    // The calls the engine manager makes, reported to the call trace.
    PKPackage* LoadPackage(unsigned int index, GameObjHandle requester, unsigned int loadFlags,
                           LoadingPriorities_e priority);
    void ProcessLoadQueue(bool force);
    void Update(float step, bool force);
    bool ActivatePackage(unsigned int index);
    void Free();
    void UpdateActiveLanguage(bool waitForLoads);
};

extern PKPackageMgr* gpPackageMgrPtr;
