#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class BXMatrix3;
class BXMatrix4;
class BXVector3;
struct BSplinePoint;
struct GetObjParams;

// Placing, attaching and reading game objects safely through the engine API.
class GOUtil {
public:
    static constexpr unsigned int kuiNoBone = 255;

    // SetPos with the orientation only when up and front are usable (given,
    // not zero, more than about 0.57 degrees from parallel); otherwise the
    // position alone.
    static void SafeSetPos(GameObjHandle object, GetObjParams* params, const BXVector3* up, const BXVector3* front,
                           const BXVector3* position);
    // The same rule through SetPosAt.
    static void SafeSetPosAt(GameObjHandle object, GetObjParams* params, const BXVector3* up, const BXVector3* front,
                             const BXVector3* position);
    // Attaches child to the parent object (bone 255) or to one of its bones.
    static void SafeAddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                             GetObjParams* childParams, unsigned int bone);
    // Attaches child keeping its world position and orientation; the local
    // frame it gets is returned through the outputs given.
    static void AddChildKeepPosOri(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                                   GetObjParams* childParams, unsigned int bone, BXVector3* localPosition,
                                   BXMatrix3* localOrientation);
    // The object's world transform (rows right, up, at, position).
    static BXMatrix4 GetWorldMatrix(GameObjHandle object);
    // The bone's world frame, or the object's for bone 255.
    static void SafeBoneGetWorldPos(GameObjHandle object, GetObjParams* params, unsigned int bone, BXVector3* right,
                                    BXVector3* up, BXVector3* front, BXVector3* position);
    // A new B-spline object through the given world points; -1 when none
    // could be made.
    static GameObjHandle CreateWorldSpline(const BSplinePoint* points, unsigned int count,
                                           unsigned int samplesPerSegment);
    // The first direct child copied from source; -1 when none.
    static GameObjHandle GetChildInstanceFromSource(GameObjHandle parent, GameObjHandle source);
};
