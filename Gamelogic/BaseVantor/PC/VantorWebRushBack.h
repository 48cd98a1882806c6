// The hero's rush back: leaps the hero backwards on a web line, to a
// rush-back or retreat target the selector hands over, or along a fixed
// backwards arc without one, then hands him to the module that suits the
// landing (ground, wall, ceiling, perch, or a fall).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct PSRayIntersectionIn;
struct PSRayIntersectionOut;

// One rush is carried by a ghost, a spline and two move records. The path code sets the path's
// end, land normal and landing type, SelectAnims picks both moves from them, and UpdateMoveInfo
// turns animation time into a place on the spline. SelectAnims therefore needs the spline built
// and the start position set first.
class VantorWebRushBack : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_ANALYSE = 0,
        STATE_MOVEIN = 1,
        STATE_MOVEOUT = 2,
        STATE_COUNT = 3,
    };

    // Rush-back land types: the numbering of the move tables.
    enum WebRushBackLandType : uint32_t {
        // These values are compared directly with the land type stored in each move record, so the
        // gaps must stay and nothing may be renumbered without the data.
        LAND_GROUND = 0,
        LAND_WALL = 2,
        LAND_AIR = 3,
        LAND_CEILING = 6,
        LAND_PERCH = 7,
        LAND_FROM_AERIAL_FALL = 12,
        // Also the fallback handed to ReadField for a record's land type. Neither LandingTypeOf
        // nor FindStartType yields it.
        LAND_UNSET = 17,
    };

    static constexpr uint32_t kModuleType = 4;
    static constexpr uint32_t kStateFlagsActive = 0x20024;
    static constexpr uint32_t kMovesBlockTypeId = 0x50E99F9F;
    static constexpr uint32_t kOutdoorMovesName = 0x0E75F8D1;
    static constexpr uint32_t kIndoorMovesName = 0x24B0CD33;
    static constexpr uint32_t kCameraName = 0x2E23AFF7;
    static constexpr uint32_t kCameraType = 257;
    // Sizes the candidate array in FindMove and ends the search there: an eleventh fitting record
    // is not considered, even if its distance is greater.
    static constexpr uint32_t kMaxMoveCandidates = 10;
    static constexpr float kfPathHeight = 50.0f;
    // Negative because it is multiplied by the camera's flat front. Together with the height it
    // puts the arc's top about 158 units from the start.
    static constexpr float kfPathAlong = -150.0f;

    // Messages.
    static constexpr uint32_t kMsgRushBackGhost = 0x1E1B73D2; // WebRushGhost
    static constexpr uint32_t kMsgIsBusy = 0x172FBAC8;        // u8 out, always false
    static constexpr uint32_t kMsgTransition = 0x54A85D98;
    static constexpr uint32_t kMsgCameraFrame = 0xD2193A2E;  // BXMatrix3 to the camera
    static constexpr uint32_t kMsgCameraLaunch = 0xBFB1F9F5; // to the camera
    static constexpr uint32_t kMsgWallIdleLanding = 0xD87DE869;

    // One move of the rush back: the in-move along the path or the landing.
    struct WebRushBackMoveInfo {
        // Minus one means no move, which UpdateMoveInfo treats as already finished.
        int32_t miMove = -1;
        // The share of the path this move covers, in world units. SelectAnims keeps it within the
        // spline's length.
        float mfDistance = 0.0f;
        // In the in-move this is the situation the hero starts from, in the landing move the one
        // he ends in.
        uint32_t meLandType = LAND_UNSET;
        // Maps the fraction of time played to the fraction of distance covered. Without a curve
        // progress is linear.
        ResourceHandle mhCurve = kNoResourceHandle;
        float mfAnimDuration = 0.0f;
        float mfBlendTime = 0.1f;
        ResourceHandle mhAnimCue = kNoResourceHandle;
    };

    // The move block's arrays.
    enum MoveTable_e : uint32_t {
        // Byte offsets of the arrays from the start of the move block, not indices: MoveCount and
        // MoveAt add them to the block's address.
        TABLE_INMOVES = 12,
        TABLE_LANDINGMOVES = 16,
        TABLE_CEILINGINMOVES = 20,
    };

    VantorWebRushBack();
    ~VantorWebRushBack() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    uint32_t GetStateFlag() override { return muiStateFlags; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    // Starts a rush back to the ghost (land type 15: none).
    void SetNextGhost(const WebRushGhost& ghost, bool endCombat);
    void TransitionToNextModule();

    // Path and moves.
    void InitMoveParams();
    void FindStartType(VantorModule* module);
    void CreatePath();
    void CreateSpline(PSRayIntersectionIn* in, PSRayIntersectionOut* out, const BXVector3* start, const BXVector3* dir,
                      float along, float height);
    void CreateTargetPath(BXVector3 target, WebRushLand_e land);
    void CheckLandType();
    ResourceHandle SelectAnims();
    int32_t FindInMove(float pitch, float length) const;
    int32_t FindCeilingInMove(float pitch, float length) const;
    int32_t FindLandingMove(float pitch, float length) const;
    float UpdateMoveInfo(const WebRushBackMoveInfo& move, BXVector3* pos);
    void InitStartOri();
    void SetLandOri();
    void PlayInAnim();
    static uint32_t LandingTypeOf(uint32_t ghostLand);

    const WebRushBackMoveInfo& GetInMove() const { return mInMove; }
    const WebRushBackMoveInfo& GetLandingMove() const { return mLandingMove; }
    const BXVector3& GetPathEnd() const { return mvPathEnd; }
    const BXVector3& GetLandNormal() const { return mvLandNormal; }
    const BXVector3& GetLaunchVelocity() const { return mvLaunchVelocity; }
    float GetPathPitch() const { return mfPathPitch; }
    const BaseArgs* GetMoveParams() const { return mpMoveParams; }

private:
    void EnterAnalyse(uint32_t previous);
    void EnterMoveIn(uint32_t previous);
    void UpdateMoveIn(float dt);
    void ExitMoveIn(uint32_t next);
    void EnterMoveOut(uint32_t previous);
    void UpdateMoveOut(float dt);
    void ExitMoveOut(uint32_t next);

    void SetWebRushIdle();
    void SetFall();
    void SendAlerts();
    void LaunchIntoFall();
    BXVector3 GetWebRopePos(bool second) const;
    BXVector3 PathStart() const;
    BXMatrix3 LandingFrame() const;
    void BuildSpline(const BXVector3& start, const BXVector3& startOut, const BXVector3& end, const BXVector3& endIn);
    float SplineLength() const;
    // A table's move fitting the pitch and length: the first of the
    // greatest distance, or a random one.
    int32_t FindMove(uint32_t table, float pitch, float length, bool byType, uint32_t landType, bool random) const;
    void FillMove(WebRushBackMoveInfo& move, uint32_t table, int32_t index) const;
    float GetCueTime() const;
    void SetPhysicContext(uint32_t context) const;
    void StopHero() const;

    // May be null; MoveCount then reports no records, so every search comes back with -1.
    const BaseArgs* mpMoveParams = nullptr;
    // In radians, from minus to plus half pi, positive when the path ends above the start.
    // FindMove converts it to degrees.
    float mfPathPitch = 0.0f;
    WebRushBackMoveInfo mInMove;
    WebRushBackMoveInfo mLandingMove;
    BXVector3 mvPathEnd;
    float mfPathHeight = kfPathHeight;
    GameObjHandle mahWebRopes[kRopeCount] = {kNoGameObjHandle, kNoGameObjHandle};
    GameObjHandle mhCamera = kNoGameObjHandle;
    // Not just an input: SetLandOri rewrites its LandOri in place, and CreateTargetPath reads the
    // up axis from there.
    WebRushGhost mGhost;
    uint8_t mbHasGhost = 0;
    // Owned here: BuildSpline kills the old spline before it stores a new one. The flag below must
    // follow this handle, as the readers test the flag.
    GameObjHandle mhPathSpline = kNoGameObjHandle;
    uint8_t mbPathSplineExists = 0;
    // CreateSpline writes it only for a ground or wall landing, so after an air landing it still
    // holds its earlier value.
    BXVector3 mvLandNormal;
    BXMatrix3 mStartOri;
    // The hero's own position, while the spline starts at a bone and lower under a ceiling. The
    // two need not match.
    BXVector3 mvStartPos;
    BXVector3 mvPrevPos;
    BXVector3 mvVelocity;
    float mfElapsed = 0.0f;
    float mfPathDistance = 0.0f;
    // Where the current move begins on the path; UpdateMoveInfo adds the move's progress to it.
    float mfPathDistanceOffset = 0.0f;
    uint8_t mbKeepLaunchVelocity = 0;
    BXVector3 mvLaunchVelocity;
    uint32_t muiStateFlags = 0;
    BXMatrix3 mLandOri;
};
