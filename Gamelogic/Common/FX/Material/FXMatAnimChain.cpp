/*
 * Drives each listed material through intro, loops and outro, one step per end message. Reset
 * turns the records into a table of resolved handles, and Start plays the intros or goes straight
 * to a loop. Each end message leads through HandleMatAnimEnd to ChooseLoop, which draws the next
 * loop or falls through to PlayOutMatAnim. Stop and the automatic timer also end there, and the
 * outro flag it sets keeps the entry from looping again until the next Start. mhEnvironment
 * decides in every lookup, play and stop whether the environment or the own 3D object is
 * addressed.
 */
#include "Gamelogic/Common/FX/Material/FXMatAnimChain.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

// The values are positional and must follow the field order of Layout. Both records hold the same
// fields in a different order; the last field starts at 52 and takes 4 bytes, which gives the
// minimum size of 56.
const FXMatAnimChain::Layout FXMatAnimChain::kObjectLayout = {28, 12, 16, 20, 24, 32, 36, 40, 44, 48, 52, 56};
const FXMatAnimChain::Layout FXMatAnimChain::kEnvironmentLayout = {12, 36, 52, 16, 20, 32, 24, 28, 40, 44, 48, 56};

FXMatAnimChain::~FXMatAnimChain()
{
    KillTimer();
    Free();
}

void FXMatAnimChain::Free()
{
    // The loop tables go first, since the pointers to them are stored in the entries.
    for (uint32_t i = 0; i < muiCount; ++i)
        AllocUtil::MemFree(mpEntries[i].mphLoops, 1);
    AllocUtil::MemFree(mpEntries, 1);
    mpEntries = nullptr;
    muiCount = 0;
}

void FXMatAnimChain::KillTimer()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kNoTimer;
}

uint32_t FXMatAnimChain::GetEntryFlags(uint32_t entry) const
{
    return entry < muiCount ? mpEntries[entry].muiFlags : 0;
}

uint32_t FXMatAnimChain::FindMaterial(uint32_t hash) const
{
    if (mhEnvironment != GLAPIEnvironment::kNoEnvironment)
        return gpAPIEnvironment != nullptr ? gpAPIEnvironment->FindMaterialIndexFromCRC(mhEnvironment, hash)
                                           : kNoMaterial;
    return gpAPI3dObj != nullptr ? gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, hash) : kNoMaterial;
}

MaterialAnimHandle FXMatAnimChain::FindAnim(uint32_t material, uint32_t hash) const
{
    // Animations are looked up per material, so an unknown material makes all handles of its entry
    // invalid, and Play later ignores them.
    if (material == kNoMaterial)
        return kNoMaterialAnimHandle;
    if (mhEnvironment != GLAPIEnvironment::kNoEnvironment)
        return gpAPIEnvironment != nullptr
                   ? gpAPIEnvironment->FindMaterialAnimHandleFromCRC(mhEnvironment, material, hash)
                   : kNoMaterialAnimHandle;
    return gpAPI3dObj != nullptr ? gpAPI3dObj->FindMaterialAnimHandleFromCRC(kSelf, nullptr, material, hash)
                                 : kNoMaterialAnimHandle;
}

void FXMatAnimChain::Reset(const BaseArgs* record, size_t entries, const Layout& layout, EnvironmentHandle environment)
{
    // The timer and mbStopped are left as they are; only the table is replaced. The record, layout
    // and environment are set before the loop below because FindMaterial and the later plays read
    // them.
    Free();
    mpRecord = record;
    mpLayout = &layout;
    mhEnvironment = environment;
    if (record == nullptr)
        return;
    const auto& array = GLArgBlockArray<BaseArgs>::At(*record, entries);
    const unsigned count = array.GetCount(*record, layout.muiMinSize);
    if (count == 0)
        return;
    mpEntries = AllocUtil::ConstructArray(AllocUtil::NewTable<Entry>(count, MEMALLOCTYPE_OBJECT), count);
    if (mpEntries == nullptr)
        return;
    // The count is set only once the table exists, so a failed allocation leaves an empty chain
    // whose loops over the entries do nothing.
    muiCount = count;
    for (unsigned i = 0; i < count; ++i) {
        Entry& entry = mpEntries[i];
        const BaseArgs& data = *array.Get(i);
        entry.mpRecord = &data;
        entry.muiMaterial = FindMaterial(data.ReadField<uint32_t>(layout.mMaterial, 0));
        entry.mhIntro = FindAnim(entry.muiMaterial, data.ReadField<uint32_t>(layout.mIntro, 0));
        entry.mhOutro = FindAnim(entry.muiMaterial, data.ReadField<uint32_t>(layout.mOutro, 0));
        entry.muiFlags = (data.ReadField<uint32_t>(layout.mFlag1, 0) != 0 ? kFlagData1 : 0) |
                         (data.ReadField<uint32_t>(layout.mFlag2, 0) != 0 ? kFlagData2 : 0);
        const auto& loops = GLArgBlockArray<BaseArgs>::At(data, layout.mLoops);
        const unsigned loopCount = loops.GetCount(*record, kLoopMinSize);
        if (loopCount == 0)
            continue;
        entry.mphLoops = AllocUtil::NewTable<MaterialAnimHandle>(loopCount, MEMALLOCTYPE_OBJECT);
        if (entry.mphLoops == nullptr)
            continue;
        // Set after the allocation succeeded: an entry without a loop table keeps a count of 0,
        // and ChooseLoop sends it straight to the outro.
        entry.muiLoopCount = loopCount;
        for (unsigned l = 0; l < loopCount; ++l)
            entry.mphLoops[l] = FindAnim(entry.muiMaterial, loops.Get(l)->ReadField<uint32_t>(kLoopAnimation, 0));
    }
}

