// The 3D-object shadow manager: the lights that orient object shadows and
// the receiving objects; each frame the objects whose shadows a camera sees
// are sorted into candidates and groups (nearby objects share one shadow),
// faded by LOD, oriented by their nearest light and given their matrices.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Graphics/Shadows/GRProjCachedShadowsMgrBC.h"

class GO3dObj;
class GOLight;
struct GRObjClipResult;

// Where a shadow is seen from: eye, up, the point it aims at, its radius and sphere.
struct ShadowMatrixInfo {
    BUVector3 mEye;
    BUVector3 mUp;
    BUVector3 mTarget;
    float mfRadius;
    BUSphere mSphere;
};

class GR3dObjShadowsMgrBC : public GRProjCachedShadowsMgrBC {
public:
    // 3D-object flags.
    static constexpr uint32_t kFlags3dReceiver = 0x8000000;
    static constexpr uint32_t kFlags3dGrouped = 0x40000000;
    static constexpr uint32_t kFlags3dNoOwnShadow = 0x80000000;
    static constexpr uint32_t kFlags3dNoShadow = 0x26000;
    // Game-object flags: no own shadow; neither excluded nor a candidate.
    static constexpr uint32_t kGameFlagNoShadow = 0x20000000;
    static constexpr uint32_t kGameFlagSkipped = 0x800;
    // Membership mark of an orienting light (its shadow flags).
    static constexpr uint32_t kLightOrientsMark = 0x2;
    static constexpr uint32_t kMaxGroupMembers = 24;
    // Lights of this flag serve only the affecting-lights query.
    static constexpr uint32_t kLightAffectingOnly = 0x200000;
    static constexpr float kFadeInStart = 0.05f;
    static constexpr float kFadeOutStart = 0.95f;
    static constexpr float kSphereGrowth = 1.15f;
    static constexpr float kEyeMargin = 0.3f;
    // An up vector shorter than this is rebuilt from the direction.
    static constexpr float kMinUpLength = 0.01f;

    // A ray against the world (ignoring the object): the hit's distance
    // along the ray, false for none. Physics installs it; none, no ground.
    using GroundRayFn = bool (*)(const BUVector3& from, const BUVector3& direction, float length,
                                 const GO3dObj* ignored, float* distance);
    static GroundRayFn smpfnGroundRay;

    void AddReceiver(GO3dObj* object);
    void RemoveReceiver(GO3dObj* object);
    // Only lights that orient object shadows (light flag 0x80) are taken.
    void AddLight(GOLight* light);
    void RemoveLight(GOLight* light);
    uint32_t GetReceiverCount() const { return mReceivers.GetCount(); }
    uint32_t GetLightCount() const { return mLights.GetCount(); }

    // Sorts a camera's visible shadows: excluded ones get flag bit 31, the
    // rest form groups whose members other than the first get bits 30 and 31.
    void ProcessVisible3dObjShadow(const GRObjClipResult* visible, unsigned int count) const;
    // Breadth first from each ungrouped candidate with a group radius: the
    // others closer than both radii join its group (at most 24 objects).
    void GroupCandidates(GO3dObj* const* candidates, unsigned int count) const;
    // The LOD fade of the object's shadow for a render index (0 or 1; any
    // other index is left alone), into the caster infos.
    void ProcessShadowLOD(GO3dObj* object, unsigned int renderIndex);
    void ProcessShadowLOD(GO3dObj* object, unsigned int renderIndex, uint32_t frame, float frameTime);
    // The nearest orienting light that reaches the object, or null.
    GOLight* FindOrientingLight(const GO3dObj* object) const;
    void SetupShadowMatrices(GO3dObj* object, GR3dObjShadowCasterInfos* infos, ShadowMatrixInfo* out);

    // The object whose shadow entry a visible result names.
    static GO3dObj* OwnerOf(const GRObjClipResult& result);
    // The object's caster infos, created with its advanced record; null when out of memory.
    static GR3dObjShadowCasterInfos* CasterInfosOf(GO3dObj* object);
    // up made perpendicular to direction (unit), rebuilt from the direction's
    // smallest component when too little of it is left.
    static BUVector3 PerpendicularUp(const BUVector3& up, const BUVector3& direction);
    // Whether the spot's cone reaches the sphere (centre c, radius rho).
    static bool ConeReaches(const GOLight& light, const BUVector3& c, float rho);
    // The distance of the object's clip entry, the largest float without one.
    static float CameraDistanceOf(const GO3dObj* object);

private:
    MemberList<GO3dObj> mReceivers;
    MemberList<GOLight> mLights;
};
