// The decal manager as the graphics manager owns it: placing instances.
#pragma once

#include "Engine/Graphics/FX/3ds/GRDecalsMgrImp.h"

class GRDecalsMgr : public GRDecalsMgrImp {
public:
    // A decal projected from `from` towards `to`, its up the world axis
    // least along the projection made perpendicular to it; the instance id
    // or kNoId.
    unsigned CreateInstance(unsigned group, const BUVector3& from, const BUVector3& to, float size);
    unsigned CreateInstanceWithUp(unsigned group, const BUVector3& from, const BUVector3& to, const BUVector3& up,
                                  float size);
};

// The manager of the running graphics manager; null while there is none.
extern GRDecalsMgr* gpDecalsMgrPtr;