void FXMatAnimChain::FireActions(const Entry& entry, size_t offset) const
{
    TriggerUtil::SendActions(*mpRecord, GLArgBlockArray<GLActionArgs>::At(*entry.mpRecord, offset), nullptr,
                             TriggerDebugInfo{});
}

void FXMatAnimChain::Start()
{
    // An automatic outro left from the previous run must not cut into the new one.
    KillTimer();
    mbStopped = false;
    for (uint32_t i = 0; i < muiCount; ++i) {
        Entry& entry = mpEntries[i];
        FireActions(entry, mpLayout->mStartActions);
        // Clearing the outro flag lets ChooseLoop work again for an entry that had already played
        // out.
        entry.muiFlags &= ~(kFlagStarted | kFlagOutro);
        const float outroMin = entry.mpRecord->ReadField<float>(mpLayout->mOutroMin, 0.0f);
        const float outroMax = entry.mpRecord->ReadField<float>(mpLayout->mOutroMax, 0.0f);
        // A maximum of 0 or less means no automatic outro. Otherwise the delay is drawn between
        // the two limits, and the timer id carries the entry index: entry 3 gets 0x11FE0003.
        if (outroMax > 0.0f) {
            KillTimer();
            muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, i | kTimerBits,
                                                     MathUtil::smRandGen.Randf(outroMin, outroMax), true);
        }
        // The end message of the intro brings the entry to ChooseLoop; without an intro no such
        // message would come, so the first loop is chosen here.
        if (entry.mhIntro != kNoMaterialAnimHandle)
            Play(entry, entry.mhIntro, kModeIntro);
        else
            ChooseLoop(entry);
    }
}

void FXMatAnimChain::Stop()
{
    KillTimer();
    // From here on end messages are ignored, so a finishing intro or loop cannot start another
    // loop.
    mbStopped = true;
    for (uint32_t i = 0; i < muiCount; ++i) {
        FireActions(mpEntries[i], mpLayout->mStopActions);
        // The stop actions fire for every entry, but an outro that is already playing is not
        // restarted.
        if ((mpEntries[i].muiFlags & kFlagOutro) == 0)
            PlayOutMatAnim(i);
    }
}

// Unlike Stop, this fires no actions and leaves the timer, the flags and mbStopped untouched.
void FXMatAnimChain::StopAll()
{
    for (uint32_t i = 0; i < muiCount; ++i)
        StopMaterial(mpEntries[i]);
}

bool FXMatAnimChain::HandleTimer(uint32_t id)
{
    if ((id & kTimerBits) == 0)
        return false;
    // Removing the bits gives the index back, 0x11FE0003 becoming 3. This holds for indices below
    // 0x20000, the lowest timer bit.
    const uint32_t entry = id & ~kTimerBits;
    // The table may have been rebuilt shorter while the timer ran. An index beyond it plays
    // nothing, yet the message still counts as handled.
    if (entry < muiCount) {
        // The single shot has fired, so its handle is dropped before a later KillTimer could use
        // it.
        muiTimer = kNoTimer;
        PlayOutMatAnim(entry);
    }
    return true;
}

void FXMatAnimChain::HandleMatAnimEnd(uint32_t material)
{
    // Several entries may name the same material, and each of them moves on. Entries whose
    // material was not found hold kNoMaterial and must not match an end message carrying that
    // value.
    for (uint32_t i = 0; i < muiCount; ++i)
        if (mpEntries[i].muiMaterial == material && material != kNoMaterial)
            ChooseLoop(mpEntries[i]);
}

