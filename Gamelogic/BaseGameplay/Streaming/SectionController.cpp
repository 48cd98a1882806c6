/*
 * Applies a streamed section's settings to the game when a message says the section is ready. The
 * constructor loads the section's resource group and deactivates the object, PostInit registers it
 * with the level-streaming manager, and the destructor reverses the registration and the load. In
 * between, HandleMessage drives the work: ApplySection switches dome, receivers and player
 * context, and FireReadyList follows on a normal ready but not on a restart. Remembered handles
 * keep repeated applications from redoing the dome, post-effect and lens steps.
 */
#include "Gamelogic/BaseGameplay/Streaming/SectionController.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kDeactivate = 0;
constexpr unsigned int kActivate = GLAPIGameObj::kActivateOn;
// Query type bit of 3D objects (type 258).
constexpr uint32_t kQueryType3DObj = 1u << (GAMEOBJ_3DOBJ - GAMEOBJ_BASE);
// The context of a record that ends before its context field.
constexpr uint32_t kDefaultContext = 0;

// Registry changes of another object go at once in the single-threaded part
// of the frame, else (constructor, initialisation, destructor, workers) at
// the next flush.
void SendOrPost(GameObjHandle target, uint32_t id, uint32_t value)
{
    // Without the logic API or a target the change is dropped, not kept for later.
    if (gpAPILogic == nullptr || target == kNoGameObjHandle)
        return;
    const bool post = gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() || gpAPILogic->IsInDestructor() ||
                      !gpAPIEngine->IsInSingleThreadedState();
    if (post)
        gpAPILogic->PostMessage(target, nullptr, id, &value, sizeof(value), ENGINE_STATE_CURRENT_PHASE);
    else
        gpAPILogic->SendMessage(target, nullptr, id, &value);
}

void Send(GameObjHandle target, uint32_t id, void* data)
{
    // Sends at once in every phase, unlike SendOrPost, and passes a bare pointer without a size.
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

GameObjHandle Find(GameObjectTypes_e type, uint32_t name)
{
    // An absent name skips the lookup, so callers need to test only for kNoGameObjHandle.
    return name == SectionController::kNoName ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(type, name);
}

} // namespace

BaseObject* GLInstanciateSectionController(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SectionController>(args, first, second);
}

// The base gets a state count of 0: this class works through messages, not states.
SectionController::SectionController(const BaseArgs* args) : BaseLogic(0, args)
{
    ResourceListGroupManager::LoadGroup(static_cast<Enums::ResourceListGroupNames_e>(ResourceGroup()), true);
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
}

SectionController::~SectionController()
{
    // Uses the same name hash that PostInit registered, so the manager can match the two.
    SendOrPost(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgUnregisterController,
               GLAPIGameObj::GetGameObjCRC(kSelf, nullptr));
    // Passing false reverses the constructor's load. ResourceGroup derives the group from the
    // record again, so nothing has to be stored for it.
    ResourceListGroupManager::LoadGroup(static_cast<Enums::ResourceListGroupNames_e>(ResourceGroup()), false);
}

