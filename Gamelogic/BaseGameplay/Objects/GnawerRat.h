// A rat placed by the rat manager on a spline: it scurries along it at a
// random speed, back and forth or from start to end over and over, facing
// where it runs.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class GnawerRat : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_GNAWER_MOVE = 0, STATE_COUNT = 1 };

    static constexpr float kfMinSpeed = 3.0f;
    static constexpr float kfSpeedRange = 3.0f;
    static constexpr float kfRandMax = 32767.0f;

    explicit GnawerRat(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    float GetDistance() const { return mfDistance; }
    float GetSpeed() const { return mfSpeed; }
    bool IsReverse() const { return mbReverse; }

private:
    void EnterGnawerMove(uint32_t previous);
    void UpdateGnawerMove(float dt);
    void ExitGnawerMove(uint32_t next);

    GameObjHandle mhSpline = kNoGameObjHandle;
    BXVector3 mOffset;
    bool mbPingPong = true;
    bool mbReverse = false;
    float mfSpeed = 0.0f;
    float mfDistance = 0.0f;
    float mfLength = 0.0f;
};

BaseObject* GLInstanciateGnawerRat(const BaseArgs* args, uint32_t* first, uint32_t* second);
