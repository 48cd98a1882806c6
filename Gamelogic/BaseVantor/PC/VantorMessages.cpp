// The hero's messages and data-defined actions: engine phases forwarded to
// the main module, module and state requests, cutscenes and teleports,
// cameras and input reference, bone queries, grabs, action lists and
// effects.
#include <algorithm>
#include <cstring>

#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SmoothPause_MsgData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// A helper that returns this with its handled flag still true ends the search in HandleMessage all
// the same: the sender gets 0, and neither the later helpers nor BaseLogic see the message.
constexpr uint32_t kNotHandled = 0;
constexpr uint32_t kHandled = 1;
constexpr uint32_t kHandledPassOn = 2;

// Engine messages.
constexpr uint32_t kMsgTimer = 5;
constexpr uint32_t kMsgAnimEvent = 6;
constexpr uint32_t kMsgPhysicPre = 100;
constexpr uint32_t kMsgPhysicUpdate = 101;
constexpr uint32_t kMsgPhysicPost = 102;
constexpr uint32_t kMsgFellOut = 103;
constexpr uint32_t kMsgPhysicFinal = 109;
// Compared with the muiId inside an animation event record, not with a message id.
constexpr uint32_t kEventMotionTrail = 0x2970B99A;
constexpr uint32_t kMsgFellOutNotice = 0x3F9A75C2;

// Modules and state.
constexpr uint32_t kMsgSetMainModule = 0x11725976;
constexpr uint32_t kMsgGetCurrentMainModuleType = 0x0639671F;
constexpr uint32_t kMsgGetModuleType = 0x6AFE8D59;
constexpr uint32_t kMsgGetStateFlags = 0x412CC4EC;
constexpr uint32_t kMsgGetAlternateState = 0x9763B1AF;
constexpr uint32_t kMsgIsStagedEvent = 0xC9A039F4;
constexpr uint32_t kMsgIsNotOnWall = 0xE86CEE30;
constexpr uint32_t kMsgSetAllowedGroup = 0x69E40CA0;
constexpr uint32_t kMsgAllowAllModuleTransitions = 0x01FA6F24;
constexpr uint32_t kMsgActivate = 0x705598E1;
constexpr uint32_t kMsgRespawn = 0xD7CB4675;
constexpr uint32_t kMsgIsSmoothPaused = 0x13B488BA;
constexpr uint32_t kMsgEnableControls = 0x5C49FCF4;
constexpr uint32_t kMsgReloadHandles = 0xF52E8358;

// Cutscenes, teleports and checkpoints.
constexpr uint32_t kMsgCutsceneStart = 0x1FE209CA;
constexpr uint32_t kMsgCutsceneEnd = 0x9C988044;
constexpr uint32_t kMsgIsInCutscene = 0xEA53975C;
constexpr uint32_t kMsgTeleport = 0xDE9BD958;
constexpr uint32_t kMsgTeleportToObj = 0x5A845410;
constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690;
constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
constexpr uint32_t kMsgHealthCutscene = 0xA05DE14A;
constexpr uint32_t kMsgBackpackRestore = 0x718FCAD1;

// Input reference and cameras.
constexpr uint32_t kMsgSetInputRefObject = 0x35DFB73A;
constexpr uint32_t kMsgFreezeInputRef = 0xE614F4D1;
constexpr uint32_t kMsgCameraOverride = 0xB6E55EFC;
constexpr uint32_t kMsgClearCameraOverride = 0xEDF5CDB4;
constexpr uint32_t kMsgUnregisterCameraSlot = 0x92D24996;
constexpr uint32_t kMsgHideGhosts = 0x05C1F604;
constexpr uint32_t kMsgShowGhosts = 0x8DC39EF4;
constexpr ContextualLayers_e kMessageGhostLayer = CONTEXTUALLAYER_HERO;

// Queries of primitive and bones.
constexpr uint32_t kMsgGetMainColPrim = 0x6F227A75;
// The answer to a bone query is mauiBones[muiBone], so muiBone is an index into the hero's own
// table and not the engine's bone number. The message 0x55CFE85E, for example, answers
// mauiBones[1].
struct BoneQuery {
    uint32_t muiId;
    uint32_t muiBone;
};
constexpr BoneQuery kBoneQueries[] = {{0x55CFE85E, 1},  {0x0F41D90F, 2}, {0xB998B8DF, 7},  {0xCFEB2071, 6},
                                      {0xE8D7092D, 8},  {0x2DE00224, 9}, {0x06DE2465, 10}, {0xC3E92F6C, 11},
                                      {0x93BE1205, 22}, {0xBA7F5CF4, 23}};

