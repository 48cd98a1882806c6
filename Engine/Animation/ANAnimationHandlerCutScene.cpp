// The handler's cutscene side: a wrapper tree from default tree 1 whose
// cue 0 plays the cutscene animation, above the handler's own tree.
#include "Engine/Animation/ANAnimationHandler.h"

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Animation/ANOperationFastAccess.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"

namespace {

constexpr unsigned int kDefaultCutsceneTree = 1;
constexpr unsigned int kMainCue = 0;

} // namespace

void ANAnimationHandler::CutSceneStart(ANCutSceneObject* object, AnimCuePlayParams& params)
{
    // A wrapper tree left by an earlier start is reused, so a second cutscene only replaces what
    // cue 0 plays. If no built-in tree is available the call returns before any member is changed.
    if (mpCutSceneTree == nullptr) {
        RZAnimTree* builtIn =
            gpAnimationMgrPtr != nullptr ? gpAnimationMgrPtr->GetDefaultTree(kDefaultCutsceneTree) : nullptr;
        if (builtIn == nullptr)
            return;
        ResetAnimBSphere();
        auto* tree = new ANTreeUtil;
        if (tree == nullptr)
            return;
        // Registering first gives the tree its muiHandle before InitializeFromResource runs.
        ANAnimationMgr::TreeRegister(tree);
        mpCutSceneTree = tree;
        tree->InitializeFromResource(*this, builtIn);
        // A voice-over already playing still has the handler's own root as its child 0; this
        // points it at the new cutscene root instead.
        WrapUnderVoiceOver();
    }
    // The outgoing object lets go of its game object, unless the same object is being started
    // again.
    if (mpCutSceneObject != nullptr && mpCutSceneObject != object)
        mpCutSceneObject->SetObject(kNoGameObjHandle);
    mpCutSceneObject = object;
    ANAnimCue* cue = mpCutSceneTree->AnimCueGet(kMainCue);
    if (cue != nullptr)
        cue->PlayCutScene(*this, params);
    muiFlags |= kFlagAnimationEnabled;
}

void ANAnimationHandler::DeleteCutSceneTree()
{
    if (mpCutSceneTree == nullptr)
        return;
    // The member is cleared before the tree goes, because WrapUnderVoiceOver picks the handler's
    // own root only when mpCutSceneTree is null. That rewiring has to come before the delete, or
    // the voice-over blender would keep a child pointer into freed memory.
    ANTree* tree = mpCutSceneTree;
    mpCutSceneTree = nullptr;
    for (unsigned int i = 0; i < tree->GetCueCount(); ++i)
        tree->AnimCueGet(i)->Stop(*this, true);
    // A voice-over wrapping the cutscene goes back to the own tree.
    WrapUnderVoiceOver();
    tree->Terminate(*this);
    delete tree;
    if (GetBlenderCount() == 0)
        muiFlags &= ~kFlagAnimationEnabled;
}

void ANAnimationHandler::CutSceneStop()
{
    DeleteCutSceneTree();
    if (mpCutSceneObject != nullptr)
        mpCutSceneObject->SetObject(kNoGameObjHandle);
    mpCutSceneObject = nullptr;
}

// Drops the tree but keeps mpCutSceneObject, so a later CutSceneStop can still detach the object.
void ANAnimationHandler::CutScenePrepareStop()
{
    DeleteCutSceneTree();
}

int ANAnimationHandler::CutSceneGetMainAnimCue(ANOperationFastAccess& access)
{
    if (mpCutSceneObject == nullptr || mpCutSceneTree == nullptr)
        return 0;
    access.muiTree = mpCutSceneTree->muiHandle;
    access.mpNode = mpCutSceneTree->AnimCueGet(kMainCue);
    return access.mpNode != nullptr ? 1 : 0;
}

ANAnimKFData* ANAnimationHandler::CutSceneGetReadPosition()
{
    ANOperationFastAccess access;
    if (CutSceneGetMainAnimCue(access) == 0)
        return nullptr;
    ANAnimSlot* slot = static_cast<ANAnimCue*>(access.mpNode)->mpSlot;
    if (slot == nullptr || (slot->GetType() != ANIMTYPE_KF && slot->GetType() != ANIMTYPE_KF_ADD))
        return nullptr;
    // The pointer leads into the slot, so it is valid only while the cue keeps that slot.
    return &static_cast<ANAnimationKF*>(slot)->ReadPosition();
}
