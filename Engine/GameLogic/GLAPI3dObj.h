// The 3dObj family of the engine API (158 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

class BUVector3;
struct GetObjParams;

#define API3dObj_SLOTS(S)
GLAPI_DECLARE_TABLE(API3dObj, API3dObj_SLOTS)

inline constexpr char API3dObjName[] = "3dObj";

class GLAPI3dObj : public GLBaseAPI_t<API3dObj, API3dObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 158;

    void InitAPI() override;

    // Hangs every object the child handle names from a bone of the 3D
    // object the parent handle names; nothing when there is no such 3D object.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams, unsigned int bone);

    // The bone index of that name in the first designated 3D object's
    // skeleton; 255 for the name -1, no such object, skeleton or bone.
    static unsigned int FindBoneIndexFromCRC(GameObjHandle handle, GetObjParams* params, unsigned int crc);
    // The bone's world axes and position into the outputs given; the
    // identity axes at the origin when the object or the bone is missing.
    static void BoneGetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, BUVector3* right,
                                BUVector3* up, BUVector3* at, BUVector3* position);
    // Sets the bone's world frame on every designated 3D object; a null part
    // is kept.
    static void BoneSetWorldPos(GameObjHandle handle, GetObjParams* params, unsigned int bone, const BUVector3* up,
                                const BUVector3* at, const BUVector3* position);
};

extern API3dObj* gpAPI3dObj;