float FXMatAnimChain::LoopWeight(const Entry& entry, uint32_t loop) const
{
    const auto& loops = GLArgBlockArray<BaseArgs>::At(*entry.mpRecord, mpLayout->mLoops);
    const BaseArgs* record = loops.Get(*mpRecord, loop, kLoopMinSize);
    return record != nullptr ? record->ReadField<float>(kLoopWeight, 0.0f) : 0.0f;
}

// Draws a fraction of the total weight and walks the loops down to it; no
// loop reached plays the outro.
void FXMatAnimChain::ChooseLoop(Entry& entry)
{
    // The end of the outro also arrives here and must not start a new loop.
    if ((entry.muiFlags & kFlagOutro) != 0)
        return;
    float total = 0.0f;
    for (uint32_t l = 0; l < entry.muiLoopCount; ++l)
        total += LoopWeight(entry, l);
    // With weights 1 and 3 the total is 4: a draw of 0.25 gives 1, which the first loop brings to
    // 0, so it plays; a draw of 0.5 gives 2, leaving 1 after the first loop and -2 after the
    // second, which plays. If all weights are 0, the first loop is taken.
    float value = MathUtil::smRandGen.Randf(0.0f, 1.0f) * total;
    for (uint32_t l = 0; l < entry.muiLoopCount; ++l) {
        value -= LoopWeight(entry, l);
        if (value <= 0.0f) {
            FireActions(entry, mpLayout->mLoopActions);
            // The mode is 4 plus 1 when the second data flag is clear plus 2 when the first is
            // set: 5 with neither flag, 7 with the first only, 4 with the second only, 6 with
            // both.
            const uint32_t mode = kModeLoop + ((entry.muiFlags & kFlagData2) == 0 ? kModeLoopFlag2Clear : 0) +
                                  ((entry.muiFlags & kFlagData1) != 0 ? kModeLoopFlag1 : 0);
            Play(entry, entry.mphLoops[l], mode);
            return;
        }
    }
    // The index comes from the entry's address, so callers must pass an element of mpEntries, not
    // a copy.
    PlayOutMatAnim(static_cast<uint32_t>(&entry - mpEntries));
}

void FXMatAnimChain::PlayOutMatAnim(uint32_t index)
{
    BU_ASSERT(index < muiCount, "outro of an entry beyond the table");
    Entry& entry = mpEntries[index];
    // Set before playing, and also when there is no outro, so that no later end message revives
    // the loops.
    entry.muiFlags |= kFlagOutro;
    if (entry.mhOutro != kNoMaterialAnimHandle)
        Play(entry, entry.mhOutro, (entry.muiFlags & kFlagData1) != 0 ? kModeOutroFlag1 : kModeOutro);
    else
        StopMaterial(entry);
}

void FXMatAnimChain::Play(const Entry& entry, MaterialAnimHandle anim, uint32_t mode) const
{
    if (entry.muiMaterial == kNoMaterial || anim == kNoMaterialAnimHandle)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (mhEnvironment != GLAPIEnvironment::kNoEnvironment) {
        if (gpAPIEnvironment != nullptr)
            gpAPIEnvironment->MaterialAnimPlay(mhEnvironment, entry.muiMaterial, anim, mode, self, nullptr);
    } else if (gpAPI3dObj != nullptr) {
        gpAPI3dObj->MaterialAnimPlay(kSelf, nullptr, entry.muiMaterial, anim, mode, self, nullptr);
    }
}

void FXMatAnimChain::StopMaterial(const Entry& entry) const
{
    if (entry.muiMaterial == kNoMaterial)
        return;
    if (mhEnvironment != GLAPIEnvironment::kNoEnvironment) {
        if (gpAPIEnvironment != nullptr)
            gpAPIEnvironment->MaterialAnimStop(mhEnvironment, entry.muiMaterial);
    } else if (gpAPI3dObj != nullptr) {
        gpAPI3dObj->MaterialAnimStop(kSelf, nullptr, entry.muiMaterial);
    }
}

uint32_t FXMatAnimChain::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case ANMaterialAnim::kMsgMaterialAnimEnd:
        // A stopped chain still reports the message as handled; it just does not move on.
        if (!mbStopped && data != nullptr)
            HandleMatAnimEnd(static_cast<const ANMaterialAnimEnd_MsgData*>(data)->muiMaterialIndex);
        return 1;
    case GOTimer::kMsgTimerFired:
        if (data == nullptr || !HandleTimer(static_cast<const GOTimer::Message*>(data)->id))
            return 0;
        return 1;
    case kMsgStop:
        Stop();
        return kHandledPassOn;
    case kMsgStopAll:
        StopAll();
        return kHandledPassOn;
    default:
        return 0;
    }
}
