/*
 * Drives the Saurian boss fight on separate state layers for the camera, the fight's phases and
 * the head tracking. Init reads the parameter blocks, registers the move modules and starts in
 * phase 1, or in phase 3 when the game resumes at that checkpoint. Events 18 and 20 are turned
 * into modules and thrown into the behaviour tree, while messages and animation events move the
 * phases on, answer web shots and hurt the hero. The checkpoint index is read again in several
 * places, so it decides the starting phase, the phase move and the camera's point of interest
 * alike.
 */
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"

#include <algorithm>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSaurian(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Saurian>(args, first, second);
}

const uint8_t Saurian::smkMashInputToLogicInputTable[kMashInputCount] = {79, 80, 53, 81};

uint8_t Saurian::MashInput(uint32_t index)
{
    // An index past the table falls back to the first entry, 79, so a bad index cannot read beyond
    // the array.
    return smkMashInputToLogicInputTable[index < kMashInputCount ? index : 0];
}

// The flag is passed by address and has to be sent at once, since it lives just for this call. The
// destructor sends 0 to let go of the roll.
static void SaurianForceRoll(uint8_t on)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorCombat::kMsgForceRoll, &on);
}

// The base constructor receives mSaurianNavigation before that member is constructed, so it may
// bind the reference but must not use the object yet. The navigation in turn takes the base's path
// finding and avoidance, which exist by then.
Saurian::Saurian(const BaseArgs* args)
    : BaseMiniBoss(args, mSaurianNavigation, STATE_COUNT, kLayerCount), mSaurianNavigation(mPathfinding, mAvoidance),
      mAttack(&mCombat)
{
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    std::fill(std::begin(mahAnimChannels), std::end(mahAnimChannels), kNoResourceHandle);
    SetStateFn(STATE_CAMERA, static_cast<StepFn>(&Saurian::UpdateCamera),
               static_cast<TransitionFn>(&Saurian::EnterCamera), static_cast<TransitionFn>(&Saurian::ExitCamera),
               nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE1, static_cast<StepFn>(&Saurian::UpdatePhase1),
               static_cast<TransitionFn>(&Saurian::EnterPhase1), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE2, static_cast<StepFn>(&Saurian::UpdatePhase2),
               static_cast<TransitionFn>(&Saurian::EnterPhase2), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE2TO3, static_cast<StepFn>(&Saurian::UpdatePhase2To3),
               static_cast<TransitionFn>(&Saurian::EnterPhase2To3), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_PHASE3, static_cast<StepFn>(&Saurian::UpdatePhase3),
               static_cast<TransitionFn>(&Saurian::EnterPhase3), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_HEADTRACKING, static_cast<StepFn>(&Saurian::UpdateHeadTracking),
               static_cast<TransitionFn>(&Saurian::EnterHeadTracking), nullptr, nullptr, nullptr, nullptr, kNoState);
    // These two layers start with the object. The fight layer is left to Init, because its first
    // state depends on the checkpoint.
    SetNextState(STATE_CAMERA, kLayerCamera);
    SetNextState(STATE_HEADTRACKING, kLayerHeadTracking);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
    // Bone indices are looked up once here and kept, so later position queries need no search by
    // name.
    muiRootBone = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, kRootBone);
    muiHeadBone = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, kHeadBone);
}

Saurian::~Saurian()
{
    // Undoes the listener that Init set and ends a forced roll, so neither outlives the boss.
    WebRushScripted::SetListener(kNoGameObjHandle, 0);
    SaurianForceRoll(0);
}

// --- Data -------------------------------------------------------------------------------------

