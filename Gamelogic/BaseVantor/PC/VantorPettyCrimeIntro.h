// The introduction of a petty crime near the hero: in slot 9 it flies a
// camera along a spline from the current view to the crime, then puts the
// hero on a perch near it behind letterbox bars, from which the player takes
// over.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorPettyCrimeIntro : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_INTRO = 0,
        STATE_PERCH = 1,
        STATE_COUNT = 2,
    };
    enum Bars_e : uint32_t {
        BAR_BOTTOM = 0,
        BAR_TOP = 1,
        BAR_COUNT = 2,
    };

    static constexpr uint32_t kModuleType = 44;
    static constexpr uint32_t kSlot = 9;
    static constexpr uint32_t kStateFlag = 2048;
    // {u32 crime object}: show the crime.
    static constexpr uint32_t kMsgStartIntro = 0xE503F87D;
    static constexpr uint32_t kMsgStopIntro = 0x1BF02C3A;
    static constexpr uint32_t kPerchRecordType = 0xCB553C38;
    static constexpr uint32_t kPerchRecordKindOffset = 12;
    static constexpr uint32_t kPerchRecordKind = 7;
    static constexpr float kSearchRadius = 100.0f;
    static constexpr uint32_t kCameraType = 30;
    static constexpr float kIntroDuration = 2.0f;
    static constexpr float kPerchReach = 5.0f;
    static constexpr uint32_t kPerchEntryAnim = 0x4FFE674A;
    static constexpr float kPerchEntryBlend = 0.25f;
    static constexpr float kCameraReleaseTime = 0.25f;
    static constexpr float kIntroEndTime = 5.0f;
    static constexpr uint32_t kBarFlags = 0x40;
    static constexpr uint32_t kMaxPathPoints = 4;

    VantorPettyCrimeIntro();
    ~VantorPettyCrimeIntro() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override {}
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    uint32_t HandleAnimEvent(AnimEvent_MsgData*) override { return 0; }
    uint32_t GetStateFlag() override { return kStateFlag; }

    // The perch object near the crime that best overlooks it with a clear
    // line to it; -1 when none lies within reach.
    GameObjHandle FindBestPerch() const;
    // The spline's points ({position, in-handle, out-handle}) from the
    // camera at start to the end point, after the height-map scan has set
    // the two static points; scanHit: the scan reported a hit. Their count.
    static uint32_t BuildCameraPath(const BXVector3& start, const BXVector3& end, bool scanHit, BSplinePoint* points);
    // Where the hero is sent: the perch itself, or 5.0 short of it when it
    // lies farther from the hero.
    static BXVector3 GetPerchTarget(const BXVector3& perch, const BXVector3& hero);

    GameObjHandle GetPerchObject() const { return mhPerch; }
    GameObjHandle GetCrime() const { return mhCrime; }
    bool HasSpline() const { return mbHasSpline != 0; }
    uint32_t GetCamera() const { return muiCamera; }
    float GetDistance() const { return mfDistance; }
    const HUD& GetBar(uint32_t bar) const { return maBars[bar]; }

    // Set by the height-map scan of the camera path; +infinity while invalid.
    static BXVector3 smvFirstHighPoint;
    static BXVector3 smvHighestMapPoint;

private:
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void ExitIntro(uint32_t next);
    void EnterPerch(uint32_t previous);
    void UpdatePerch(float dt);
    void ExitPerch(uint32_t next);

    BXVector3 GetHeroPosition() const;
    void CreateBars();
    void ShowBars(bool shown);
    void CreateCameraSpline();
    static bool ProcessHeightMapGridCell(const BXVector3& cell);
    void KillSpline();
    void UpdateCamera();
    void ReleaseCamera();
    // The record of the object's parameter records that marks a perch point.
    static bool IsPerchPoint(GameObjHandle object);

    AnimTreeHelper mAnimTree;
    GameObjHandle mhPerch = kNoGameObjHandle;
    GameObjHandle mhSpline = kNoGameObjHandle;
    uint8_t mbHasSpline = 0;
    uint32_t muiCamera = 0xFFFFFFFFu;
    float mfDistance = 0.0f;
    float mfCameraTimer = 0.0f;
    float mfEndTimer = 0.0f;
    GameObjHandle mhCrime = kNoGameObjHandle;
    BXVector3 mCrimePos;
    HUD maBars[BAR_COUNT];
    uint8_t mbPerchEntered = 0;
};
