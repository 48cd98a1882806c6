// Carries a composite object along a spline object of the level at a
// constant or curve-driven speed, back and forth, in a loop or once, and
// optionally turns it along the spline. Without driving the position only
// the orientation is set and the distance follows where the object is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GOSpline.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Main/Math/Curve.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectFollowSplineArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x0B560916;
};

} // namespace ParamDescBlocks

class CompositeObjectFollowSpline : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectFollowSplineArgs;

    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    enum EndMode_e : uint32_t {
        ENDMODE_BACK_AND_FORTH = 0,
        ENDMODE_LOOP = 1,
        ENDMODE_ONCE = 2,
    };

    static constexpr uint32_t kActionStart = 0x300CAC4B;

    // Argument fields.
    static constexpr size_t kArgSpline = 12;
    static constexpr size_t kArgSpeed = 16;
    static constexpr size_t kArgStartAtActivation = 20;
    static constexpr size_t kArgOrient = 24;
    static constexpr size_t kArgEndMode = 28;
    static constexpr size_t kArgDrivePosition = 32;
    static constexpr size_t kArgEndList = 36;
    static constexpr size_t kArgSpeedCurve = 40;
    static constexpr size_t kArgUseCurve = 52;
    static constexpr size_t kArgOffsetRight = 56;
    static constexpr size_t kArgOffsetUp = 60;
    static constexpr size_t kArgOffsetFront = 64;

    explicit CompositeObjectFollowSpline(const Args* args);
    ~CompositeObjectFollowSpline() override = default;

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetDistance() const { return mfDistance; }
    float GetLength() const { return mfLength; }
    bool IsForward() const { return mbForward; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateDistance(float dt);
    float CurveSpeed() const;
    void Fire(size_t list) const;
    float Float(size_t offset) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    GameObjHandle mhSpline = kNoGameObjHandle;
    float mfDistance = 0.0f;
    float mfLength = 0.0f;
    BSplineCursor mCursor;
    bool mbForward = true;
    Curve mSpeedCurve;
};

uint32_t CompositeObjectFollowSplineCreate(uint8_t* buffer, const BaseArgs* args);