void Saurian::InitHandles()
{
    // Cleared first, so a kind without a matching block stays null, which FindInBlock and
    // SetPlatformsActive test for.
    for (const BaseArgs*& block : mapBlocks)
        block = nullptr;
    const unsigned int count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* held = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* block = held != nullptr ? held->GetData() : nullptr;
        if (block == nullptr)
            continue;
        for (uint32_t kind = 0; kind < BLOCK_COUNT; ++kind) {
            // The type must match and the block must be at least as large as its kind needs; a
            // larger one is accepted. The search does not stop at a match, so of several fitting
            // blocks the last one counts.
            if (block->muiSize >= kBlockKinds[kind].muiSize && block->muiTypeId == kBlockKinds[kind].muiType)
                mapBlocks[kind] = block;
        }
    }
    InitAnimTable();
    InitPoi(kPoiResource, mPoi);
    InitPoi(kPoiCheckpointResource, mPoiCheckpoint);
}

// The table is resolved for the entries the list holds, at most the table's
// size; entries past the list stay without animation.
void Saurian::InitAnimTable()
{
    // Cleared before the early returns, so a missing table leaves no handle from an earlier call.
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    std::fill(std::begin(mahAnimChannels), std::end(mahAnimChannels), kNoResourceHandle);
    muiAnimCount = 0;
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kAnimTableResource);
    const GLParamBlock* block =
        resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, kAnimTableBlock) : nullptr;
    const BaseArgs* list = block != nullptr ? block->GetData() : nullptr;
    // The list's header must lie inside the block before the cast below may read it.
    if (list == nullptr || !list->Covers(kAnimTableList, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(list) + kAnimTableList);
    muiAnimCount = std::min<uint32_t>(entries->GetCount(*list), kAnimTableCount);
    for (uint32_t i = 0; i < muiAnimCount; ++i) {
        const BaseArgs* entry = entries->Get(i);
        // A skipped entry keeps its slot, so the animations after it stay at their own indices.
        if (entry == nullptr)
            continue;
        mahAnims[i] = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                         entry->ReadField<uint32_t>(kAnimEntryAnim, kNoResourceHandle));
        mahAnimChannels[i] = entry->ReadField<uint32_t>(kAnimEntryChannel, kNoResourceHandle);
    }
}

void Saurian::InitPoi(uint32_t resource, CameraManagerPOIDetails& out)
{
    // The defaults are written first: if the resource or its data is missing, the caller gets a
    // point of interest with no object, bone or height curve.
    out = CameraManagerPOIDetails{};
    out.mhObject = kNoGameObjHandle;
    out.muiBone = CameraManagerPOIDetails::kNoBone;
    out.mhHeightCurve = kNoResourceHandle;
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle handle = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, resource);
    const GLParamBlock* block = handle != kNoResourceHandle ? gpAPIResource->GetParamBlock(handle, 0) : nullptr;
    if (block != nullptr && block->GetData() != nullptr)
        out = CameraManagerPOI::ReadDetails(*block->GetData(), kNoGameObjHandle,
                                            CameraManagerPOI::BONE_ON_NAMED_OBJECT_ONLY);
}

GameObjHandle Saurian::FindInBlock(Block_e block, uint32_t offset, GameObjectTypes_e type) const
{
    // A kind that InitHandles did not find gives no object, so callers need not test for the block
    // themselves.
    const BaseArgs* args = mapBlocks[block];
    if (args == nullptr)
        return kNoGameObjHandle;
    return GLAPIGameObj::FindGameObjFromCRC(type, args->ReadField<uint32_t>(offset, kNoGameObjHandle));
}

void Saurian::SetPlatformsActive(bool active)
{
    const BaseArgs* block = mapBlocks[BLOCK_PHASE3];
    if (block == nullptr || !block->Covers(kP3Platforms, sizeof(GLArgBlockArray<uint32_t>)))
        return;
    // The entries are steps of kPlatformEntrySize within the block, and each one names a 3D object
    // by its CRC.
    const auto* names =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) + kP3Platforms);
    const unsigned int count = names->GetCount(*block, kPlatformEntrySize);
    for (unsigned int i = 0; i < count; ++i) {
        const uint32_t name = names->Get(i)->ReadField<uint32_t>(kPlatformEntryName, kNoGameObjHandle);
        // Switching off also unregisters the platform, whereas switching on uses the plain
        // activation.
        GLAPIGameObj::Activate(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name), nullptr,
                               active ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
    }
}

