// Portable part of a render camera: what the renderer and the visibility
// manager need of a view (world and projection matrices, the six clip
// planes, the two eyes' combined matrices, a pixel viewport) and its place
// in the camera manager (handles, slot, render index, type, tree links,
// release countdown). Engine matrices take row vectors; the eye matrices
// are in the GPU's column-vector form.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/Cameras/GRCameraTypes.h"
#include "Engine/Graphics/Lights/GRCameraLights.h"

class GOCamera;

class GRCameraBC {
public:
    static constexpr unsigned kMaxPlanes = 12;
    static constexpr unsigned kFrustumPlanes = 6;
    enum PlaneIndex : unsigned { kPlaneFar, kPlaneNear, kPlaneLeft, kPlaneRight, kPlaneBottom, kPlaneTop };
    // Flag word.
    static constexpr uint32_t kFlagPerspective = 0x1;
    static constexpr uint32_t kFlagNotClipped = 0x4;
    static constexpr uint32_t kFlagNoParticleFog = 0x10;
    static constexpr uint32_t kFlagEnabled = 0x10000000;
    static constexpr uint32_t kFlagRenderCamPass = 0x40000000;
    // A world-matrix row moves only when its components moved by more than this in all.
    static constexpr float kViewMatrixEpsilon = 0.0001f;
    static constexpr uint32_t kReleaseFrames = 5;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    GRCameraBC();
    virtual ~GRCameraBC() = default;
    GRCameraBC(const GRCameraBC&) = delete;
    GRCameraBC& operator=(const GRCameraBC&) = delete;

    // Per-eye matrices; the portable camera has none.
    virtual void SetupParallaxMatrices() {}
    virtual void SetupNormalMatrices() {}
    virtual void Init(GOCamera*) {}
    // False releases the camera.
    virtual bool Update() { return true; }
    virtual void Render() {}
    virtual void SetupCam(unsigned) {}
    virtual void ViewBegin() {}
    virtual void ViewEnd() {}

    // Without force, each of the rows forward, right, up and translation is
    // copied only when it moved by more than the epsilon.
    void SetViewMatrix(const BUMatrix& world, bool force);
    void SetPerspective(float fov, float aspect, float nearDist, float farDist);
    void SetOrtho(const BURect& rect, float nearDist, float farDist);
    // The six planes of world and proj, normals outwards (n.p + d <= 0
    // inside). In stereo form the left plane comes from the left eye's
    // matrix and the right plane from the right eye's.
    static void ComputeClipPlane(const BUMatrix* world, const BUMatrix* proj, BUPlane* planes, bool stereo,
                                 const BUMatrix* leftEye, const BUMatrix* rightEye);
    // Takes matrices, planes and position from the owner; false (and
    // nothing changes) when the owner is not active.
    bool UpdateBaseCamera();

    // The first child, or the next sibling, whose type meets types.
    GRCameraBC* GetChild(CameraTypes_e types) const;
    GRCameraBC* GetSibling(CameraTypes_e types) const;
    bool IsOfType(CameraTypes_e types) const { return (muiTypeMask & uint32_t(types)) != 0; }

    GOCamera* mpOwner = nullptr;
    BURect mViewport{0.0f, 0.0f, 0.0f, 0.0f};
    BUMatrix mWorld;
    BUMatrix mProjection;
    BUMatrix mLeftEye;
    BUMatrix mRightEye;
    BUPlane* mpExtraClipPlane = nullptr;
    BUPlane maPlanes[kMaxPlanes];
    uint32_t muiPlaneCount = 0;
    float mfFov = 0.0f;
    float mfAspect = 0.0f;
    float mfNear = 0.0f;
    float mfFar = 0.0f;
    uint32_t muiRenderCamMask = 0;
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint32_t muiFlags = 0;
    uint32_t muiHandle = kNone;
    uint32_t muiClipCamHandle = kNone;
    int32_t miSlot = -1;
    int32_t miRenderIndex = -1;
    uint32_t muiTypeMask = 0;
    GRCameraBC* mpFirstChild = nullptr;
    GRCameraBC* mpNextSibling = nullptr;
    uint32_t muiReleaseCountdown = kReleaseFrames;
    // Filled by the lights manager before the camera draws.
    GRCameraLights mLights;

private:
    void SetOwnerProjection();
};
