/*
 * Plays window animations on copies of a template object. PlayHUDAnim makes the copy and sends it
 * the animation record, which the copy stores before it activates itself. Each update then
 * advances the elapsed time and either calls the custom function or interpolates the rectangle,
 * until Finish notifies the target and kills the object. A kill message ends it early without
 * notifying the target.
 */
#include "Gamelogic/Common/HUD/HUDAnimHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOn = 1;
constexpr unsigned int kActivateOff = 0;
// Runs through every pause.
constexpr unsigned int kNoPauseMask = 0;
constexpr float kHalf = 0.5f;

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

BaseObject* GLInstanciateHUDAnimHelper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDAnimHelper>(args, first, second);
}

HUDAnimHelper::HUDAnimHelper(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDAnimHelper::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void HUDAnimHelper::Init()
{
    BaseObject::Init();
    // Stays inactive until the activate message brings a record.
    gpAPIGameObj->Activate(kSelf, nullptr, kActivateOff);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPauseMask);
}

GameObjHandle HUDAnimHelper::PlayHUDAnim(HUDAnimInfo& info)
{
    const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kTemplateName);
    const GameObjHandle copy = gpAPIGameObj->Copy(source, nullptr, nullptr, 0);
    gpAPILogic->SendMessage(copy, nullptr, kMsgActivate, &info);
    return copy;
}

bool HUDAnimHelper::AnimSinAlpha(float, HUDAnimInfo* info)
{
    // Maps the sine from -1..1 to 0..1. Elapsed 0 gives alpha 0.5, 0.5 gives 1 and 1.5 gives 0,
    // repeating every 2 units. Returning false keeps the animation running.
    HUDUtil::SetWindowAlphaRecursive(info->mhWindow, (std::sin(skfPi * info->mfElapsed) + 1.0f) * kHalf);
    return false;
}

uint32_t HUDAnimHelper::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgActivate && data != nullptr) {
        mInfo = *static_cast<const HUDAnimInfo*>(data);
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        gpAPIGameObj->Activate(kSelf, nullptr, kActivateOn);
    } else if (id == kMsgKill) {
        const uint32_t flags = data != nullptr ? *static_cast<const uint32_t*>(data) : 0;
        if (gpAPIHUD != nullptr) {
            // The start flag wins if both are set; with neither, the window stays where it is.
            if (flags & kKillToStart)
                gpAPIHUD->WndSetPos(mInfo.mhWindow, mInfo.mStart);
            else if (flags & kKillToEnd)
                gpAPIHUD->WndSetPos(mInfo.mhWindow, mInfo.mEnd);
        }
        gpAPIGameObj->Kill(kSelf, nullptr);
    }
    return BaseObject::HandleMessage(id, data);
}

void HUDAnimHelper::Finish()
{
    // The target gets a pointer into this object, so the message goes out before the kill, and a
    // receiver that needs the record later must copy it.
    if (mInfo.mhTarget != kNoGameObjHandle)
        gpAPILogic->SendMessage(mInfo.mhTarget, nullptr, kMsgAnimDone, &mInfo);
    gpAPIGameObj->Kill(kSelf, nullptr);
}

void HUDAnimHelper::UpdateActive(float dt)
{
    if (mInfo.mbUnscaled != 0 && gpAPIEngine != nullptr)
        dt = gpAPIEngine->GetDeltaTime(DELTA_CLAMPED);
    mInfo.mfElapsed += dt;
    // A custom function decides the end itself; duration and rectangles are not used on this path.
    if (mInfo.mpCustom != nullptr) {
        if (mInfo.mpCustom(dt, &mInfo))
            Finish();
        return;
    }
    // A duration of 0 ends at once: elapsed / 0 is never below 1.
    const float t = mInfo.mfDuration > 0.0f ? std::min(mInfo.mfElapsed / mInfo.mfDuration, 1.0f) : 1.0f;
    // With x going from 0.2 to 0.6 and a quarter of the duration elapsed, t is 0.25 and x is 0.3.
    // The cap on t stops a long frame from overshooting the end rectangle.
    const BURect rect(Lerp(mInfo.mStart.mX, mInfo.mEnd.mX, t), Lerp(mInfo.mStart.mY, mInfo.mEnd.mY, t),
                      Lerp(mInfo.mStart.mWidth, mInfo.mEnd.mWidth, t), Lerp(mInfo.mStart.mHeight, mInfo.mEnd.mHeight, t));
    if (gpAPIHUD != nullptr)
        gpAPIHUD->WndSetPos(mInfo.mhWindow, rect);
    if (t >= 1.0f)
        Finish();
}
