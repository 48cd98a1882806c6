/*
 * Runs material animations through an intro, loop and outro on behalf of the senders of add and
 * remove messages. Add puts a sequence in a fixed table and starts its intro or loop; an
 * animation-end message moves it from intro to loop and drops it after the outro. The loop ends
 * through UpdateSequences when its time is used up, or through Remove, both by way of EndLoop. The
 * update state is requested by the first add and left when the table empties.
 */
#include "Gamelogic/Common/FX/Material/FXMultiMaterialsManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

GameObjHandle FXMultiMaterialsManager::smuiMyHandle = kNoGameObjHandle;

FXMultiMaterialsManager::FXMultiMaterialsManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_UPDATE, static_cast<StepFn>(&FXMultiMaterialsManager::UpdateSequences), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // The first instance keeps the shared handle; another one created meanwhile neither takes it
    // here nor clears it in its destructor.
    if (smuiMyHandle == kNoGameObjHandle)
        smuiMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

FXMultiMaterialsManager::~FXMultiMaterialsManager()
{
    if (smuiMyHandle == GLAPIGameObj::GetGameObj(kSelf, nullptr))
        smuiMyHandle = kNoGameObjHandle;
}

uint32_t FXMultiMaterialsManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAdd:
        if (data != nullptr)
            Add(*static_cast<const MultiMaterialsInfo*>(data));
        return 1;
    case kMsgRemove:
        if (data != nullptr)
            Remove(*static_cast<const MultiMaterialsRemoveInfo*>(data));
        return 1;
    case ANMaterialAnim::kMsgMaterialAnimEnd:
        if (data != nullptr)
            OnAnimEnd(*static_cast<const ANMaterialAnimEnd_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void FXMultiMaterialsManager::Play(const Sequence& sequence, MaterialAnimHandle anim, uint32_t mode) const
{
    if (gpAPI3dObj != nullptr && sequence.muiIndex != kNone)
        gpAPI3dObj->MaterialAnimPlay(sequence.mInfo.mhObject, nullptr, sequence.muiIndex, anim, mode,
                                     GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
}

void FXMultiMaterialsManager::Add(const MultiMaterialsInfo& info)
{
    if (info.mhObject == kNone || info.muiMaterial == kNone)
        return;
    if (muiCount == 0)
        SetNextState(STATE_UPDATE, 0);
    // A sixteenth sequence is dropped without notice to the sender.
    if (muiCount == kMaxSequences)
        return;
    Sequence& sequence = maSequences[muiCount++];
    sequence.mInfo = info;
    sequence.muiIndex =
        gpAPI3dObj != nullptr ? gpAPI3dObj->FindMaterialIndexFromCRC(info.mhObject, nullptr, info.muiMaterial) : kNone;
    // Whatever the sender put here, the loop time must not run during the intro; StartLoop sets
    // the flag.
    sequence.mInfo.muiLooping = 0;
    if (info.mhIntro != kNone) {
        sequence.mucPhase = PHASE_INTRO;
        Play(sequence, info.mhIntro, kModeIntroOutro);
    } else {
        StartLoop(sequence);
    }
}

void FXMultiMaterialsManager::StartLoop(Sequence& sequence)
{
    sequence.mucPhase = PHASE_LOOP;
    sequence.mInfo.muiLooping = 1;
    // Without a loop animation the phase still lasts for its loop time, with nothing played.
    if (sequence.mInfo.mhLoop != kNone)
        Play(sequence, sequence.mInfo.mhLoop, kModeLoop);
}

void FXMultiMaterialsManager::Remove(const MultiMaterialsRemoveInfo& info)
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        // Skipping a sequence in its outro keeps a repeated request from restarting that outro.
        if (maSequences[i].mInfo.mhObject == info.mhObject && maSequences[i].mInfo.muiMaterial == info.muiMaterial &&
            maSequences[i].mucPhase != PHASE_OUTRO) {
            EndLoop(i);
            return;
        }
    }
}

void FXMultiMaterialsManager::OnAnimEnd(const ANMaterialAnimEnd_MsgData& end)
{
    for (uint32_t i = 0; i < muiCount; ++i) {
        Sequence& sequence = maSequences[i];
        if (sequence.mInfo.mhObject != end.mhOwner || sequence.muiIndex != end.muiMaterialIndex)
            continue;
        // An end reported during the loop phase fits neither branch, so the search goes on to
        // later sequences on the same material.
        if (sequence.mucPhase == PHASE_INTRO) {
            StartLoop(sequence);
            return;
        }
        if (sequence.mucPhase == PHASE_OUTRO) {
            RemoveAt(i);
            return;
        }
    }
}

bool FXMultiMaterialsManager::EndLoop(uint32_t i)
{
    Sequence& sequence = maSequences[i];
    sequence.mInfo.muiLooping = 0;
    if (sequence.mInfo.mhOutro == kNone) {
        RemoveAt(i);
        return true;
    }
    sequence.mucPhase = PHASE_OUTRO;
    Play(sequence, sequence.mInfo.mhOutro, kModeIntroOutro);
    return false;
}

void FXMultiMaterialsManager::UpdateSequences(float dt)
{
    for (uint32_t i = 0; i < muiCount;) {
        MultiMaterialsInfo& info = maSequences[i].mInfo;
        // With a loop time of 0.5 and steps of 0.2 the time goes 0.3, 0.1, -0.1, and the third
        // step ends the loop. The exact compare with kEndless keeps endless sequences from
        // counting down.
        if (info.muiLooping != 0 && info.mfLoopTime != kEndless) {
            info.mfLoopTime -= dt;
            // After a removal the next sequence sits in slot i, so the index must not advance.
            if (info.mfLoopTime <= 0.0f && EndLoop(i))
                continue;
        }
        ++i;
    }
}

// The later sequences keep their order; an empty table ends the update.
void FXMultiMaterialsManager::RemoveAt(uint32_t i)
{
    BU_ASSERT(i < muiCount, "sequence removed beyond the table");
    for (uint32_t j = i + 1; j < muiCount; ++j)
        maSequences[j - 1] = maSequences[j];
    --muiCount;
    if (muiCount == 0)
        SetNextState(kFirstSpecialState, 0);
}

BaseObject* GLInstanciateFXMultiMaterialsManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXMultiMaterialsManager>(args, first, second);
}