// Grabs and staged events.
constexpr uint32_t kMsgGrabAttack = 0x6149E8EB;
constexpr uint32_t kMsgGrabbedBy = 0x80ECE07C;
constexpr uint32_t kMsgIsNotGrabbed = 0x3ADD5FC7;
constexpr uint32_t kMsgStagedEvent = 0x27A0D4D9;
constexpr uint32_t kMsgKillRope = 0x267DD17C;
constexpr uint32_t kMsgGrabStarted = 0x471F3A84;
constexpr uint32_t kStagedEventObject = 0xC719178F;
constexpr uint32_t kMsgStartStagedEvent = 0xB0E22F55;

// Action lists of the hero's block: byte offsets in its data.
struct ActionListMsg {
    uint32_t muiId;
    uint32_t muiOffset;
};
constexpr ActionListMsg kActionLists[] = {
    {0xDDEFD44E, 0}, {0xA2BDF223, 88}, {0x006F6F4B, 92}, {0xCDACBCCB, 128}, {0x565E553F, 168}};
// A toggle message picks one of two lists by its first payload byte: for this one, non-zero sends
// the list at offset 132 and zero the list at offset 80.
constexpr uint32_t kMsgActionListToggleA = 0x761A1A34;
constexpr uint32_t kToggleAOn = 132;
constexpr uint32_t kToggleAOff = 80;
constexpr uint32_t kMsgActionListToggleB = 0xC69A0C80;
constexpr uint32_t kToggleBOn = 136;
constexpr uint32_t kToggleBOff = 84;

// Effects.
constexpr uint32_t kMsgMoveMarker = 0x568E450B;
constexpr uint32_t kMsgMoveHUD = 0x95D311FA;
constexpr uint32_t kMsgSetFXValue = 0x0A2468E0;
constexpr uint32_t kMsgOverlay = 0xDBA25C5F;
// Compared after the value has been clamped to 0..1, so 0 and negative values switch the overlay
// off and 0.01 switches it on.
constexpr float kfOverlayThreshold = 0.000001f;

// Actions.
constexpr uint32_t kActionEnableControls = 0x222AB334;
constexpr uint32_t kActionSmoothPause = 0x7B3B74D2;
// The position in this table is the power state: HandleAction casts the index of the matching id
// to VNPowerStates_e. The order must therefore follow that enum, and the table needs
// kPowerStateCount entries because the search loop runs that far.
constexpr uint32_t kActionPowerStates[] = {0x2241C6DA, 0x5FBF62E4, 0xC53AC221, 0xC983C273, 0x59187BF3};
constexpr uint32_t kActionForceDetach = 0x45F0FD68;
constexpr uint32_t kActionBackpackRestore = 0x3FBC7C34;
// The same number as kMsgTeleport, without a clash: this one is compared with an action's type id
// in HandleAction, the other with a message id in HandleMessage. Their payloads differ too, a name
// and a state here, a matrix and a position there.
constexpr uint32_t kActionTeleportToObj = 0xDE9BD958;
constexpr uint32_t kActionDropBackpack = 0x9FC4BCDB;
constexpr uint32_t kActionPlayerContext = 0xE6F18D60;
constexpr uint32_t kActionScriptFlagOn = 0x460BF546;
constexpr uint32_t kActionScriptFlagOff = 0xF23ECD40;
constexpr uint32_t kMsgBackpackDropped = 0x137D770B;
// Byte offset of the first parameter, counted from the start of the action record with its header
// included. The second parameter follows at 12 + 4 = 16.
constexpr uint32_t kActionParamOffset = 12;
constexpr GameObjectTypes_e k3dObjectType = GAMEOBJ_3DOBJ;

// Laid out as the sender's payload: with the usual alignment the handle sits at byte 4, after the
// type byte and three bytes of padding. Changing a field type or the order breaks the copy in
// HandleCameraMessage.
struct CameraOverride_MsgData {
    uint8_t muiType;
    uint32_t mhCamera;
};

// The payload is 60 bytes: three matrix rows of four floats (48 bytes), then the position (12
// bytes). The fourth float of a row is carried along but not used.
struct Teleport_MsgData {
    float mafRows[3][4];
    float mafPos[3];
};

// Sent to the HUD object. The coordinates run from 0 to 1 across the window for marker positions
// between -1 and 1.
struct MoveHUD_MsgData {
    uint32_t muiWindow;
    float mfX;
    float mfY;
};

