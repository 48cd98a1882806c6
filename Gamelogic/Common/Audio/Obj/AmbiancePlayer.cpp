/*
 * Holds an ambiance request while a monitored object is inside this object's zone. Register renews
 * the zone registration and settles the present state with a direct test; after that the zone
 * messages drive Enter and Leave. Leave hands the removal to a timer, and the timer message gives
 * the request back. The held flag and the count of pending removals together say how many requests
 * are still out, so each AddAmbiance here is matched by one RemoveAmbiance, at the latest in the
 * destructor.
 */
#include "Gamelogic/Common/Audio/Obj/AmbiancePlayer.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Manager/Audio/AmbianceManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr bool kTimerScaled = true;
constexpr bool kDistanceUpdates = true;

} // namespace

BaseObject* GLInstanciateAmbiancePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<AmbiancePlayer>(args, first, second);
}

AmbiancePlayer::AmbiancePlayer(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, true);
    // With the flag set the object starts switched off; kMsgSetUp switches it on once its bounding
    // sphere has been handed to the auto-deactivation.
    if (Arg(kArgAutoDeactivation) != kNo)
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

// A request still held, or whose removal has not come yet, goes with it.
AmbiancePlayer::~AmbiancePlayer()
{
    const uint32_t held = muiPendingRemovals + mucRequestHeld;
    for (uint32_t i = 0; i < held; ++i)
        AmbianceManager::RemoveAmbiance(Arg(kArgState));
    Unregister();
    GLAPIGameObj::AutoDeactivationRemoveDeactivableObjects(mhSelf, nullptr);
}

uint32_t AmbiancePlayer::Arg(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, kNo) : kNo;
}

void AmbiancePlayer::Init()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgSetUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void AmbiancePlayer::PostInit()
{
    // On any other spawn status nothing is monitored yet; the listener is then taken up through
    // kMsgAfterRespawn.
    if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED)
        SetMonitoredObjet(InGameListener::GetHandle());
}

void AmbiancePlayer::SetMonitoredObjet(GameObjHandle object)
{
    if (object == mhMonitored)
        return;
    mhMonitored = object;
    Register();
}

void AmbiancePlayer::Unregister()
{
    if (mhZone == kNoGameObjHandle)
        return;
    // The listener is taken off while the zone handle is still registered, and the handle is
    // cleared last so that a second call does nothing.
    ZoneManager::RemoveZoneListener(mhZone, mhSelf, nullptr);
    ZoneManager::RemoveZone(mhZone);
    mhZone = kNoGameObjHandle;
}

// A new zone registration for the monitored object, then the state at once.
void AmbiancePlayer::Register()
{
    Unregister();
    if (mucEnabled != 0 && mhMonitored != kNoGameObjHandle) {
        mhZone = ZoneManager::RegisterZone(mhSelf, mhMonitored, nullptr, kDistanceUpdates);
        if (mhZone != kNoGameObjHandle)
            ZoneManager::AddZoneListener(mhZone, mhSelf, nullptr, kCheckInterval);
    }
    const bool inside = mhMonitored != kNoGameObjHandle && gpAPIZone != nullptr &&
                        gpAPIZone->IsObjInZone(mhSelf, nullptr, mhMonitored, nullptr);
    if (inside)
        Enter();
    else
        Leave();
}

void AmbiancePlayer::Enter()
{
    // Register calls this again when the object is still inside after a new registration, so
    // without this test one stay would add several requests.
    if (mucRequestHeld != 0)
        return;
    uint32_t priority = Arg(kArgPriority);
    // Without the fixed-priority flag the priority argument is replaced by that of the object's
    // reverb zone, or by 0 when there is no audio interface.
    if (Arg(kArgFixedPriority) == kNo)
        priority = gpAPIAudio2 != nullptr ? gpAPIAudio2->GetReverbZonePriority(mhSelf, nullptr) : 0;
    AmbianceManager::AddAmbiance(Arg(kArgState), priority);
    mucRequestHeld = 1;
}

// The request goes a little later: an entry in between adds a second one.
void AmbiancePlayer::Leave()
{
    if (mucRequestHeld == 0)
        return;
    mucRequestHeld = 0;
    // Example: Leave at 0 s makes one removal pending, and Enter at 0.1 s adds a second request.
    // The timer at 0.25 s takes one away, and the ambiance has been requested throughout. If no
    // timer can be had, the request goes at once, since no message would come to remove it.
    if (GLAPIGameObj::TimerSingleShot(mhSelf, nullptr, kTimerRemove, kRemovalDelay, kTimerScaled) != 0)
        ++muiPendingRemovals;
    else
        AmbianceManager::RemoveAmbiance(Arg(kArgState));
}

uint32_t AmbiancePlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp: {
        BUVector3 centre(0.0f, 0.0f, 0.0f);
        float radius = 0.0f;
        if (gpAPIZone != nullptr)
            gpAPIZone->GetBSphere(mhSelf, nullptr, &centre, &radius);
        // The sphere's radius serves as both distances; it stays 0 without a zone interface.
        GLAPIGameObj::AutoDeactivationAddDeactivableObjects(mhSelf, nullptr, GODeactivableDistances{radius, radius});
        GLAPIGameObj::Activate(mhSelf, nullptr, GLAPIGameObj::kActivateOn);
        return 1;
    }
    case ZoneManager::kMsgZoneEntered:
        Enter();
        return 1;
    case ZoneManager::kMsgZoneLeft:
        Leave();
        return 1;
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        if (timer == nullptr || timer->id != kTimerRemove)
            break;
        // The count drops together with the request, so the destructor does not remove it a second
        // time.
        if (muiPendingRemovals != 0) {
            --muiPendingRemovals;
            AmbianceManager::RemoveAmbiance(Arg(kArgState));
        }
        return 1;
    }
    case kMsgEnable:
        if (data == nullptr)
            return 1;
        mucEnabled = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
        Register();
        return 1;
    case kMsgMonitorListener:
        // Unlike SetMonitoredObjet, this registers anew even when the listener's handle is
        // unchanged.
        mhMonitored = InGameListener::GetHandle();
        Register();
        return 1;
    case kMsgAfterRespawn:
        // The listener is looked up when the posted message is handled, not here.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhSelf, nullptr, kMsgMonitorListener, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}
