// A level camera whose path is authored as data: a guide spline in the level
// and a binary resource of camera keys (position offset and orientation) and
// strafe keys (how far the guide point may follow the anchor sideways and
// vertically) at distances along that spline, eased between keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Main/Math/BXVector2.h"

class CameraSpline : public BaseCameraController {
public:
    static constexpr size_t kArgGuideSpline = 108;
    static constexpr size_t kArgPathData = 112;
    static constexpr size_t kArgEase = 116;
    static constexpr size_t kArgAnchor = 120;

    // Writes the guide spline's handle into the payload.
    static constexpr uint32_t kMsgGetGuideSpline = 0x3AB14E34;

    static constexpr size_t kKeyBytes = 52;
    static constexpr size_t kStrafeKeyBytes = 32;
    // Keys closer than this count as one place: the later key is taken.
    static constexpr float kMinKeyGap = 1e-6f;
    // Strafe frames are built at most this share along the spline.
    static constexpr float kMaxStrafeShare = 0.99f;
    static constexpr unsigned short kAllocTag = 1;

    struct CameraKey {
        float mfDistance;
        BXVector3 mOffset;
        BXMatrix3 mOrientation;
    };
    struct StrafeKey {
        float mfDistance;
        BXVector3 mUp;
        BXVector2 mMin;
        BXVector2 mMax;
    };

    explicit CameraSpline(const BaseArgs* args);
    ~CameraSpline() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    bool HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos) override;

    // Frees both key tables, then parses the path data; data too short for
    // its counts leaves that table empty.
    void LoadBin(const unsigned char* data, size_t size);
    void GetWantedCamPos(const BXVector3& base, float distance, BXVector3* pos, BXMatrix3* ori) const;
    void GetWantedStrafe(float distance, BXMatrix3* frame, BXVector2* min, BXVector2* max) const;
    void UpdateWantedPosAndOriCam();

    // Trapezoidal ease: half the ease fraction accelerating, half braking.
    static float Ease(float s, float easeFraction);

    uint32_t GetKeyCount() const { return muiKeyCount; }
    uint32_t GetStrafeCount() const { return muiStrafeCount; }
    GameObjHandle GetGuideSpline() const { return mhGuideSpline; }

private:
    void FreeKeys();
    // Index of the first key at or beyond the distance (count when none),
    // and the eased share between it and the one before.
    template <typename Key>
    static uint32_t FindKey(const Key* keys, uint32_t count, float distance, float ease, float& e);
    BXMatrix3 StrafeFrame(const StrafeKey& key) const;

    GameObjHandle mhGuideSpline = kNoGameObjHandle;
    float mfEase = 0.0f;
    BXVector3 mWantedPos;
    BXMatrix3 mWantedOri;
    CameraKey* mpKeys = nullptr;
    uint32_t muiKeyCount = 0;
    StrafeKey* mpStrafeKeys = nullptr;
    uint32_t muiStrafeCount = 0;
};

BaseObject* GLInstanciateCameraSpline(const BaseArgs* args, uint32_t* first, uint32_t* second);