// Writes exactly sizeof(T) bytes into the sender's buffer, which is why callers spell out the
// type. A bare literal 1 would be deduced as int and write four bytes over a sender that provides
// one. The copy also needs no alignment of the buffer.
template <class T>
void Answer(void* data, T value)
{
    std::memcpy(data, &value, sizeof(value));
}

// A missing payload reads as 0, which the toggle messages take as off. A message that wants
// another default has to test for null itself, as kMsgEnableControls does.
uint8_t ByteOf(const void* data)
{
    return data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
}

// Copied bytewise because a payload need not be aligned for a word; a missing payload gives 0.
uint32_t WordOf(const void* data)
{
    uint32_t value = 0;
    if (data != nullptr)
        std::memcpy(&value, data, sizeof(value));
    return value;
}

float FloatOf(const void* data)
{
    float value = 0.0f;
    if (data != nullptr)
        std::memcpy(&value, data, sizeof(value));
    return value;
}

// The payload holds the module pointer itself, so a posted copy keeps it whole.
BaseModule* ModuleOf(const void* data)
{
    BaseModule* module = nullptr;
    if (data != nullptr)
        std::memcpy(&module, data, sizeof(module));
    return module;
}

// Does nothing without the logic API or a camera manager, so callers need not check for either.
void PostToCameraManager(uint32_t id, const RegisterCamData& record)
{
    const GameObjHandle manager = PlayerData::smPlayerInfo.mhCameraManager;
    if (gpAPILogic != nullptr && manager != kNoGameObjHandle)
        gpAPILogic->PostMessage(manager, nullptr, id, &record, sizeof(record), ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

// Offers the message to one helper after another until one keeps it. The helpers clear the flag
// but never set it, so it has to be true again before the next call. A helper may also act on a
// message and still clear the flag, as the respawn case does; the message then travels on, in the
// end to BaseLogic.
uint32_t Vantor::HandleMessage(uint32_t id, void* data)
{
    bool handled = true;
    uint32_t result = HandlePhysicMessage(id, data, handled);
    if (!handled) {
        handled = true;
        result = HandleModuleMessage(id, data, handled);
    }
    if (!handled) {
        handled = true;
        result = HandleCutsceneMessage(id, data, handled);
    }
    if (!handled) {
        handled = true;
        result = HandleCameraMessage(id, data, handled);
    }
    if (!handled) {
        handled = true;
        result = HandleQueryMessage(id, data, handled);
    }
    if (!handled) {
        handled = true;
        result = HandleEffectMessage(id, data, handled);
    }
    return handled ? result : BaseLogic::HandleMessage(id, data);
}

// Timers, animation events and the physics phases; the four phases count
// as handled also without a main module.
uint32_t Vantor::HandlePhysicMessage(uint32_t id, void* data, bool& handled)
{
    VantorModule* main = GetMainModule();
    switch (id) {
    case kMsgTimer: {
        // The timer message is used up only when the motion trail answers non-zero. With 0 the
        // timer was not the trail's, and the message moves on down the chain.
        const uint32_t result = mMotionTrail.HandleMessage(data);
        if (result != 0)
            return result;
        handled = false;
        return 0;
    }
    case kMsgAnimEvent: {
        auto* event = static_cast<AnimEvent_MsgData*>(data);
        // Other animation events are not swallowed here; they stay open for the later helpers and
        // BaseLogic.
        if (event == nullptr || event->muiId != kEventMotionTrail) {
            handled = false;
            return 0;
        }
        mMotionTrail.HandleMotionTrailAnimEvent(event);
        return kHandled;
    }
    case kMsgPhysicPre:
        if (main != nullptr)
            main->HandlePhysicPreUpdate(static_cast<PSRedirector_Base_MsgData*>(data));
        return kHandled;
    case kMsgPhysicUpdate:
        // The hook runs before the main module's own update and also when there is no main module.
        // Both its module and its function have to be set, since a member function cannot be
        // called without its object.
        if (mPhysicUpdateHook.mpModule != nullptr && mPhysicUpdateHook.mFn != nullptr)
            (mPhysicUpdateHook.mpModule->*mPhysicUpdateHook.mFn)(data);
        if (main != nullptr)
            main->HandlePhysicUpdate(static_cast<PSRedirector_Update_MsgData*>(data));
        return kHandled;
    case kMsgPhysicPost:
        if (main != nullptr)
            main->HandlePhysicPostUpdate(static_cast<PSRedirector_Base_MsgData*>(data));
        return kHandled;
    case kMsgPhysicFinal:
        if (main != nullptr)
            main->HandlePhysicFinalUpdate(static_cast<PSRedirector_Base_MsgData*>(data));
        return kHandled;
    case kMsgFellOut:
        // The engine's message is turned into a notice to the hero's own object; the original
        // counts as handled even if the notice cannot be sent.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgFellOutNotice, nullptr);
        return kHandled;
    case ANCamera::kMsgCameraAnimUpdate:
        if (data != nullptr)
            CameraManager::HandleCameraAnimUpdate(*static_cast<const CameraAnimUpdate_MsgData*>(data));
        return kHandled;
    default:
        handled = false;
        return 0;
    }
}

uint32_t Vantor::HandleModuleMessage(uint32_t id, void* data, bool& handled)
{
    VantorModule* main = GetMainModule();
    switch (id) {
    case Vantor::kMsgHandModule: {
        BaseModule* module = ModuleOf(data);
        if (module == nullptr)
            return kNotHandled;
        // A module that already runs or is queued is not requested again, and a death that runs or
        // is due is not displaced. The sender gets kHandled in these cases too, so the result does
        // not tell whether the module was taken.
        const bool running = GetCurrentModule(kMainSlot) == module || GetNextModule(kMainSlot) == module;
        if (!running && !IsDeathCurrentOrNext()) {
            // The module may come from outside the hero, so it is given its owner before it is
            // queued and has the hero by the time it can start.
            module->RegisterOwner(this, nullptr, kSelf);
            SafeSetNextMainModule(module);
        }
        return kHandled;
    }
    case kMsgSetMainModule: {
        BaseModule* module = ModuleOf(data);
        if (module == nullptr)
            return kNotHandled;
        // Unlike kMsgHandModule, this path registers no owner and makes no check here for a repeat
        // or a death. The sender has to pass a module that already knows its hero.
        SafeSetNextMainModule(module);
        return kHandled;
    }
    case kMsgGetCurrentMainModuleType:
    case kMsgGetModuleType:
        Answer<uint32_t>(data, GetCurrentMainModuleType());
        return kHandled;
    case kMsgGetStateFlags:
        // Without a main module the buffer stays as it was, although the message counts as
        // handled. The sender should preset the value it wants in that case; the same holds for
        // kMsgGetAlternateState.
        if (main != nullptr)
            Answer<uint32_t>(data, main->GetStateFlag());
        return kHandled;
    case kMsgGetAlternateState:
        if (main != nullptr)
            Answer<uint32_t>(data, main->GetAlternateState());
        return kHandled;
    case kMsgIsStagedEvent:
        // Only the yes is written. A sender has to clear its byte first, or an old value passes
        // for the answer.
        if (GetCurrentMainModuleType() == VNMODULE_STAGEDEVENT)
            Answer<uint8_t>(data, 1);
        return kHandled;
    case kMsgIsNotOnWall: {
        const uint32_t type = GetCurrentMainModuleType();
        // The question is put in the negative: crawling and wall idle answer 0, other module types
        // answer 1.
        Answer<uint8_t>(data, type == VNMODULE_CRAWL || type == VNMODULE_WALLIDLE ? 0 : 1);
        return kHandled;
    }
    case kMsgSetAllowedGroup:
        SetAllowedModuleTransitionGroup(static_cast<VNAllowedModulesGroup_e>(ByteOf(data)));
        return kHandled;
    case kMsgAllowAllModuleTransitions:
        AllowAllModuleTransitions();
        return kHandled;
    case kMsgActivate:
        // A missing payload reads as 0 and so deactivates the hero.
        if (ByteOf(data) != 0)
            Activate(nullptr);
        else
            Deactivate();
        return kHandled;
    case kMsgRespawn:
        // Activation comes first, then the flag is cleared, so the remaining helpers and BaseLogic
        // get the respawn with the hero already activated.
        Activate(data);
        handled = false;
        return 0;
    case kMsgSmoothPause: {
        // No payload is a valid request here: pause on, without mask bits.
        if (data == nullptr) {
            SmoothPause(true, 0);
            return kHandled;
        }
        SmoothPause_MsgData pause;
        std::memcpy(&pause, data, sizeof(pause));
        SmoothPause(pause.mbOn != 0, pause.muiMaskBits);
        return kHandled;
    }
    case kMsgIsSmoothPaused:
        Answer<uint8_t>(data, muiSmoothPauseCount > 0 ? 1 : 0);
        return kHandled;
    case kMsgEnableControls:
        // Without a payload the controls are switched on. ByteOf alone would read null as 0 and
        // switch them off, hence the separate test.
        EnableControls(data == nullptr || ByteOf(data) != 0, 0);
        return kHandled;
    case kMsgReloadHandles:
        if (gpAPILogic != nullptr) {
            gpAPILogic->SendMessage(kSelf, nullptr, VantorModule::kMsgInitAudio, nullptr);
            gpAPILogic->SendMessage(kSelf, nullptr, VantorModule::kMsgInitVFX, nullptr);
        }
        // The special result goes back to the sender, but the flag stays true, so the message
        // still ends here and does not reach BaseLogic.
        return kHandledPassOn;
    default:
        handled = false;
        return 0;
    }
}

uint32_t Vantor::HandleCutsceneMessage(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgCutsceneStart: {
        // Combat drops its data while it is still the current module; once the main slot has been
        // emptied this test would no longer recognise it.
        if (GetCurrentMainModuleType() == VNMODULE_COMBAT)
            mCombat.ClearDataForCutscene();
        mbInCutscene = 1;
        mbCutsceneSnap = 1;
        // The main slot is left without a next module for the length of the cutscene. EndCutscene
        // is what gives the hero a module again.
        SetNextModule(nullptr, kMainSlot);
        const GameObjHandle health = HealthManager::smhHealthManagerHandle;
        if (gpAPILogic != nullptr && health != kNoGameObjHandle)
            gpAPILogic->SendMessage(health, nullptr, kMsgHealthCutscene, nullptr);
        // Kept until EndCutscene, which brings the hero into this state. A missing payload is
        // stored as state 0.
        muiPendingSpawnState = WordOf(data);
        return kHandled;
    }
    case kMsgCutsceneEnd:
        EndCutscene();
        return kHandled;
    case kMsgIsInCutscene:
        Answer<uint8_t>(data, mbInCutscene);
        return kHandled;
    case kMsgTeleport: {
        Teleport_MsgData record;
        std::memcpy(&record, data, sizeof(record));
        BXMatrix3 ori;
        // Takes the first three floats of each row and leaves out the fourth, which pads the row
        // to four.
        for (uint32_t row = 0; row < 3; ++row)
            ori.SetRow(row, BXVector3(record.mafRows[row][0], record.mafRows[row][1], record.mafRows[row][2]));
        Teleport(BXVector3(record.mafPos[0], record.mafPos[1], record.mafPos[2]), &ori, Enums::HEROSPAWN_NONE,
                 kNoGameObjHandle);
        return kHandled;
    }
    case kMsgTeleportToObj: {
        const auto* record = static_cast<const BaseArgs*>(data);
        // The payload is read like an action record: the name at byte 12, the state at byte 16. A
        // record too short for one of them gives the fallback, so the state may be left out and
        // then counts as HEROSPAWN_NONE.
        const uint32_t name = VantorModule::ReadParamWord(record, kActionParamOffset, kNoIndex);
        const uint32_t state = VantorModule::ReadParamWord(record, kActionParamOffset + 4, Enums::HEROSPAWN_NONE);
        TeleportToObj(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name), static_cast<Enums::HeroSpawnState_e>(state));
        return kHandled;
    }
    case kMsgCheckpointReached:
    case kMsgLevelRespawn:
        // The persistence manager keeps no hero record on this platform yet.
        return kHandled;
    default:
        handled = false;
        return 0;
    }
}