// --- Life -------------------------------------------------------------------------------------

void Saurian::Init()
{
    // Set for the whole of Init and cleared on its last line, so code called in between can tell
    // that the boss is still being set up.
    mbInitialising = 1;
    BaseMiniBoss::Init();
    // Has to come before the FindInBlock calls below, which read the blocks it collects.
    InitHandles();
    mSaurianNavigation.RegisterOwner(this, nullptr, kSelf);
    mLeapGrab.RegisterOwner(this, nullptr, kSelf);
    // Runs before InitPhase3Modules, which passes on the immobilised move registered here.
    InitPhase1Moves();
    InitPhase3Modules();
    if (const BaseArgs* list = mParams.Get(EnemyParamsHelper::SLOT_ANIMATIONS))
        mSaurianNavigation.Init(*list, kWholeAnimList);
    mhFocusObject = FindInBlock(BLOCK_PHASE1, kP1FocusObject, GAMEOBJ_BASE);
    mhSecondObject = FindInBlock(BLOCK_PHASE1, kP1SecondObject, GAMEOBJ_BASE);
    mhPhase3Checkpoint = FindInBlock(BLOCK_PHASE3, kP3Checkpoint, GAMEOBJ_BASE);
    // On a resume at this checkpoint the boss is first moved into place, then phase 3 is requested
    // without going through the earlier ones.
    if (GameManager::smuiCheckpointIndex == kPhase3Checkpoint) {
        PlaceAtCheckpoint();
        SetNextState(STATE_PHASE3, kLayerFight);
    } else {
        SetNextState(STATE_PHASE1, kLayerFight);
    }
    SetForceDontSync(true);
    WebRushScripted::SetListener(mhSelf, 0);
    mbInitialising = 0;
}

// Resuming at the phase-3 checkpoint: 4 in front of it, facing it.
void Saurian::PlaceAtCheckpoint()
{
    BUVector3 front, pos;
    GLAPIGameObj::GetPos(mhPhase3Checkpoint, nullptr, nullptr, nullptr, &front, &pos);
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 facing = BXVector3(front) * -1.0f;
    // With the checkpoint at the origin and its front at (0, 0, 1), the boss stands at (0, 0, 4)
    // and faces (0, 0, -1), back towards it.
    const BUVector3 place = BXVector3(pos) + BXVector3(front) * kfResumeDistance;
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &facing, &place);
}

void Saurian::InitBehavior()
{
    // The attack is added to the root before the root is given to the tree. The leap grab and the
    // phase moves are not children here; CatchEvent throws them in when their events come.
    mRoot.AddChild(mAttack);
    mMainTree.SetBehaviorTree(mRoot);
}

void Saurian::InitPhase1Moves()
{
    mWeak.RegisterOwner(this, nullptr, kSelf);
    mImmobilized.RegisterOwner(this, nullptr, kSelf);
    // Hands out a pointer into the module and not a copy, so the boss and the navigation see the
    // flags change as the move arms itself.
    WatchImmobilizedFlags(mImmobilized.GetFlagsByte());
}

// Event 20 at the phase-3 checkpoint starts the phase-3 evade move;
// otherwise the immobilised move when it has armed itself, else the weak move.
BaseModule* Saurian::PhaseMoveModule()
{
    // Tested first, so at this checkpoint an armed immobilised move does not win over the evade
    // move.
    if (GameManager::smuiCheckpointIndex == kPhase3Checkpoint)
        return &mEvadePhase3;
    if (IsImmobilizedArmed())
        return &mImmobilized;
    return &mWeak;
}

