#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerEmotionCameraManager.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Common/Manager/GameManager.h"

namespace {

// w x b + (1 - w) x a.
BXVector3 Blend(float w, const BXVector3& a, const BXVector3& b)
{
    return b * w + a * (1.0f - w);
}

// value kept within [-limit, limit], its sign kept.
float ClampMagnitude(float value, float limit)
{
    return std::fabs(value) > limit ? std::copysign(limit, value) : value;
}

// Reverses a direction that would carry the sway further past its turn
// point.
void TurnAround(float& direction, float banking, float turn)
{
    if ((direction > 0.0f && banking > turn) || (direction < 0.0f && banking < -turn))
        direction = -direction;
}

// Moves value towards 0 by step, not past it.
float TowardsZero(float value, float step)
{
    return value > 0.0f ? std::max(value - step, 0.0f) : std::min(value + step, 0.0f);
}

} // namespace

void PlayerEmotionCameraManager::Reset()
{
    mvOffset = BXVector3();
    mvDirection = BXVector3(1.0f, 1.0f, 1.0f);
}

void PlayerEmotionCameraManager::Update(float dt)
{
    if (GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED) {
        Reset();
        return;
    }
    const float score = EmotionMatrixData::sfEmotionScore;
    EmotionMatrixData::sfCameraTiltAngle =
        (score * TuningFloat(kTiltHighOffset) + (1.0f - score) * TuningFloat(kTiltLowOffset)) * kDegToRad;

    const float scale = TuningFloat(kScoreScaleOffset);
    const float w = scale > kMinScoreScale ? std::clamp(score / scale, 0.0f, 1.0f) : 1.0f;

    const GameObjHandle camera = GetActiveCamera();
    if (camera == kNoGameObjHandle)
        return;
    float factor = 0.0f;
    gpAPILogic->SendMessage(camera, nullptr, kMsgGetCameraFactor, &factor);

    const float g = TuningFloat(kFactorOffset) * factor;
    const BXVector3 limit = Blend(w, TuningVector(kLimitLowOffset), TuningVector(kLimitHighOffset)) * (dt * g);
    const BXVector3 step = Blend(w, TuningVector(kStepLowOffset), TuningVector(kStepHighOffset)) * (dt * g);
    const BXVector3 turn = Blend(w, TuningVector(kTurnLowOffset), TuningVector(kTurnHighOffset)) * g;

    mvOffset.x = ClampMagnitude(mvOffset.x + mvDirection.x * step.x, limit.x);
    mvOffset.y = ClampMagnitude(mvOffset.y + mvDirection.y * step.y, limit.y);

    BXVector3 banking = EmotionMatrixData::svCameraBanking;
    TurnAround(mvDirection.x, banking.x, turn.x);
    TurnAround(mvDirection.y, banking.y, turn.y);

    // Without a step on an axis the sway is pulled back to rest: each axis,
    // x first, settles only once the one before it has.
    if (step.x == 0.0f || step.y == 0.0f) {
        mvOffset = mvOffset - banking * TuningFloat(kReturnStrengthOffset);
        float* offsets[] = {&mvOffset.x, &mvOffset.y};
        float* bankings[] = {&banking.x, &banking.y};
        for (size_t axis = 0; axis < 2; ++axis) {
            if (std::fabs(*offsets[axis]) > kSettledOffset)
                break;
            *offsets[axis] = 0.0f;
            *bankings[axis] = TowardsZero(*bankings[axis], kReturnSpeed * dt);
        }
    }
    EmotionMatrixData::svCameraBanking = banking + mvOffset;
}