// Puts the hero into the state stored by kMsgCutsceneStart. A value below HEROSPAWN_NONE is a
// request; from HEROSPAWN_NONE on, the module slots are left alone. The stored state is reset at
// the end, so a second end message does not force the same module again.
void Vantor::EndCutscene()
{
    mbInCutscene = 0;
    mCombat.ClearData();
    if (muiPendingSpawnState < Enums::HEROSPAWN_NONE) {
        if (muiPendingSpawnState == Enums::HEROSPAWN_WALLIDLE) {
            // Wall idle can be refused, for which it reports false. Ground movement then takes
            // over, so the hero does not come out of the cutscene without a main module.
            if (!mWallIdle.ForceWallIdle(nullptr, false))
                SafeSetNextMainModule(&mGroundMove);
        } else {
            ForceModule(static_cast<Enums::HeroSpawnState_e>(muiPendingSpawnState), nullptr, nullptr, kNoGameObjHandle);
        }
    }
    mFX.KillWebRopes();
    muiPendingSpawnState = Enums::HEROSPAWN_NONE;
    if (gpAPILogic != nullptr)
        gpAPILogic->NotifyObjStateChange();
}

// A camera counts as registered when the manager's answer to the probe
// differs from the wildcards in both priority and layer.
bool Vantor::IsCameraRegistered(uint32_t camera) const
{
    const GameObjHandle manager = PlayerData::smPlayerInfo.mhCameraManager;
    // Without a manager or a camera handle the answer is no; an override is then stored without a
    // registration.
    if (gpAPILogic == nullptr || manager == kNoGameObjHandle || camera == kNoGameObjHandle)
        return false;
    // The record is question and answer in one: it goes out with wildcards and the camera's
    // handle, and the manager writes into it. It has to be sent, not posted, because the next line
    // reads the answer. If nobody answers, the wildcards remain and the result is false.
    RegisterCamData probe{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, camera, CAMERA_TRANSITION_NEGOTIATE};
    gpAPILogic->SendMessage(manager, nullptr, CameraMsg::kGetCameraSlot, &probe);
    return probe.muiPriority != Enums::CAMERA_PRIORITY_ANY && probe.muiLayer != Enums::CAMERA_LAYER_ANY;
}

