/*
 * Turns web hits counted from messages into visible pieces on a copied web object and keeps that
 * object's bones on the boss's bones. A hit or fully-webbed message sets muiWebHits, and
 * ApplyWebbedStage derives from it how many pieces to show, remembering the last result in
 * muiPiecesShown. While the active state runs, its update posts a message to the boss itself, and
 * the handler of that message copies the bones. The tear-off event resets both counters but keeps
 * the object, whereas Deactivate kills it. SetBossData must come before Activate or the first hit,
 * because without a parameter record no web object is made.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/WebbedEffectBoss.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

WebbedEffectBoss::WebbedEffectBoss() : BaseEnemyModule(kStateCount)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&WebbedEffectBoss::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

WebbedEffectBoss::~WebbedEffectBoss() = default;

// Returns 0 without a parameter record, which ApplyWebbedStage treats as fully webbed at once.
uint32_t WebbedEffectBoss::HitsToFullWeb() const
{
    return mBoss.mpParams != nullptr ? mBoss.mpParams->ReadField<uint32_t>(kParamsHitsToFullWeb, 0) : 0;
}

// --- The web object --------------------------------------------------------------------------

void WebbedEffectBoss::InitWebObject()
{
    // One web object at a time: a second would stay on the boss for good.
    if (mBoss.mpParams == nullptr || mhWebObject != kNoGameObjHandle)
        return;
    const GameObjHandle source =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, mBoss.mpParams->ReadField<uint32_t>(kParamsTemplate, kNoName));
    if (source == kNoGameObjHandle)
        return;
    mhWebObject = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (mhWebObject == kNoGameObjHandle)
        return;
    GOUtil::AddChildKeepPosOri(kSelf, nullptr, mhWebObject, nullptr, GLAPI3dObj::kNoBone, nullptr, nullptr);
    // The lists are read again for each new copy until the first hit sets mbInitialised. Later
    // copies reuse the stored indices and handles.
    if (!mbInitialised)
        ReadPiecesAndLinks();
}

// Needs a parameter record and a live web object, both ensured by InitWebObject. Material and web
// bone indices are looked up on the web object, boss bones on the boss.
void WebbedEffectBoss::ReadPiecesAndLinks()
{
    const BaseArgs& params = *mBoss.mpParams;
    maWebPieces.Clear();
    const auto& pieces = GLArgBlockArray<BaseArgs>::At(params, kParamsWebPieces);
    const uint32_t pieceCount = pieces.GetCount(params);
    // Pieces and links beyond the fixed lists are left out.
    for (uint32_t i = 0; i < pieceCount && !maWebPieces.IsFull(); ++i) {
        const BaseArgs* entry = pieces.Get(i);
        // An entry is stored even when its material is not found, so it still counts in the
        // proportion that ApplyWebbedStage works out.
        WebPiece piece{kNoIndex, 0};
        if (gpAPI3dObj != nullptr) {
            piece.muiMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(
                mhWebObject, nullptr, entry->ReadField<uint32_t>(kPieceMaterial, kNoName));
            piece.muiAnim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(mhWebObject, nullptr, piece.muiMaterial,
                                                                      entry->ReadField<uint32_t>(kPieceAnim, kNoName));
            // Pieces start hidden, and ApplyWebbedStage enables them one by one.
            if (piece.muiMaterial != kNoIndex)
                gpAPI3dObj->MaterialSetEnable(mhWebObject, nullptr, piece.muiMaterial, false);
        }
        maWebPieces.PushBack(piece);
    }
    maBoneLinks.Clear();
    const auto& links = GLArgBlockArray<BaseArgs>::At(params, kParamsBoneLinks);
    const uint32_t linkCount = links.GetCount(params);
    for (uint32_t i = 0; i < linkCount && !maBoneLinks.IsFull(); ++i) {
        const BaseArgs* entry = links.Get(i);
        maBoneLinks.PushBack(
            {GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, entry->ReadField<uint32_t>(kLinkBossBone, kNoName)),
             GLAPI3dObj::FindBoneIndexFromCRC(mhWebObject, nullptr, entry->ReadField<uint32_t>(kLinkWebBone, kNoName)),
             entry->ReadField<uint32_t>(kLinkFollowsOnlyWithAll, 0) != 0});
    }
}

void WebbedEffectBoss::KillWebObject()
{
    if (mhWebObject == kNoGameObjHandle)
        return;
    GLAPIGameObj::Kill(mhWebObject, nullptr);
    // InitWebObject refuses to copy while this handle is set, so clearing it is what allows a new
    // web object later.
    mhWebObject = kNoGameObjHandle;
}

void WebbedEffectBoss::HideAllPieces()
{
    if (mhWebObject == kNoGameObjHandle || gpAPI3dObj == nullptr)
        return;
    for (const WebPiece& piece : maWebPieces)
        if (piece.muiMaterial != kNoIndex)
            gpAPI3dObj->MaterialSetEnable(mhWebObject, nullptr, piece.muiMaterial, false);
}

// --- Stages ----------------------------------------------------------------------------------

void WebbedEffectBoss::ApplyWebbedStage()
{
    const uint32_t count = maWebPieces.GetCount();
    const uint32_t full = HitsToFullWeb();
    // A boss that needs no hits is fully webbed at the first.
    const uint32_t target = full == 0 ? count : std::min(count * muiWebHits / full, count);
    // Starting at muiPiecesShown means only newly reached pieces are enabled and animated; those
    // already showing do not restart.
    for (uint32_t i = muiPiecesShown; i < target; ++i) {
        BU_ASSERT(i < maWebPieces.GetCount(), "a revealed piece is one of the listed pieces");
        // A new piece ends the tear-off mode, so links flagged to follow only with all stop
        // following again.
        mbBonesFollowAll = false;
        if (mhWebObject != kNoGameObjHandle)
            GLAPIGameObj::Activate(mhWebObject, nullptr, GLAPIGameObj::kActivateOn);
        SetNextState(kStateActive, 0);
        const WebPiece& piece = maWebPieces[i];
        // A piece that cannot be shown is skipped but still counted in muiPiecesShown.
        if (mhWebObject == kNoGameObjHandle || gpAPI3dObj == nullptr || piece.muiMaterial == kNoIndex)
            continue;
        gpAPI3dObj->MaterialSetEnable(mhWebObject, nullptr, piece.muiMaterial, true);
        gpAPI3dObj->MaterialAnimPlay(mhWebObject, nullptr, piece.muiMaterial, piece.muiAnim, 0, mhWebObject, nullptr);
    }
    muiPiecesShown = target;
    // Fired on each call, even when rounding reveals no new piece.
    if (mBoss.mpActions != nullptr)
        ManagerMessaging::FireActionList(mBoss.mpActions, mBoss.muiActionsOffset);
    if (muiWebHits >= full && mBoss.mpFullyWebbed != nullptr)
        *mBoss.mpFullyWebbed = true;
}

void WebbedEffectBoss::PostUpdateWebbedEffectBones()
{
    if (mhWebObject == kNoGameObjHandle)
        return;
    // Links flagged mbFollowsOnlyWithAll are copied only between a tear-off and the next revealed
    // piece; the others are copied on each pass.
    for (const BoneLink& link : maBoneLinks) {
        if (link.mbFollowsOnlyWithAll && !mbBonesFollowAll)
            continue;
        BUVector3 right, up, at, position;
        GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, link.muiBossBone, &right, &up, &at, &position);
        GLAPI3dObj::BoneSetWorldPos(mhWebObject, nullptr, link.muiWebBone, &up, &at, &position);
    }
}

void WebbedEffectBoss::UpdateActive(float)
{
    // The bones follow after physics has moved the boss.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostUpdateWebbedEffectBones, nullptr, 0,
                                ENGINE_STATE_FLUSH_PHASE_2);
}

// --- Messages --------------------------------------------------------------------------------

uint32_t WebbedEffectBoss::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgWebShotHit:
        // Runs once, at the first hit with a parameter record. The counters are cleared before the
        // increment below, so this hit counts as 1.
        if (mBoss.mpParams != nullptr && !mbInitialised) {
            InitWebObject();
            muiWebHits = 0;
            muiPiecesShown = 0;
            mbInitialised = true;
        }
        ++muiWebHits;
        ApplyWebbedStage();
        return 1;
    case kMsgFullyWebbed:
        // Raising the hits to the full number makes the proportion come out at the whole list, so
        // the remaining pieces appear in one call.
        muiWebHits = HitsToFullWeb();
        ApplyWebbedStage();
        return 1;
    case kMsgCreateWebObject:
        InitWebObject();
        return 1;
    case kMsgHidePieces:
        HideAllPieces();
        return 1;
    case kMsgPostUpdateWebbedEffectBones:
        PostUpdateWebbedEffectBones();
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

bool WebbedEffectBoss::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr || event->muiId != kEventTearOff)
        return false;
    mbBonesFollowAll = true;
    // Both counters restart together, so the next hits reveal pieces from the start of the list.
    // The pieces themselves go dark when the posted message reaches HideAllPieces.
    muiWebHits = 0;
    muiPiecesShown = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgHidePieces, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    if (mBoss.mpFullyWebbed != nullptr)
        *mBoss.mpFullyWebbed = false;
    return true;
}

void WebbedEffectBoss::Activate(LogicModuleEnabled_MsgData&)
{
    // kNoState means no state was requested, and the current one is left alone.
    if (muiStateToEnter != kNoState)
        SetNextState(muiStateToEnter, 0);
    InitWebObject();
}

// The piece and link lists and mbInitialised outlive the web object; only the object and the
// counters are reset.
void WebbedEffectBoss::Deactivate(LogicModuleDisabled_MsgData&)
{
    KillWebObject();
    muiWebHits = 0;
    muiPiecesShown = 0;
}