// Event 18 is the leap grab, event 20 the phase move.
void Saurian::CatchEvent(BaseEnemyEvent_e event)
{
    BaseModule* module = nullptr;
    if (event == kEventLeapGrab)
        module = &mLeapGrab;
    else if (event == kEventPhaseMove)
        module = PhaseMoveModule();
    else {
        // Other events keep the base's handling and return here, so the bookkeeping below applies
        // to these two alone.
        BaseEnemy::CatchEvent(event);
        return;
    }
    if (module == nullptr)
        return;
    // The event and its flag are set before the throw, so they already hold when the tree receives
    // the module.
    muiCurrentEvent = event;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHandlingEvent;
    mMainTree.ThrowEvent(*module);
}

// The phase-3 evade move hands the hero over to the immobilised move.
void Saurian::InitPhase3Modules()
{
    mEvadePhase3.RegisterOwner(this, nullptr, kSelf);
    // This is the same instance that phase 1 uses, so its state and its armed flag are shared
    // between the phases.
    mEvadePhase3.SetImmobilizedModule(&mImmobilized);
    mStagedFall.Init(mhSelf, this);
}

void Saurian::WatchImmobilizedFlags(const uint8_t* flags)
{
    mpImmobilizedFlags = flags;
    mSaurianNavigation.WatchImmobilizedFlags(flags);
}

bool Saurian::IsImmobilizedArmed() const
{
    // Without a flags pointer the move counts as not armed, and PhaseMoveModule falls through to
    // the weak move.
    return mpImmobilizedFlags != nullptr && (*mpImmobilizedFlags & SaurianNavigationModule::kImmobilizedArmed) != 0;
}

uint32_t Saurian::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action != nullptr && action->muiTypeId == kActionActivate) {
        // Calls BaseEnemy's activation directly and reports the action as handled, so BaseMiniBoss
        // never sees it.
        BaseEnemy::Activate();
        return 1;
    }
    return BaseMiniBoss::HandleAction(context);
}

bool Saurian::HandleHit(HitData* hit)
{
    const bool taken = BaseMiniBoss::HandleHit(hit);
    // Applied after the base has dealt with the hit, whether or not it was taken. A health of
    // exactly 1 is replaced; 0 and anything above 1 stay as the base left them.
    if (mHealth.muiCurrent == 1)
        mHealth.muiCurrent = kMinHealthAfterHit;
    return taken;
}

uint32_t Saurian::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTransitionEnd:
        // The order matters: CatchEvent picks the phase move by the checkpoint index it finds, so
        // a change brought about by this message counts only if it is sent first.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhPhase3Checkpoint, nullptr, CheckpointUtil::kMsgReach, nullptr);
        CatchEvent(kEventPhaseMove);
        SetNextState(STATE_PHASE3, kLayerFight);
        // The base still gets the message, unlike the head tracking case, which ends here.
        return BaseMiniBoss::HandleMessage(id, data);
    case kMsgPostAnimHeadTracking:
        PostAnimHeadTracking();
        return 1;
    case WebshotTargetModule::kMsgGetAimPoint:
        // When the boss has no aim point to offer, the question goes on to the base.
        if (AnswerWebShotAim(data))
            return 1;
        return BaseMiniBoss::HandleMessage(id, data);
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

bool Saurian::AnswerWebShotAim(void* data)
{
    // Answers only while the weak move is the current module on layer 0; at other times the
    // caller's data is left alone.
    if (data == nullptr || GetCurrentModule(0) != &mWeak)
        return false;
    BUVector3 root(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(mhSelf, nullptr, muiRootBone, nullptr, nullptr, nullptr, &root);
    // The cast is unchecked, so the sender's payload has to be a PositionHelper.
    static_cast<PositionHelper*>(data)->Init(BXVector3(root));
    // Asking for the aim point has a side effect: the weak move is told of the web shot.
    mWeak.SetWebShot();
    return true;
}

bool Saurian::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event != nullptr && event->muiId == kAnimEventHitHero) {
        HitHero(*event);
        return true;
    }
    return BaseMiniBoss::HandleAnimEvent(event);
}