uint32_t Vantor::HandleCameraMessage(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgSetInputRefObject:
        mInputRefObject = WordOf(data);
        // A new reference object also ends a freeze, and the stored orientation is refreshed at
        // once.
        mbInputRefFrozen = 0;
        GetInputReferenceOri(mInputRefOri);
        return kHandled;
    case kMsgFreezeInputRef:
        if (ByteOf(data) == 0) {
            ReleaseInputReference();
            return kHandled;
        }
        // The orientation is captured when the freeze begins. A repeated freeze message keeps the
        // first capture, unless the matrix is still all zero and so holds no orientation.
        if (mbInputRefFrozen == 0 || IsZeroMatrix(mInputRefOri))
            GetInputReferenceOri(mInputRefOri);
        mbInputRefFrozen = 1;
        return kHandled;
    case kMsgCameraOverride: {
        CameraOverride_MsgData record;
        std::memcpy(&record, data, sizeof(record));
        // The type comes from the payload and indexes mauiCameraOverrides, so it is brought into
        // range before its first use.
        const uint32_t type = ClampCameraType(record.muiType);
        // Asked before the override is stored, so the question concerns the camera this type has
        // used until now. Only if that one was registered is the type registered again; an
        // override for an idle type is just remembered.
        const bool wasRegistered = IsCameraRegistered(GetCameraHandle(static_cast<VNCameraType_e>(type)));
        mauiCameraOverrides[type] = record.mhCamera;
        if (wasRegistered)
            RegisterCamera(static_cast<VNCameraType_e>(type));
        return kHandled;
    }
    case kMsgClearCameraOverride: {
        const uint32_t type = ClampCameraType(ByteOf(data));
        // Fetched before the override is cleared; afterwards the old camera's handle could no
        // longer be had from here, and it is needed to unregister it.
        const uint32_t previous = GetCameraHandle(static_cast<VNCameraType_e>(type));
        const bool wasRegistered = IsCameraRegistered(previous);
        mauiCameraOverrides[type] = kNoGameObjHandle;
        if (wasRegistered) {
            // The handle alone picks the camera, with priority and layer left as wildcards. The
            // old camera is taken out before the type is registered anew.
            PostToCameraManager(CameraMsg::kUnregister, {Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, previous,
                                                         CAMERA_TRANSITION_NEGOTIATE});
            RegisterCamera(static_cast<VNCameraType_e>(type));
        }
        return kHandled;
    }
    case kMsgUnregisterCameraSlot: {
        uint32_t words[2] = {};
        std::memcpy(words, data, sizeof(words));
        // The reverse of clearing an override: the two payload words name priority and layer, and
        // no camera handle is given, so whichever camera holds that slot is meant.
        PostToCameraManager(CameraMsg::kUnregister,
                            {words[0], words[1], kNoGameObjHandle, CAMERA_TRANSITION_NEGOTIATE});
        return kHandled;
    }
    case kMsgHideGhosts:
    case kMsgShowGhosts:
        ContextualGhostManager::DisplayContextualGhosts(kMessageGhostLayer, id == kMsgShowGhosts);
        return kHandled;
    default:
        handled = false;
        return 0;
    }
}

