// The game-object manager, built by the engine manager into
// guiGameObjMgrBuf and reached through gpGameObjMgrPtr.
#pragma once

#include "Engine/GameObj/3ds/GOGameObjMgrImp.h"

class GOGameObjMgr : public GOGameObjMgrImp {
public:
    GOGameObjMgr();
    ~GOGameObjMgr() override;
};

extern GOGameObjMgr* gpGameObjMgrPtr;
