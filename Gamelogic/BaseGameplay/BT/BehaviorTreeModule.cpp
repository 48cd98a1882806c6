/*
 * Evaluates a behaviour tree and turns the outcome into messages to its owner. While RunTree walks
 * the nodes, they add and remove entries in a small queue; Update then sends what is left if the
 * tree is running, or a drop message if it failed. Accumulated time decides when an evaluation is
 * due and is also the time step the nodes receive. SetBehaviorTree has to come first, since
 * without a root RunTree fails and no node is initialised.
 */
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/Main/SelfHandle.h"

BehaviorTreeModule::~BehaviorTreeModule()
{
    mQueue.Clear();
}

void BehaviorTreeModule::SetBehaviorTree(BTBaseNode& root)
{
    mpRoot = &root;
    // The owner is looked up once, so this call must come from the owner's own logic; later
    // messages go to this handle.
    mhOwner = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

void BehaviorTreeModule::InitNodes(BehaviorTreeModuleUpdateInfo& info)
{
    if (mpRoot == nullptr)
        return;
    BaseBehaviorNodeUpdateInfo node{this, &info, 0};
    mpRoot->InitNode(node);
}

void BehaviorTreeModule::Reset(BehaviorTreeModuleUpdateInfo* info)
{
    mfAccumulatedTime = 0.0f;
    // The force flag makes the next Update evaluate at once although the time has just gone back
    // to 0. Flags of 0x4 become 0x3: force and active on, completed off.
    muiFlags = static_cast<uint8_t>((muiFlags | kFlagForce | kFlagActive) & ~kFlagCompleted);
    if (mpRoot == nullptr)
        return;
    BaseBehaviorNodeUpdateInfo node{this, info, 0};
    mpRoot->Reset(&node);
}

AIBehaviorStatus_e BehaviorTreeModule::RunTree(BehaviorTreeModuleUpdateInfo* info)
{
    if (mpRoot == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    BaseBehaviorNodeUpdateInfo node{this, info, 0};
    if (!mpRoot->IsSetup())
        mpRoot->Setup(&node);
    // The nodes get the whole time since the last evaluation, not one frame's. With an interval of
    // 0.5 and steps of 0.2, two updates return early and the third passes about 0.6.
    const AIBehaviorStatus_e result = mpRoot->Run(mfAccumulatedTime, &node);
    switch (result) {
    case AIBEHAVIORSTATUS_SUCCESS:
    case AIBEHAVIORSTATUS_FAILURE:
        // A finished tree is torn down so that the next evaluation sets the root up again and
        // queues its behaviour anew.
        mpRoot->Teardown(&node);
        return result;
    case AIBEHAVIORSTATUS_RUNNING:
        return result;
    default:
        return AIBEHAVIORSTATUS_FAILURE;
    }
}

void BehaviorTreeModule::Update(float dt, BehaviorTreeModuleUpdateInfo* info)
{
    if (!IsActive())
        return;
    mfAccumulatedTime += dt;
    if (mfAccumulatedTime < mfUpdateInterval && (muiFlags & kFlagForce) == 0)
        return;
    const AIBehaviorStatus_e result = RunTree(info);
    if (result == AIBEHAVIORSTATUS_RUNNING) {
        for (UpdateBehaviorMsgData& entry : mQueue)
            gpAPILogic->SendMessage(mhOwner, nullptr, kMsgUpdateBehavior, &entry);
        // Emptying the queue means each entry is sent once. Nodes that stay set up do not queue
        // again, so an unchanged running path sends nothing at the next evaluation.
        mQueue.Clear();
    } else if (result == AIBEHAVIORSTATUS_FAILURE) {
        // Success reaches neither branch, so the owner gets no message from here.
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgDropBehavior, this);
    }
    muiFlags &= static_cast<uint8_t>(~kFlagForce);
    mfAccumulatedTime = 0.0f;
}

void BehaviorTreeModule::EvaluateTree(BehaviorTreeModuleUpdateInfo* info, BaseModule*& out)
{
    const AIBehaviorStatus_e result = RunTree(info);
    if (result == AIBEHAVIORSTATUS_RUNNING && mQueue.IsEmpty())
        return;
    if (result == AIBEHAVIORSTATUS_RUNNING)
        out = mQueue[mQueue.GetCount() - 1].mpModule;
    mQueue.Clear();
}

void BehaviorTreeModule::Activate(bool active)
{
    if (active)
        muiFlags |= kFlagActive;
    else
        muiFlags &= static_cast<uint8_t>(~kFlagActive);
}

void BehaviorTreeModule::SetBehaviorCompleted(bool completed)
{
    if (completed)
        muiFlags |= kFlagCompleted;
    else
        muiFlags &= static_cast<uint8_t>(~kFlagCompleted);
}

void BehaviorTreeModule::ThrowEvent(BaseModule& module)
{
    // From here Update returns at once until Activate(true) or Reset raises the flag again.
    Activate(false);
    UpdateBehaviorMsgData event{this, UpdateBehaviorMsgData::kNoState, UpdateBehaviorMsgData::kNoState, &module,
                                nullptr};
    gpAPILogic->SendMessage(mhOwner, nullptr, kMsgBehaviorEvent, &event);
}

void BehaviorTreeModule::SetStateUpdateData(const UpdateBehaviorMsgData& data)
{
    // Trees from data may nest more behaviour nodes than the queue holds:
    // the oldest (outermost) entries are kept.
    if (mQueue.IsFull())
        return;
    mQueue.PushBack(data);
}

void BehaviorTreeModule::ResetStateUpdateData(const UpdateBehaviorMsgData& data)
{
    for (uint32_t i = 0; i < mQueue.GetCount(); ++i) {
        // An entry that was already sent and cleared is simply not found, and the call then
        // changes nothing.
        if (mQueue[i].mpNode == data.mpNode) {
            mQueue.Erase(i);
            return;
        }
    }
}
