// The game object that carries a model: geometry slots, one skeleton with a
// frame per bone, an animation handler and a clippable bounding sphere. The
// model data lives in a source info that instances share. This layer holds
// the data and the per-frame logic: update, bones, bounds and LODs.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class ANAnimationHandler;
class GO3dObj;
class GO3dObjAdvanced;
class GO3dObjSourceInfo;
struct GO3dObjGeomInfo;
struct GO3dObjGeomInstanceInfo;
class GO3dObjBC;
struct SBMeshDynamicParticle;

// The sphere a 3D object is seen by; the visible lists lead back to the
// object through it.
class GO3dObjClipSphere : public GRClippableObjSphere {
public:
    GO3dObjBC* mpObject = nullptr;
};

class GO3dObjBC : public GOGameObj {
public:
    // flags3d.
    static constexpr uint32_t kFlags3dPoseChanged = 0x1;
    static constexpr uint32_t kFlags3dAccurateSphere = 0x2;
    static constexpr uint32_t kFlags3dInstance = 0x4;
    static constexpr uint32_t kFlags3dInstanceSource = 0x8;
    static constexpr uint32_t kFlags3dNoSourceInfoYet = 0x10;
    static constexpr uint32_t kFlags3dAnimateOnlyVisible = 0x20;
    static constexpr uint32_t kFlags3dMaterialColour = 0x40;
    static constexpr uint32_t kFlags3dMultiBoneUpdate = 0x80;
    static constexpr uint32_t kFlags3dRenderFirst = 0x400;
    static constexpr uint32_t kFlags3dLightGrid = 0x800;
    static constexpr uint32_t kFlags3dClearedEachUpdate = 0x2000;
    static constexpr uint32_t kFlags3dDome = 0x4000;
    static constexpr uint32_t kFlags3dMaterialsReady = 0x40000;
    static constexpr uint32_t kFlags3dHaloed = 0x80000;
    static constexpr uint32_t kFlags3dMaterialAnimsEveryFrame = 0x200000;
    static constexpr uint32_t kFlags3dRenderStateA = 0x400000;
    static constexpr uint32_t kFlags3dLodFade = 0x1000000;
    static constexpr uint32_t kFlags3dStaticHierarchy = 0x4000000;
    static constexpr uint32_t kFlags3dOwnsHandler = 0x10000000;
    // A member of another object's shadow group.
    static constexpr uint32_t kFlags3dShadowGrouped = 0xC0000000;
    // Material flag: animated though it has no animation of its own.
    static constexpr uint32_t kMaterialAnimated = 0x2000;
    // Animated materials are listed by u16 index.
    static constexpr unsigned kMaxAnimatedMaterials = 0x10000;
    // A material-animation handle: animation index, material index above.
    static constexpr unsigned kMaterialAnimHandleShift = 16;
    // Left out of the objects pass.
    static constexpr uint32_t kFlags3dNotDrawn = 0x126000;
    // Flags a copy takes over.
    static constexpr uint32_t kFlags3dCopied = 0xA55F62;
    // haloFlags: on the haloed list (either bit), halo blend mode.
    static constexpr uint8_t kHaloListed = 0x3;
    static constexpr uint8_t kHaloShown = 0x1;
    static constexpr uint8_t kHaloBlend = 0x4;
    static constexpr unsigned kMaxLods = 4;
    // Textures of one material's cube-map entry.
    static constexpr unsigned kCubeMapTextures = 4;
    // An object without a model bounds itself by this sphere at its origin.
    static constexpr float kFallbackRadius = 1.0f;
    // A child closer than this to the centre replaces the sphere.
    static constexpr float kMinGrowDistance = 0.01f;

    explicit GO3dObjBC(unsigned int nameCrc);
    ~GO3dObjBC() override;

    // The object as a 3D object; null for objects of other types.
    static GO3dObjBC* Of(GOGameObj* object);
    static const GO3dObjBC* Of(const GOGameObj* object);

    void NotifyUpdateFrame() override;
    GRClippableObjSphere* GetOwnClipSphere() override { return &clipSphere; }

    bool IsInstance() const { return (flags3d & kFlags3dInstance) != 0; }
    bool IsStatic() const { return (flags3d & kFlags3dStaticHierarchy) != 0; }
    // The source info to write to: the own one, or for an instance a
    // scratch copy so that writes never reach the shared data.
    GO3dObjSourceInfo* GetSourceInfo();
    unsigned GetBoneCount() const;

    // Animation handler access.
    ANAnimationHandler* GetAnimHandler();
    ANAnimationHandler* GetAnimHandlerPtr() const;
    ANAnimationHandler* GetAnimHandlerInstance() const;
    ANAnimationHandler* GetAnimHandlerInstancePtr() const;

    // Per frame.
    void Update(float dt);
    void UpdateObj(float dt);
    void UpdateAnims(float dt);
    // Recompute every child's world frame; the first two drop the held mark.
    void UpdateInstance();
    void UpdateStatic();
    void UpdateChilds();
    void AnimSetUpdateFrequencyParams(const UpdateFrequencyParams& params);

    // Bounds.
    void ComputeBoundingVolume();
    void GetBoundingSphere(BUVector3* centre, float* radius) const;
    void ComputeBSphereWithChildren(BUSphere& sphere) const;
    void ComputeShadowBSphere(BUSphere& sphere) const;
    void BSphereActivate(bool on);
    int GetLOD(float distance, unsigned slot) const;

