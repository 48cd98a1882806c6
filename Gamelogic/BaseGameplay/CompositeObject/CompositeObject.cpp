/*
 * Builds an object's modules in the constructor, readies them in Init and PostInit, and finishes
 * the set-up when the initialize message that PostInit posts arrives. Restoring happens before
 * that message, so a saved inactive state decides whether Initialize goes on to Activate. From
 * then on messages and actions drive activation, deactivation and saving. Activate and Deactivate
 * fill and empty the layers, while the modules themselves live until the destructor. The modules
 * are reached through messages to the object's own handle, with shared values such as the physics
 * mask and the save cursor passed by address.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"

#include <cstring>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSUpdateFrequencyParams.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

using ParamDescBlocks::CompositeObjectPhysicParamsArgs;

namespace {

constexpr uint32_t kNoStates = 0;
constexpr unsigned int kActivateOn = 1;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kActiveBit = 0x1;
// Serves as the "no name" mark: Restore has no key to ask with, and PostInit leaves such an object
// out of the checkpoint group.
constexpr uint32_t kNoName = 0xFFFFFFFF;

// The conflict registration waits two frames after activation.
constexpr uint32_t kConflictDelayFrames = 2;
constexpr float kNoDelay = 0.0f;
constexpr uint32_t kNoCancelMask = 0;
// Footprint radius factors of the registration and of the unregistration.
constexpr float kWeightRegister = 1.0f;
constexpr float kWeightUnregister = 2.0f;

// Avoidance agents register with no radius of their own, as dynamic ones.
constexpr float kAgentRadius = -1.0f;
constexpr bool kAgentDynamic = true;
// The path module's first class factor, and what a composite sets it to.
constexpr uint32_t kPathScaleFactor = 0;
constexpr float kPathScale = 0.5f;

// Update throttling by distance, in bounding-sphere radii, and its delays.
struct CurvePoint {
    float mfRadii;
    float mfDelay;
};
constexpr CurvePoint kVisibleCurve[3] = {{60.0f, 0.0f}, {80.0f, 0.05f}, {100.0f, 0.1f}};
// Hidden objects are slowed much sooner: their first point, at 15 radii, already carries a delay,
// while the visible curve still has none at 60.
constexpr CurvePoint kHiddenCurve[3] = {{15.0f, 0.03f}, {25.0f, 0.1f}, {50.0f, 0.25f}};
constexpr float kPhysicsFirstRadii = 100.0f;
constexpr float kPhysicsSecondRadii = 50.0f;

using ActionList = GLArgBlockArray<GLActionArgs>;

// Turns a table in radii into distances for one object, so large objects keep their full rate from
// further away. With a radius of 2 the visible points fall at 120, 160 and 200.
UpdateFrequencyCurve FrequencyCurve(const CurvePoint (&points)[3], float radius)
{
    UpdateFrequencyCurve curve;
    curve.nearDistance = points[0].mfRadii * radius;
    curve.nearDelay = points[0].mfDelay;
    curve.middleDistance = points[1].mfRadii * radius;
    curve.middleDelay = points[1].mfDelay;
    curve.farDistance = points[2].mfRadii * radius;
    curve.farDelay = points[2].mfDelay;
    curve.cutOffDistance = 0.0f;
    return curve;
}

// The first physics parameter block among count blocks; null when none.
template <class GetBlock>
const CompositeObjectPhysicParamsArgs* FindPhysicsBlock(uint32_t count, GetBlock get)
{
    for (uint32_t i = 0; i < count; ++i) {
        const GLParamBlock* block = get(i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        // The type id alone does not prove that the record is long enough, so the size is checked
        // before the cast. A block that is too short is passed over and the search goes on.
        if (data != nullptr && data->muiTypeId == CompositeObjectPhysicParamsArgs::kTypeId &&
            data->muiSize >= sizeof(CompositeObjectPhysicParamsArgs))
            return static_cast<const CompositeObjectPhysicParamsArgs*>(data);
    }
    return nullptr;
}

// Reads byte by byte, lowest byte first, so the cursor needs no alignment. The bytes 01 02 00 00
// give 0x201. The top byte is widened to unsigned before its shift, which keeps it out of the sign
// bit of an int.
uint32_t ReadU32(const uint8_t* at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Writes the same byte order that ReadU32 expects, again without needing alignment.
void WriteU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < sizeof(value); ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

BaseObject* GLInstanciateCompositeObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CompositeObject>(args, first, second);
}

// The base gets no states but one layer per possible module, so that a module's index can serve as
// its layer number.
CompositeObject::CompositeObject(const BaseArgs* args) : BaseLogic(kNoStates, args, kLayerCount)
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    CompositeObjectFactory::Construct(mhSelf, mModules);
    // The factory creates these two together, yet both stay null when no module asks for
    // pathfinding or the allocation fails.
    if (mModules.mpPathfinding != nullptr && mModules.mpAvoidance != nullptr) {
        mModules.mpPathfinding->SetAvoidance(mModules.mpAvoidance);
        mModules.mpPathfinding->mafClassFactors[kPathScaleFactor] = kPathScale;
    }
}

// The agent is unregistered first, while the avoidance object still exists. Modules go next, and
// pathfinding goes before the avoidance object it was given a pointer to.
CompositeObject::~CompositeObject()
{
    if (mModules.mpAvoidance != nullptr)
        VelocityObstacleAvoidance::UnregisterAgent(mhSelf);
    // Modules are placed inside one shared buffer, so each destructor is called by hand and the
    // memory is released once, at the end. Deleting a module on its own would corrupt the heap.
    for (uint32_t i = 0; i < mModules.muiCount; ++i)
        mModules.mapModules[i]->~CompositeObjectBaseModule();
    if (mModules.mpPathfinding != nullptr)
        mModules.mpPathfinding->~PathfindingModule();
    if (mModules.mpAvoidance != nullptr)
        mModules.mpAvoidance->~VelocityObstacleAvoidance();
    AllocUtil::MemFree(mModules.mpBuffer, CompositeObjectFactory::kBufferTag);
    mModules = CompositeObjectModuleData{};
}

// Gives 0 when the object has no argument block, so optional features read as switched off. The
// mode then also reads 0, which is not kModeWithoutRespawn, and the object still joins the respawn
// groups.
uint32_t CompositeObject::Arg(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObject::Init()
{
    BaseLogic::Init();
    // Modules hear the object's messages in the reverse order of their
    // registration: registered from the last, they hear them in layer order.
    for (uint32_t i = mModules.muiCount; i-- > 0;)
        mModules.mapModules[i]->RegisterOwner(this, nullptr, kSelf);
    SetInitialPos();
}

void CompositeObject::SetInitialPos()
{
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &mInitialUp, &mInitialFront, &mInitialPosition);
}

// Modules finish their own PostInit before Restore hands them saved bytes. The initialize message
// is posted rather than sent, so it runs after the activation state and the groups below are
// settled.
void CompositeObject::PostInit()
{
    for (uint32_t i = 0; i < mModules.muiCount; ++i)
        mModules.mapModules[i]->PostInit();
    Restore();
    if (Arg(kArgDistanceUpdate) != 0)
        SetUpdateFrequency();
    // The mask is collected first and added in one call. An object with mode 0, the group flag set
    // and a name ends up with 0x6000, 0x400000 and 0x100000, together 0x506000.
    uint32_t mask = Arg(kArgMode) != kModeWithoutRespawn ? kGroupRespawn : 0;
    if (Arg(kArgGroupFlag) != 0)
        mask |= kGroupFlagged;
    // Saved memory is keyed by the object's name, so an unnamed object has nothing to save under.
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) != kNoName)
        mask |= kGroupCheckpointReached;
    if (mask != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, mask);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitialize, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// A committed record is used only when it holds everything this object and
// its modules read: a shorter one belongs to another object or data version.
void CompositeObject::Restore()
{
    const uint32_t name = GLAPIGameObj::GetGameObjCRC(kSelf, nullptr);
    if (name == kNoName)
        return;
    PersistanceManager::GetCommittedMemory_MsgData request{name, 0, nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetCommittedMemory,
                            &request);
    uint8_t* cursor = nullptr;
    if (request.mpData != nullptr && request.muiSize >= mModules.muiSavedBytes) {
        cursor = static_cast<uint8_t*>(request.mpData);
        // A saved inactive word switches the object off. Other values change nothing here, so a
        // saved active word does not switch on an object that is placed inactive.
        if (ReadU32(cursor) == kSavedInactive)
            GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
        // The activation word comes first in the record, and the modules' bytes start right behind
        // it.
        cursor += sizeof(uint32_t);
    }
    // Sent with a null cursor too, so modules also learn that nothing was saved. The cursor goes
    // by address so that a module can move it past its own bytes for the next one. What is read
    // here must match, in order and size, what is written during Save.
    gpAPILogic->SendMessage(mhSelf, nullptr, kMsgRestoreCursor, &cursor);
}

void CompositeObject::Save()
{
    if (mModules.muiSavedBytes == 0)
        return;
    PersistanceManager::GetMemory_MsgData request{GLAPIGameObj::GetGameObjCRC(kSelf, nullptr), mModules.muiSavedBytes,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    uint8_t* cursor = static_cast<uint8_t*>(request.mpData);
    // Without memory from the manager the activation word is skipped, but the modules still get
    // the message below with a null cursor and have to check for it.
    if (cursor != nullptr) {
        const bool active = (GLAPIGameObj::GetActivationState(kSelf, nullptr) & kActiveBit) != 0;
        WriteU32(cursor, active ? kSavedActive : kSavedInactive);
        cursor += sizeof(uint32_t);
    }
    gpAPILogic->SendMessage(mhSelf, nullptr, kMsgSaveCursor, &cursor);
}

// Returns 1 for messages dealt with here and leaves the rest to the base class.
uint32_t CompositeObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case PSDamper_Update_MsgData::kMsgId:
        mPhysicHelper.HandleDamper(*static_cast<PSDamper_Update_MsgData*>(data));
        return 1;
    case kMsgRegisterConflict:
        // Activate posts this message for any non-zero conflict argument, but only
        // kConflictRegister leads to a registration.
        if (Arg(kArgConflict) == kConflictRegister)
            SendConflictRecord(true);
        return 1;
    case kMsgInitialize:
        Initialize();
        return 1;
    case kMsgActivate:
        Activate();
        return 1;
    case kMsgCheckpointReached:
        Save();
        return 1;
    case kMsgQueryFlag:
        *static_cast<uint8_t*>(data) = Arg(kArgQueryAnswer) != 0 ? 1 : 0;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Both actions end in the same methods that other code can call directly. A missing context or
// action goes to the base class unexamined.
uint32_t CompositeObject::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        switch (context->mpAction->muiTypeId) {
        case kActionDeactivateObject:
            Deactivate();
            return 1;
        case kActionActivateObject:
            Activate();
            return 1;
        default:
            break;
        }
    }
    return BaseLogic::HandleAction(context);
}

// The steps depend on each other: modules name the physics they want, the helper builds it, the
// modules are told it is ready, and only then do they enter their layers.
void CompositeObject::Initialize()
{
    // Recorded before Activate below changes the state, so WasActiveAtInitialize keeps telling how
    // the object started, after any restore.
    muiCompositeFlags = (GLAPIGameObj::GetActivationState(kSelf, nullptr) & kActiveBit) != 0
                            ? (muiCompositeFlags | kFlagActiveAtInitialize)
                            : (muiCompositeFlags & ~kFlagActiveAtInitialize);
    // Taken again because the object may have moved since Init. Reset returns to the placement of
    // this moment.
    SetInitialPos();
    if (const CompositeObjectPhysicParamsArgs* params = GetPhysicsParams()) {
        // Starts at zero and goes out by address, so modules can enter their wishes before
        // InitializeModules reads it.
        uint32_t mask = 0;
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgPhysicsMask, &mask);
        mPhysicHelper.InitializeModules(*params, mask);
        mPhysicHelper.LoadParams(params->meType);
        mPhysicHelper.ActivateCollisionsByParams(*params);
        if (mModules.mpAvoidance != nullptr) {
            mModules.mpAvoidance->RegisterAgent(mhSelf, kAgentRadius, kAgentDynamic);
            mModules.mpAvoidance->SetOwner(mhSelf);
        }
        if (mModules.mpPathfinding != nullptr)
            SetPathRadius(*params);
    }
    // Sent even when the object has no physics block, so a module must not take it as proof that
    // physics modules exist.
    gpAPILogic->SendMessage(mhSelf, nullptr, kMsgPhysicsReady, nullptr);
    PutModulesInLayers();
    // An object that starts active goes through the full activation, including the reset and its
    // activation action list.
    if (WasActiveAtInitialize())
        Activate();
}

// From the key primitive when the params name one (the primitive the body
// keys on), else from the bounding box.
void CompositeObject::SetPathRadius(const CompositeObjectPhysicParamsArgs& params)
{
    if (params.muiKeyPrimitive == CompositeObjectPhysicParamsArgs::kNoPrimitive) {
        mModules.mpPathfinding->CalculatePathRadiusFromBoundingBox();
        return;
    }
    mModules.mpPathfinding->CalculatePathRadiusFromColPrim(
        gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, params.muiKeyPrimitive));
}

// The index can't run past the last layer, because the layer count equals the module capacity.
void CompositeObject::PutModulesInLayers()
{
    for (uint32_t i = 0; i < mModules.muiCount; ++i)
        SetNextModule(mModules.mapModules[i], i);
}

// Nothing checks whether the object is already active: a second call resets it and fires the list
// again. The list comes last, so its actions meet an object that is already switched on and reset.
void CompositeObject::Activate()
{
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOn);
    if (Arg(kArgConflict) != 0)
        gpAPILogic->PostDelayedMessage(kSelf, nullptr, kMsgRegisterConflict, nullptr, 0, kConflictDelayFrames,
                                       MSG_TIME_DELAY_FRAMES_ONLY, kNoDelay, kNoCancelMask);
    Reset();
    FireList(kArgActivateList);
}

// Modules leave their layers before the object is switched off. They stay built, and Reset puts
// them back on the next activation. The placement is not touched here.
void CompositeObject::Deactivate()
{
    for (uint32_t i = 0; i < mModules.muiCount; ++i)
        SetNextModule(nullptr, i);
    if (Arg(kArgConflict) != 0)
        SendConflictRecord(false);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    FireList(kArgDeactivateList);
}

void CompositeObject::Reset()
{
    // An attached object keeps its place, since moving it to its own initial placement would pull
    // it away from its parent.
    if (GLAPIGameObj::GetParent(kSelf, nullptr) == kNoGameObjHandle)
        GLAPIGameObj::SetPos(kSelf, nullptr, &mInitialUp, &mInitialFront, &mInitialPosition);
    const BXVector3 zero;
    // Speed left over from before would otherwise carry the object away from the restored
    // placement.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, zero);
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, zero);
    // Needed after Deactivate, which emptied the layers.
    PutModulesInLayers();
    if (const CompositeObjectPhysicParamsArgs* params = GetPhysicsParams())
        mPhysicHelper.LoadParams(params->meType);
    mPhysicHelper.ResetContexts(mModules.mpAvoidance != nullptr);
}

// One bounding-sphere radius scales the limits for logic, animation and physics alike. A radius of
// 2 puts the hidden points at 30, 50 and 100 and the physics limits at 200 and 100.
void CompositeObject::SetUpdateFrequency()
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(kSelf, nullptr, &centre, &radius);
    UpdateFrequencyParams frequency;
    frequency.curves[0] = FrequencyCurve(kVisibleCurve, radius);
    frequency.curves[1] = FrequencyCurve(kHiddenCurve, radius);
    gpAPILogic->SetUpdateFrequency(kSelf, nullptr, frequency);
    // The animation interface may be absent, in which case logic and physics are still throttled.
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->UpdateFrequencySetParams(kSelf, nullptr, frequency);
    const PSUpdateFrequencyParams physics{kPhysicsFirstRadii * radius, kPhysicsSecondRadii * radius};
    gpAPIPhysic->SetPSUpdateFrequency(kSelf, nullptr, physics);
}

// The object's own block wins, so a single object can differ from others that share its geometry.
// An own block that is too short counts as absent and the geometry is searched.
const CompositeObjectPhysicParamsArgs* CompositeObject::GetPhysicsParams() const
{
    const CompositeObjectPhysicParamsArgs* own =
        FindPhysicsBlock(GLAPIGameObj::GetParamBlockCount(kSelf, nullptr), [](uint32_t i) {
            return static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        });
    if (own != nullptr)
        return own;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    return FindPhysicsBlock(gpAPIResource->GetParamBlockCount(geometry), [geometry](uint32_t i) -> const GLParamBlock* {
        return gpAPIResource->GetParamBlock(geometry, i);
    });
}

// The record is rebuilt for each call and not kept. Both directions name the object by its handle
// and differ in the radius factor, 1 when registering and 2 when unregistering.
void CompositeObject::SendConflictRecord(bool registering) const
{
    PathfindingConflictRegisteredObject record;
    record.mhObject = mhSelf;
    record.mfRadiusFactor = registering ? kWeightRegister : kWeightUnregister;
    if (registering)
        PathfindingConflictManager::RegisterObject(record);
    else
        PathfindingConflictManager::UnregisterObject(record);
}

void CompositeObject::FireList(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    // Older or shorter argument blocks may end before a list. A block that ends at byte 32 has no
    // deactivation list, so Deactivate fires nothing.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    // The list is used in place inside the argument block, which therefore has to stay alive
    // during the call.
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}