uint32_t SectionController::Field(size_t offset, uint32_t fallback) const
{
    const BaseArgs* args = GetArgs();
    // The fallback covers both a missing record and one that ends before the field.
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

uint32_t SectionController::ResourceGroup() const
{
    // Context 1 gives group 0 and any other context gives group 1. A record without the field
    // reads as context 0 and so gets group 1.
    return Field(kContextOffset, kDefaultContext) == kContextOfGroup0 ? Enums::RESOURCELISTGROUP_0
                                                                      : Enums::RESOURCELISTGROUP_1;
}

void SectionController::PostInit()
{
    // The camera reset goes out directly, while the registration after it may be posted, depending
    // on the phase.
    Send(CameraManager::smhMyHandle, CameraMsg::kReset, nullptr);
    SendOrPost(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgRegisterController,
               GLAPIGameObj::GetGameObjCRC(kSelf, nullptr));
}

uint32_t SectionController::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgGetContext:
        // A null data pointer gets no answer, yet the message still counts as handled.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = Field(kContextOffset, kDefaultContext);
        return 1;
    case kMsgSectionReady:
        // Applied first, so the list's actions are sent with the section's dome and player context
        // already in place.
        ApplySection();
        FireReadyList();
        return 1;
    case kMsgSectionReadyRestart:
        // A restart brings the settings back without firing the ready list a second time.
        ApplySection();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// The camera and lens receivers hear only of a change of receiver; the
// section object hears of every application.
void SectionController::ApplySection()
{
    ApplyDome();
    const GameObjHandle postFx = Find(GAMEOBJ_BASE, Field(kPostFxObjectOffset, kNoName));
    // A receiver that is not found leaves the remembered handle alone, so finding the same object
    // later sends nothing new.
    if (postFx != kNoGameObjHandle && postFx != mhPostFxObject) {
        InitAllPostFx_MsgData message{PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0),
                                      kInitAllPostFxSecond};
        Send(postFx, kMsgInitAllPostFx, &message);
        mhPostFxObject = postFx;
    }
    const GameObjHandle lens = Find(GAMEOBJ_ALL, Field(kLensObjectOffset, kNoName));
    if (lens != kNoGameObjHandle && lens != mhLensObject) {
        GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
        Send(lens, kMsgLensCamera, &camera);
        // Remembered after the send, so the next application skips this receiver unless the name
        // leads to another object.
        mhLensObject = lens;
    }
    const GameObjHandle applied = Find(GAMEOBJ_ALL, Field(kSectionObjectOffset, kNoName));
    if (applied != kNoGameObjHandle) {
        uint8_t zero = 0;
        Send(applied, kMsgSectionApplied, &zero);
    }
    const uint32_t context = Field(kContextOffset, kDefaultContext);
    // Other contexts leave the animation set as it is. A record too short for the field reads as 0
    // and so counts as the city.
    if (context == kCityContext)
        PlayerData::smuiCombatAnimSet = kCityCombatAnimSet;
    // Compared before the store, because afterwards the old value is gone. The notification
    // follows the store, so code it reaches reads the new context.
    const bool changed = PlayerData::smPlayerInfo.muiPlayerContext != context;
    PlayerData::smPlayerInfo.muiPlayerContext = context;
    if (changed)
        PlayerData::NotifyPlayerContextHasChanged(0, false);
    AudioUtil::SetReverbCollisionFlags(kReverbCollisionFlags);
}

// A dome that is not found changes nothing.
void SectionController::ApplyDome()
{
    const uint32_t name = Field(kDomeOffset, kNoName);
    if (name == kNoName)
        return;
    // The record must still name some dome, since an absent name has already returned, even though
    // the alternative then replaces that name.
    const bool alternative =
        GameManager::smVuderozevMode && GLAPIGameObj::GetPackage(kSelf, nullptr) == kAlternativeCityPackage;
    // The alternative is searched among 3D objects only, a named dome among all types.
    const GameObjHandle dome = alternative ? Find(GAMEOBJ_3DOBJ, kAlternativeCityDome) : Find(GAMEOBJ_ALL, name);
    // A dome already applied by this controller is left running instead of being switched off and
    // on.
    if (dome == kNoGameObjHandle || dome == mhDome)
        return;
    GetObjParams domes;
    // Both conditions are set so that the query picks 3D objects of the dome group, not every
    // member of either.
    domes.muiFlags = kQueryType3DObj | GetObjParams::kFlagGroupId;
    domes.muiGroupId = kDomeGroupId;
    // Switches off the group's domes before the new one is put into it. The new dome is activated
    // last, so it ends up on even if it already belonged to the group.
    GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleQueryFirst, &domes, kDeactivate);
    GLAPIGameObj::SetGroupId(dome, nullptr, kDomeGroupId);
    GLAPIGameObj::Activate(dome, nullptr, kActivate);
    mhDome = dome;
}

void SectionController::FireReadyList()
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // A record that ends before the list's header fires nothing; the check must precede the cast.
    if (args == nullptr || !args->Covers(kReadyListOffset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + kReadyListOffset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}