    // Bones. Bad indices and objects without frames are refused: the
    // getters then leave the output alone and return false.
    void BoneSetLocalPos(unsigned bone, const BUVector3* axisY, const BUVector3* axisZ, const BUVector3* position);
    void BoneSetWorldPos(unsigned bone, const BUVector3* axisY, const BUVector3* axisZ, const BUVector3* position,
                         bool unused);
    bool GetBoneLocalMat(unsigned bone, BUMatrix& out) const;
    bool GetBoneWorldMat(unsigned bone, BUMatrix& out) const;
    void BeginMultiBoneUpdate();
    void EndMultiBoneUpdate();
    void UpdateHierarchy(unsigned bone, bool recursive);
    void ResetHierarchy(bool clearPose);
    void MorphsReset();
    int FindConstraintGroupIDFromCRC(unsigned crc) const;
    // The bone of that name, or 255 without one.
    unsigned FindBoneIndexFromCRC(unsigned crc) const;
    void Set3dObjFlagsRecursive(unsigned bits);
    // Posed by an animated skeleton: a hierarchy with bones, and unless the
    // object has no source info yet, an animation handler of its own.
    bool HasAnimatedHierarchy() const;
    // A skeleton with bone frames and a slot-0 geometry to skin with.
    bool CanSkin() const;
    // Skins count mesh-particle records with the skeleton and writes their
    // positions through toLocal; with freeOnly only the free records (the
    // others' outputs are left alone). Without a skeleton or a slot-0
    // geometry every output is zero.
    void SkinDynamicParticles(BUVector3* out, unsigned count, const SBMeshDynamicParticle* particles,
                              const BUMatrix& toLocal, bool freeOnly) const;

    // The slot's cube-map list and material state after its geometry loaded;
    // undone when it unloads.
    void GeometryLoaded(unsigned slot);
    void GeometryUnloaded(unsigned slot);
    void ReleaseCubeMapList(unsigned slot);
    // Frees the list of materials whose animations the update advances.
    static void FreeAnimatedMaterials(GO3dObjGeomInfo& info);

    // Shadow groups: appends next (with its own chain) at the end of the
    // object's chain and marks it grouped; refused for the object itself,
    // a member already in the chain, or a chain that would close a cycle.
    bool SetShadowGroupNext(GO3dObj* next);
    // Marks every 3D-object descendant as grouped (the object keeps its flags).
    void FlagChildrenAsShadowGrouped();
    // The advanced record, created on first demand (null when out of memory).
    GO3dObjAdvanced* GetOrCreateAdvanced();
    // Keeps the matrix (creating its record on first use); each update then
    // refreshes the per-screen factors the renderer reads.
    void SetScreenspaceUVTransform(const BUMatrix& m);
    void ComputeScreenspaceUVTransform();

    // Its entry holds the world sphere while the object is registered.
    GO3dObjClipSphere clipSphere;
    uint32_t flags3d = 0;
    float opacity = 1.0f;
    float fadeDistance = 0.0f;
    float clipDistance = FLT_MAX;
    GO3dObj* instanceSource = nullptr;
    GO3dObjGeomInstanceInfo* geomInstanceInfos = nullptr;
    uint16_t geomInstanceCount = 0;
    uint8_t lastLod = 0;
    uint8_t domeLayer = 0;
    GO3dObjSourceInfo* ownSourceInfo = nullptr;
    GO3dObjSourceInfo* sourceInfo = nullptr;
    GO3dObjAdvanced* advanced = nullptr;
    uint32_t lightEffectMask = 0;
    int32_t motionTrailHandle = -1;
    int32_t lastLodFrame = -1;
    uint8_t haloColor[3] = {};
    uint8_t haloFlags = 0;
    float haloStrength = 0.0f;
    // Sixteen colour keys, or null; the table belongs to whoever set it.
    float* colorKeys = nullptr;
    struct RenderExtra {
        uint8_t colour[4] = {};
        uint16_t word = 0xFFFF;
        uint16_t values[2] = {};
    } renderExtra;
    // The frame root bones hang from: the object itself, identity in model
    // space; a bone's world matrix is its model matrix times worldMatrix.
    BUFrame ownerFrame;

protected:
    // The sphere of the slot-0 geometry (or the fallback), centre in world space.
    BUSphere ModelSphere() const;
    // Recomputes the world frame after a bone change, updating the
    // hierarchy from the bone down first when the object owns a handler.
    void AfterBoneChange(unsigned bone);
    BUFrame* WritableFrame(unsigned bone);
    bool IsVisibleToActiveCameras() const;
    bool IsHaloSeenByActiveCameras() const;
    float CameraDistance() const;
    bool DecideUpdate(float dt, bool& forced);
    // Runs the handler's part of an update; false when throttled. step is
    // the time the animations advance by.
    bool UpdateHandler(ANAnimationHandler& handler, float dt, float& step);
    // Advances the material animations of every slot by step (dt when they
    // run every frame); on an unloaded slot the running ones are stopped.
    void UpdateMaterialAnims(float dt, float step, bool update);
    void BuildAnimatedMaterials(unsigned slot);
    void StartFirstAnimation(unsigned material, unsigned slot);
};
