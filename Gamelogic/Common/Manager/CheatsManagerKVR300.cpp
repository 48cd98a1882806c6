/*
 * Watches the direction inputs for one fixed sequence and, when it is complete, raises a static
 * flag and shows a notice. A message switches detection on or off, and with it the state: only the
 * detecting state has a step function. UpdateDetectCheats keeps its progress in the per-step
 * states and timers of mSequence, which ResetSteps returns to the start. The active flag stays up
 * until its own message clears it or a new manager is constructed.
 */
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kOneSlot = 1;

} // namespace

BaseObject* GLInstanciateCheatsManagerKVR300(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CheatsManagerKVR300>(args, first, second);
}

CheatsManagerKVR300::CheatsManagerKVR300(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, kOneSlot)
{
    smhMyID = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // These flags are static and outlive the object, so each new manager has to lower them itself.
    smbCheatDetectionEnabled = false;
    smbCheatIsActive = false;
    // Runs while packages are paused and at the real pace of the menus.
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, false);
    SetStateFn(STATE_DETECTING, static_cast<StepFn>(&CheatsManagerKVR300::UpdateDetectCheats), nullptr, nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_IDLE, kExecutingSlot);
}

CheatsManagerKVR300::~CheatsManagerKVR300()
{
    // Clears the shared handle only while it still names this object, so a manager created in the
    // meantime keeps its entry.
    if (smhMyID != kNoGameObjHandle && smhMyID == GLAPIGameObj::GetGameObj(kSelf, nullptr))
        smhMyID = kNoGameObjHandle;
}

uint32_t CheatsManagerKVR300::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetDetection:
        if (data != nullptr)
            SetDetection(*static_cast<const SetDetection_MsgData*>(data));
        return 1;
    case kMsgClearActive:
        // Lowers the flag only; detection and any progress in the sequence go on as before.
        smbCheatIsActive = false;
        return 1;
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

void CheatsManagerKVR300::SetDetection(const SetDetection_MsgData& request)
{
    // The manager keeps one sequence list: other slots name nothing.
    if (request.muiSlot >= kSequenceCount)
        return;
    const bool on = request.mbEnabled != 0;
    // Switching on always starts from the first step with full timers, even if detection was
    // already running.
    if (on)
        ResetSteps();
    smbCheatDetectionEnabled = on;
    SetNextState(on ? STATE_DETECTING : STATE_IDLE, kExecutingSlot);
}

// Relies on 0 being different from kStepMatched, since the search for the current step counts
// matched entries from the front.
void CheatsManagerKVR300::ResetSteps()
{
    std::fill(std::begin(mSequence.maucStates), std::end(mSequence.maucStates), uint8_t{0});
    std::fill(std::begin(mSequence.mafTimers), std::end(mSequence.mafTimers), kStepTime);
}

// Returns one bit per direction, so direction 2 alone gives 4 and directions 0 and 2 together give
// 5. A direction counts when its input is down or its value exceeds the threshold. Without an
// input API nothing is pressed.
uint32_t CheatsManagerKVR300::ReadDirections()
{
    if (gpAPIInput == nullptr)
        return 0;
    uint32_t down = 0;
    for (uint32_t i = 0; i < kDirectionCount; ++i) {
        const uint32_t input = kFirstDirectionInput + i;
        const bool pressed = gpAPIInput->IsInputDown(input, kMenuContext) ||
                             std::clamp(gpAPIInput->GetInput(input, kMenuContext), -1.0f, 1.0f) > kPressThreshold;
        down |= pressed ? 1u << i : 0u;
    }
    return down;
}

// Each step waits for its direction within its time; a wrong direction or
// a step that runs out of time starts the sequence again.
void CheatsManagerKVR300::UpdateDetectCheats(float dt)
{
    if (!smbCheatDetectionEnabled)
        return;
    const uint32_t down = ReadDirections();
    BU_ASSERT(mSequence.muiStepsInUse <= CheatSequenceData::kMaxSteps, "cheat sequence longer than its table");
    // Limits the count to the table even if the assert does not stop the program.
    const uint32_t steps = std::min(mSequence.muiStepsInUse, CheatSequenceData::kMaxSteps);
    uint32_t step = 0;
    while (step < steps && mSequence.maucStates[step] == kStepMatched)
        ++step;
    // A completed sequence is reset at once, so this is reached with an empty sequence, which can
    // never be recognised.
    if (step == steps)
        return;
    // The first step has no time limit. Later steps use only their own timer, which starts running
    // once the step before is matched, and it runs whether or not anything is pressed.
    if (step > 0) {
        mSequence.mafTimers[step] -= dt;
        if (mSequence.mafTimers[step] <= 0.0f) {
            ResetSteps();
            return;
        }
    }
    if (down == 0)
        return;
    const uint32_t wanted = mSequence.maElements[step].muiInput;
    // Exactly the wanted direction must be down: for direction 1 only the value 2 matches, and 3
    // starts over. The range check comes first and keeps the shift within the bits that
    // ReadDirections uses.
    if (wanted >= kDirectionCount || down != 1u << wanted) {
        ResetSteps();
        return;
    }
    mSequence.maucStates[step] = kStepMatched;
    if (step + 1 == steps)
        Recognise();
}

void CheatsManagerKVR300::Recognise()
{
    smbCheatIsActive = true;
    mNotice.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON);
    mNotice.mhText = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kNoticeText) : TextWindowComponent::kNoString;
    // The window manager receives the address of a member, so the notice is filled in beforehand
    // and belongs to this object.
    HUDWindowManager::AddComponent(&mNotice);
    // Clears the matched steps so that the sequence can be entered again while detection stays on.
    ResetSteps();
}
