/*
 * Runs an icon through two states of its own, enabled and disabled, in a slot beside the one the
 * base element uses. SetActive sends a message to the object registered in the HUD manager's
 * table, so it depends on Init having made that entry. Switching on changes state directly, but
 * switching off only clears a flag, which UpdateEnabled acts on once the minimum time has passed.
 * The frames come from the object's arguments, read once in Init.
 */
#include "Gamelogic/Common/HUD/HUDSaving.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kNoPackagePause = 0;
// The texture array's head: u16 offset from the head to the first hash, u16 count.
constexpr size_t kArrayCountOffset = sizeof(uint16_t);

} // namespace

BaseObject* GLInstanciateHUDSaving(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSaving>(args, first, second);
}

HUDSaving::HUDSaving(const BaseArgs* args) : BaseHUDElement(args, false, SAVING_STATE_COUNT, kElementSlot)
{
    SetStateFn(STATE_ENABLED, static_cast<StepFn>(&HUDSaving::UpdateEnabled),
               static_cast<TransitionFn>(&HUDSaving::EnterEnabled), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DISABLED, nullptr, static_cast<TransitionFn>(&HUDSaving::EnterDisabled), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    RunThroughPauses();
}

// Neither package pauses nor the engine's time scale hold the icon.
void HUDSaving::RunThroughPauses()
{
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPackagePause);
    gpAPIGameObj->SetScaleWithEngine(kSelf, nullptr, false);
}

// The frame count stays 0 unless the whole hash list lies inside the arguments, and the other
// methods take 0 as having nothing to animate.
void HUDSaving::ReadFrames()
{
    const BaseArgs* args = GetArgs();
    muiFrameCount = 0;
    mfFrameTime = 0.0f;
    if (args == nullptr)
        return;
    mfFrameTime = args->ReadField<float>(kFrameTimeOffset, 0.0f);
    const uint16_t first = args->ReadField<uint16_t>(kTexturesOffset, 0);
    const uint16_t count = args->ReadField<uint16_t>(kTexturesOffset + kArrayCountOffset, 0);
    const uint32_t wanted = std::min<uint32_t>(count, kMaxFrames);
    // Hashes outside the record are not read.
    const size_t at = kTexturesOffset + first;
    if (wanted == 0 || !args->Covers(at, size_t{wanted} * sizeof(uint32_t)))
        return;
    muiFrameCount = wanted;
    for (uint32_t i = 0; i < muiFrameCount; ++i) {
        const uint32_t hash = args->ReadField<uint32_t>(at + i * sizeof(uint32_t), 0);
        maFrames[i] = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, hash)
                                               : kNoResourceHandle;
    }
}

void HUDSaving::Init()
{
    ReadFrames();
    mfFrameCountdown = mfFrameTime;
    SetBaseWindow(HUD(kWindowName).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(TRANSITION_NONE, TRANSITION_NONE);
    // The element's set-up makes objects pausable; the icon must not be.
    RunThroughPauses();
    HUDManager::AddHUD(kHUDEntry, kSelf, HUDManager::kAllStates, 0.0f);
    SetNextState(STATE_DISABLED, kSavingSlot);
}

ResourceHandle HUDSaving::GetFrame(uint32_t index) const
{
    BU_ASSERT(index < muiFrameCount, "frame index past the frames read");
    return maFrames[index];
}

void HUDSaving::SetActive(bool active)
{
    if (gpAPILogic == nullptr)
        return;
    uint32_t value = active ? 1 : 0;
    gpAPILogic->SendMessage(HUDManager::smHudData[kHUDEntry].object, nullptr, kMsgSetActive, &value);
}

uint32_t HUDSaving::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgSetActive)
        return BaseHUDElement::HandleMessage(id, data);
    if (data == nullptr)
        return 1;
    // Switching off stops here with the flag. Hiding the icon at once would break the minimum
    // time.
    mbActive = *static_cast<const uint8_t*>(data) != 0;
    if (mbActive) {
        HUDManager::ShowHUDElement(kHUDEntry, true, true);
        SetNextState(STATE_ENABLED, kSavingSlot);
    }
    return 1;
}

// No frames: the window keeps whatever it shows.
void HUDSaving::ShowFrame()
{
    if (muiFrameCount != 0)
        mHud.SetTexture(maFrames[muiFrameIndex]);
}

void HUDSaving::EnterEnabled(uint32_t)
{
    mfShownTime = 0.0f;
    muiFrameIndex = 0;
    ShowFrame();
    mfFrameCountdown = mfFrameTime;
    mfMinimumTime = kMinimumTime;
}

void HUDSaving::UpdateEnabled(float)
{
    // This test must come before the minimum is raised. An icon switched off at 0.5 seconds leaves
    // in the first update that finds 1 second shown; one switched off at 1.5 finds the minimum
    // already at 3 and stays until then. In the other order every icon would stay three seconds.
    if (!mbActive && mfShownTime >= mfMinimumTime) {
        SetNextState(STATE_DISABLED, kSavingSlot);
        return;
    }
    if (mfShownTime >= kMinimumTime)
        mfMinimumTime = kLongMinimumTime;
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
    mfShownTime += dt;
    mfFrameCountdown -= dt;
    // At most one frame is advanced per update, and the countdown restarts from the full frame
    // time, so a long update does not skip pictures.
    if (mfFrameCountdown >= 0.0f)
        return;
    // The guard also protects the remainder below from dividing by zero.
    if (muiFrameCount != 0) {
        muiFrameIndex = (muiFrameIndex + 1) % muiFrameCount;
        ShowFrame();
    }
    mfFrameCountdown = mfFrameTime;
}

void HUDSaving::EnterDisabled(uint32_t)
{
    HUDManager::ShowHUDElement(kHUDEntry, false, true);
}
