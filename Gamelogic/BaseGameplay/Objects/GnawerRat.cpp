/*
 * Moves a rat along a spline by keeping a travelled distance and turning it into a position on
 * every update. The manager's placing message supplies the spline, an offset and the ping-pong
 * choice, then forces the single state to be entered. Entering draws a starting point, a direction
 * and a speed, and the update advances from there. Distance, length and direction are shared
 * between these steps, so a placement has to come before the movement means anything.
 */
#include "Gamelogic/BaseGameplay/Objects/GnawerRat.h"

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/GnawerRatManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateGnawerRat(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GnawerRat>(args, first, second);
}

GnawerRat::GnawerRat(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_GNAWER_MOVE, static_cast<StepFn>(&GnawerRat::UpdateGnawerMove),
               static_cast<TransitionFn>(&GnawerRat::EnterGnawerMove),
               static_cast<TransitionFn>(&GnawerRat::ExitGnawerMove), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// The manager places the rat: it starts running at once.
uint32_t GnawerRat::HandleMessage(uint32_t id, void* data)
{
    if (id != GnawerRatManager::kMsgPlace)
        return BaseLogic::HandleMessage(id, data);
    // A placement without data is swallowed and the rat stays as it was.
    if (data == nullptr)
        return 1;
    const auto* place = static_cast<const GnawerRatManager::Place_MsgData*>(data);
    // Spline, offset and ping-pong must be stored before the transition is forced, since
    // EnterGnawerMove reads them.
    mhSpline = place->mhSpawnPoint;
    mOffset = place->mValue;
    mbPingPong = place->mbFlag != 0;
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_GNAWER_MOVE, kExecutingSlot);
    if (gpAPILogic != nullptr)
        gpAPILogic->ForceStateTransition();
    return 1;
}

void GnawerRat::EnterGnawerMove(uint32_t)
{
    const float t = static_cast<float>(MathUtil::smRandGen.Rand()) / kfRandMax;
    mbReverse = false;
    // Only a ping-pong rat may start backwards, with even odds.
    if (mbPingPong)
        mbReverse = (MathUtil::smRandGen.Rand() & 1u) == 0;
    if (gpAPIBSpline == nullptr)
        return;
    BUVector3 pos(0.0f, 0.0f, 0.0f), dir(0.0f, 0.0f, 0.0f);
    gpAPIBSpline->GetPos(mhSpline, nullptr, t, &pos, &dir, nullptr);
    const BUVector3 placed(pos.x + mOffset.x, pos.y + mOffset.y, pos.z + mOffset.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &placed);
    mfLength = gpAPIBSpline->GetLength(mhSpline, nullptr);
    // The same fraction serves as the starting distance: t = 0.25 on a spline 20 long gives 5.
    mfDistance = mfLength * t;
    // Between 3 and 6 units per second, drawn afresh at each entry.
    mfSpeed = kfMinSpeed + kfSpeedRange * static_cast<float>(MathUtil::smRandGen.Rand()) / kfRandMax;
}

// Without ping-pong the rat jumps back to the start at the end; it faces
// backwards there for one update, as it does at a ping-pong end.
void GnawerRat::UpdateGnawerMove(float dt)
{
    if (mbReverse) {
        mfDistance -= mfSpeed * dt;
        if (mfDistance < 0.0f) {
            mfDistance = 0.0f;
            mbReverse = false;
        }
    } else {
        mfDistance += mfSpeed * dt;
        // With length 20, distance 19.9, speed 6 and dt 0.05 the sum is 20.2. Ping-pong clamps it
        // to 20 and turns round. Otherwise it becomes 0 with mbReverse set; the next update falls
        // to -0.3, is clamped to 0 and clears the flag, and running forward resumes after that.
        if (mfDistance > mfLength) {
            mfDistance = mbPingPong ? mfLength : 0.0f;
            mbReverse = true;
        }
    }
    if (gpAPIBSpline == nullptr)
        return;
    BUVector3 pos(0.0f, 0.0f, 0.0f), tangent(0.0f, 0.0f, 1.0f);
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, mfDistance, &pos, &tangent, nullptr);
    const BUVector3 placed(pos.x + mOffset.x, pos.y + mOffset.y, pos.z + mOffset.z);
    // The tangent points towards growing distance, so it is negated when running back.
    const BUVector3 at = mbReverse ? BUVector3(-tangent.x, -tangent.y, -tangent.z) : tangent;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &placed);
}

void GnawerRat::ExitGnawerMove(uint32_t) {}