// Searches in a fixed order: collision primitive, bone table, the switch, action lists, then the
// two toggles. An id present in two places would be taken by the earlier one, so new ids must be
// distinct. The flag is cleared only after all of them have failed.
uint32_t Vantor::HandleQueryMessage(uint32_t id, void* data, bool& handled)
{
    if (id == kMsgGetMainColPrim) {
        Answer<uint32_t>(data, muiMainColPrim);
        return kHandled;
    }
    for (const BoneQuery& query : kBoneQueries) {
        if (query.muiId != id)
            continue;
        Answer<uint32_t>(data, mauiBones[query.muiBone]);
        return kHandled;
    }
    switch (id) {
    case kMsgGrabAttack: {
        if (data == nullptr)
            return kNotHandled;
        const auto& attack = *static_cast<const GrabAttackData*>(data);
        // A grab takes two steps. The attack data is put into the module at once, while the module
        // change waits for the kMsgGrabbedBy posted below with the enemy's handle.
        mEnemyGrab.Init(attack);
        uint32_t enemy = attack.mhEnemy;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgGrabbedBy, &enemy, sizeof(enemy), ENGINE_STATE_CURRENT_PHASE);
        return kHandled;
    }
    case kMsgGrabbedBy: {
        const BaseObject* next = GetNextModule(kMainSlot);
        // A grab or a hurt reaction that is already due, or a death, has precedence. The message
        // is then used up without kMsgGrabStarted, so the enemy hears of a start only when the
        // grab was really requested.
        if (next == &mEnemyGrab || next == &mHurt || IsDeathCurrentOrNext())
            return kHandled;
        SafeSetNextMainModule(&mEnemyGrab);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(WordOf(data), nullptr, kMsgGrabStarted, nullptr);
        return kHandled;
    }
    case kMsgIsNotGrabbed:
        // Again only the yes is written: with the grab module due the sender's byte keeps its
        // value and has to start as 0.
        if (GetNextModule(kMainSlot) != &mEnemyGrab)
            Answer<uint8_t>(data, 1);
        return kHandled;
    case kMsgStagedEvent:
        StartStagedEvent();
        return kHandled;
    case kMsgKillRope: {
        uint32_t words[2] = {};
        // The first word is the rope, the second the way it ends, in the order KillRope takes
        // them.
        std::memcpy(words, data, sizeof(words));
        WebRope::KillRope(words[0], words[1]);
        return kHandled;
    }
    default:
        break;
    }
    for (const ActionListMsg& list : kActionLists) {
        if (list.muiId != id)
            continue;
        SendHeroActions(list.muiOffset);
        return kHandled;
    }
    if (id == kMsgActionListToggleA || id == kMsgActionListToggleB) {
        const bool on = ByteOf(data) != 0;
        if (id == kMsgActionListToggleA)
            SendHeroActions(on ? kToggleAOn : kToggleAOff);
        else
            SendHeroActions(on ? kToggleBOn : kToggleBOff);
        return kHandled;
    }
    handled = false;
    return 0;
}