int32_t Saurian::CapHeroDamage(int32_t damage, uint32_t heroHealth)
{
    if (heroHealth == 0)
        return 0;
    // Leaves the hero at least 1 health. With 30 health a damage of 50 becomes 29 and one of 10
    // stays 10; with 1 health the cap is 0. Zero health is handled above, as the subtraction would
    // give -1.
    const int32_t most = static_cast<int32_t>(heroHealth) - 1;
    return damage < most ? damage : most;
}

void Saurian::HitHero(const AnimEvent_MsgData& event)
{
    HitDamageData damage;
    const BaseArgs* record = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    // Without a record in the event, the hit keeps the values that HitDamageData starts with.
    if (record != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*record));
    HitData hit;
    // Copied before the fields below are set, so the type, flags and attacker given here win over
    // the record's, and the cap works on the record's damage.
    damage.CopyTo(hit);
    hit.type = kHitType;
    hit.flags = HitData::kFlagIgnoreHeroState;
    hit.attacker = mhSelf;
    hit.source = mhSelf;
    hit.damage = CapHeroDamage(hit.damage, HealthManager::smuiCurrentHealth);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // A hero whose group mask lacks the can-be-hit bit gets no message at all.
    if ((GLAPIGameObj::GetGroupMask(hero, nullptr) & HitData::kGroupCanBeHit) != 0 && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(hero, nullptr, HitData::kMsgHit, &hit, sizeof(hit), ENGINE_STATE_CURRENT_PHASE);
}

// --- Fight calls ------------------------------------------------------------------------------

void Saurian::GotoPhase2()
{
    // The behaviour tree is switched off along with the change of phase. The state is requested on
    // the fight layer alone, so the camera and head tracking layers carry on.
    mMainTree.Activate(false);
    SetNextState(STATE_PHASE2, kLayerFight);
    mucFocus = FOCUS_NONE;
}

void Saurian::SetFocusTarget(SaurianCameraFocus_e focus)
{
    if (focus == FOCUS_POINT_OF_INTEREST) {
        // A point of interest is a registration with the camera manager and not a value kept in
        // mucFocus, which is why the focus goes back to none after it.
        const CameraManagerPOIDetails& poi =
            GameManager::smuiCheckpointIndex == kPhase3Checkpoint ? mPoiCheckpoint : mPoi;
        CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgRegister, &poi, sizeof(poi));
        mucFocus = FOCUS_NONE;
        return;
    }
    const GameObjHandle self = mhSelf;
    // Any other focus first withdraws the point of interest under the boss's own handle, whether
    // or not one was registered, so the two do not compete for the view.
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgUnregister, &self, sizeof(self));
    mucFocus = focus;
}

void Saurian::LinkAntidote()
{
    const GameObjHandle antidote = FindInBlock(BLOCK_PHASE1, kP1Antidote, GAMEOBJ_3DOBJ);
    // A level without an antidote object ends here, before anything is attached to the hero.
    if (antidote == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(antidote, nullptr, GLAPIGameObj::kActivateOn);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // The bone is looked up on the hero by the same name CRC the boss uses for his own root,
    // because an index from one skeleton need not fit another.
    GLAPI3dObj::AddChild(hero, nullptr, antidote, nullptr, GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kRootBone));
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    // Set after the attachment, so the zero position and upright axes are given to the antidote as
    // the hero's child.
    GLAPIGameObj::SetPos(antidote, nullptr, &up, &at, &origin);
    AnimTreeHelper anims(AnimTreeHelper::kOwnTree, antidote);
    AnimCuePlayParams play;
    play.muiCue = gpAPIResource != nullptr
                      ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kAntidoteAnim)
                      : kNoResourceHandle;
    anims.Play(kObjectLayer, play);
}