// Starts the staged event where the hero stands. The event object takes over the hero's up and
// forward axes and position before it is activated and told to start, so it does not begin at its
// old place. A running staged event or an object that is not found ends the call without effect.
void Vantor::StartStagedEvent()
{
    if (GetCurrentMainModuleType() == VNMODULE_STAGEDEVENT)
        return;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kStagedEventObject);
    if (object == kNoGameObjHandle)
        return;
    BUVector3 up, at, position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &position);
    GLAPIGameObj::SetPos(object, nullptr, &up, &at, &position);
    GLAPIGameObj::Activate(object, nullptr, 1);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, kMsgStartStagedEvent, nullptr);
}

// Action-list offsets count from the start of the block's data, after its
// record header.
void Vantor::SendHeroActions(uint32_t offset)
{
    // Counted from the start of the block, so that it can serve both the range check and the
    // pointer below. A missing block, or one too short for the list's array record, sends nothing.
    const uint32_t at = BaseArgs::kHeaderSize + offset;
    if (mpParamBlock == nullptr || !mpParamBlock->Covers(at, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpParamBlock) + at);
    ActionContext context(mHandle, 0);
    TriggerUtil::SendActions(*mpParamBlock, *list, &context, TriggerDebugInfo());
}

uint32_t Vantor::HandleEffectMessage(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgMoveMarker: {
        BXVector3 pos;
        // Exactly three floats are taken from the payload, whatever the size of BXVector3 may be.
        std::memcpy(&pos, data, sizeof(float) * 3);
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(mFX.GetMarkerObj(), nullptr, &up, &at, &pos);
        // Maps -1..1 to 0..1 and turns the vertical axis round, since the HUD value grows as y
        // falls. A marker at (0.5, 0.5) becomes (0.75, 0.25), and one at (0, 0) the middle, (0.5,
        // 0.5).
        MoveHUD_MsgData move{mFX.GetHUDWindowCRC(), (pos.x + 1.0f) / 2.0f, (1.0f - pos.y) / 2.0f};
        if (gpAPILogic != nullptr && mFX.GetHUDObj() != kNoGameObjHandle)
            gpAPILogic->SendMessage(mFX.GetHUDObj(), nullptr, kMsgMoveHUD, &move);
        return kHandled;
    }
    case kMsgSetFXValue:
        mFX.SetFXValue(std::clamp(FloatOf(data), 0.0f, 1.0f));
        return kHandled;
    case kMsgOverlay: {
        const bool on = std::clamp(FloatOf(data), 0.0f, 1.0f) > kfOverlayThreshold;
        if (mFX.GetOverlayObj() != kNoGameObjHandle)
            GLAPIGameObj::Activate(mFX.GetOverlayObj(), nullptr, on ? 1 : 0);
        return kHandled;
    }
    default:
        handled = false;
        return 0;
    }
}

uint32_t Vantor::HandleAction(const ActionContext* context)
{
    // A missing context or action is left to BaseLogic, before the record is read.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    const uint32_t id = action->muiTypeId;
    // Read once for all actions below. A record too short for the parameter gives 0, which the
    // controls and pause actions take as off.
    const uint32_t param = VantorModule::ReadParamWord(action, kActionParamOffset, 0);
    for (uint32_t state = 0; state < kPowerStateCount; ++state) {
        if (kActionPowerStates[state] != id)
            continue;
        SetPowerState(static_cast<VNPowerStates_e>(state));
        return kHandled;
    }
    switch (id) {
    case kActionEnableControls:
        // Only the low byte of the word is the switch; the other three are ignored, so 0x100
        // counts as off.
        EnableControls((param & 0xFF) != 0, 0);
        return kHandled;
    case kActionSmoothPause:
        SmoothPause((param & 0xFF) != 0, 0);
        return kHandled;
    case kActionForceDetach:
        mCrawl.ForceDetach();
        return kHandled;
    case kActionBackpackRestore: {
        const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(k3dObjectType, param);
        // The parameter is the name of the object to restore. If no such object is found nothing
        // is posted, and the action still counts as handled.
        if (gpAPILogic != nullptr && object != kNoGameObjHandle)
            gpAPILogic->PostMessage(object, nullptr, kMsgBackpackRestore, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return kHandled;
    }
    case kActionTeleportToObj: {
        const uint32_t state = VantorModule::ReadParamWord(action, kActionParamOffset + 4, Enums::HEROSPAWN_NONE);
        TeleportToObj(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, param),
                      static_cast<Enums::HeroSpawnState_e>(state));
        return kHandled;
    }
    case kActionDropBackpack:
        DropBackpack();
        return kHandled;
    case kActionPlayerContext:
        // The notification goes out only on a real change, so repeating the action is harmless.
        // The new value is stored first, so that whoever is notified can already read it.
        if (PlayerData::smPlayerInfo.muiPlayerContext != param) {
            PlayerData::smPlayerInfo.muiPlayerContext = param;
            PlayerData::NotifyPlayerContextHasChanged(0, false);
        }
        return kHandled;
    case kActionScriptFlagOn:
    case kActionScriptFlagOff:
        mbScriptFlag = id == kActionScriptFlagOn ? 1 : 0;
        return kHandled;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void Vantor::DropBackpack()
{
    PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    // A second drop ends here, so the backpack is told only once.
    if (player.mbBackPackOn == 0)
        return;
    if (gpAPILogic != nullptr && player.mhBackPack != kNoGameObjHandle)
        gpAPILogic->SendMessage(player.mhBackPack, nullptr, kMsgBackpackDropped, nullptr);
    // The handle in the player data is still used here, so this has to stand before
    // SetHumanBackPackOn, which records that no backpack is carried.
    GLAPIGameObj::LeaveParent(player.mhBackPack, nullptr);
    PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0);
    // Dropping the backpack also lifts a limit on module changes that kMsgSetAllowedGroup may have
    // set.
    AllowAllModuleTransitions();
}

// Sent at once: the payload is the module's address.
void Vantor::SetInternalModule(VantorModule* module)
{
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgSetMainModule, &module);
}
