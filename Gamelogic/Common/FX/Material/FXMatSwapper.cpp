/*
 * Copies each object named in the argument entries, swaps or animates materials on the copy and
 * shows it in place of the source. ReadArgs sizes a table with one handle per entry and registers
 * the optional zone; DoAction then fills the table through SwapEntry, and Undo kills the copies
 * and reactivates the sources. With no zone, entering and leaving the active state drive this,
 * while with a zone its entered and left messages do. The flag mbDone pairs the two sides, so a
 * repeated DoAction or Undo has no effect.
 */
#include "Gamelogic/Common/FX/Material/FXMatSwapper.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Manager/ZoneManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXMatSwapper::FXMatSwapper(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&FXMatSwapper::EnterActive),
               static_cast<TransitionFn>(&FXMatSwapper::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

FXMatSwapper::~FXMatSwapper()
{
    RemoveZone();
    FreeCopies();
}

void FXMatSwapper::Init()
{
    ReadArgs();
}

GameObjHandle FXMatSwapper::GetCopy(uint32_t entry) const
{
    return entry < muiCount ? mphCopies[entry] : kNoGameObjHandle;
}

// Missing arguments or a missing field read as 0, so the swap then stays in place when the zone or
// the active state is left.
bool FXMatSwapper::UndoOnLeave() const
{
    return GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgUndoOnLeave, 0) != 0;
}

// Releases the handle table, not the objects: killing them is up to Undo, which reads the handles
// from here.
void FXMatSwapper::FreeCopies()
{
    AllocUtil::MemFree(mphCopies, 1);
    mphCopies = nullptr;
    muiCount = 0;
}

void FXMatSwapper::RemoveZone()
{
    if (mhZone == kNoGameObjHandle)
        return;
    // The listener is taken off before its zone is removed, and clearing the handle makes a second
    // call do nothing.
    ZoneManager::RemoveZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhZone);
    mhZone = kNoGameObjHandle;
}

void FXMatSwapper::ReadArgs()
{
    FreeCopies();
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        const auto& entries = GLArgBlockArray<BaseArgs>::At(*args, kArgEntries);
        const unsigned count = entries.GetCount(*args, kEntryMinSize);
        mphCopies = count != 0 ? AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT) : nullptr;
        // A failed allocation leaves the count at 0, so loops up to muiCount never touch a null
        // table.
        muiCount = mphCopies != nullptr ? count : 0;
        // Empty slots must be marked before any swap, because Undo uses this value to tell which
        // entries produced a copy.
        for (uint32_t i = 0; i < muiCount; ++i)
            mphCopies[i] = kNoGameObjHandle;
        const uint32_t zone = args->ReadField<uint32_t>(kArgZone, kNone);
        if (zone != kNone) {
            const GameObjHandle shape = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
            // If registration fails, mhZone is empty and the object behaves as if no zone had been
            // given: entering the active state swaps at once.
            mhZone = ZoneManager::RegisterZone(shape, PlayerData::smPlayerInfo.mhHero, nullptr, false);
            if (mhZone != kNoGameObjHandle)
                ZoneManager::AddZoneListener(mhZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr,
                                             kZoneListenInterval);
        }
    }
    SetNextState(GLAPIGameObj::IsActive(kSelf, nullptr) ? STATE_ACTIVE : kFirstSpecialState, 0);
    mbDone = false;
}

void FXMatSwapper::EnterActive(uint32_t)
{
    if (mhZone == kNoGameObjHandle)
        DoAction();
}

void FXMatSwapper::ExitActive(uint32_t)
{
    if (mhZone == kNoGameObjHandle && UndoOnLeave())
        Undo();
}

uint32_t FXMatSwapper::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kMsgDeActivate:
        SetNextState(kFirstSpecialState, 0);
        return 1;
    case ZoneManager::kMsgZoneEntered:
    case kMsgRestart:
        DoAction();
        return 1;
    case ZoneManager::kMsgZoneLeft:
        if (UndoOnLeave())
            Undo();
        return 1;
    case kMsgReset:
    case kMsgLevelRespawn:
        // The order matters: Undo needs the old table and RemoveZone the old zone handle, and
        // ReadArgs replaces both.
        Undo();
        RemoveZone();
        ReadArgs();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void FXMatSwapper::DoAction()
{
    if (mbDone || GetArgs() == nullptr)
        return;
    // Set whatever the entries yield: a source that is not found is not tried again until the flag
    // is cleared.
    mbDone = true;
    const auto& entries = GLArgBlockArray<BaseArgs>::At(*GetArgs(), kArgEntries);
    for (uint32_t i = 0; i < muiCount; ++i)
        SwapEntry(*entries.Get(i), i);
}

void FXMatSwapper::SwapEntry(const BaseArgs& entry, uint32_t index)
{
    const GameObjHandle source =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, entry.ReadField<uint32_t>(kEntryObject, kNone));
    if (source == kNoGameObjHandle)
        return;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    mphCopies[index] = copy;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::AddChild(source, nullptr, copy, nullptr);
    GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &origin);
    // The source is switched off only once a copy exists, so a failed lookup or copy leaves it as
    // it was.
    GLAPIGameObj::Activate(source, nullptr, 0);
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPI3dObj == nullptr)
        return;
    const uint32_t kind = entry.ReadField<uint32_t>(kEntryKind, KIND_SWAP);
    if (kind == KIND_SWAP || kind == KIND_SWAP_AND_ANIMATE) {
        // Indices are looked up on the copy, since the swap is applied there. If either material
        // is missing the swap is skipped, but the copy still stands in for the source.
        const uint32_t replaced =
            gpAPI3dObj->FindMaterialIndexFromCRC(copy, nullptr, entry.ReadField<uint32_t>(kEntryReplaced, kNone));
        const uint32_t replacing =
            gpAPI3dObj->FindMaterialIndexFromCRC(copy, nullptr, entry.ReadField<uint32_t>(kEntryReplacing, kNone));
        if (replaced != kNone && replacing != kNone)
            gpAPI3dObj->MaterialSwap(copy, nullptr, replaced, replacing);
    }
    if (kind == KIND_ANIMATE || kind == KIND_SWAP_AND_ANIMATE) {
        const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(
            copy, nullptr, entry.ReadField<uint32_t>(kEntryAnimatedMaterial, kNone));
        if (material == kNone)
            return;
        const MaterialAnimHandle anim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
            copy, nullptr, material, entry.ReadField<uint32_t>(kEntryAnimation, kNone));
        if (anim != kNoMaterialAnimHandle)
            gpAPI3dObj->MaterialAnimPlay(copy, nullptr, material, anim, entry.ReadField<uint32_t>(kEntryLoop, 0),
                                         GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    }
}

void FXMatSwapper::Undo()
{
    if (!mbDone)
        return;
    mbDone = false;
    const BaseArgs* args = GetArgs();
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (mphCopies[i] == kNoGameObjHandle)
            continue;
        GLAPIGameObj::Kill(mphCopies[i], nullptr);
        mphCopies[i] = kNoGameObjHandle;
        // Only the copy's handle was stored, so the source is found again by the name hash in its
        // entry.
        const BaseArgs* entry = GLArgBlockArray<BaseArgs>::At(*args, kArgEntries).Get(*args, i, kEntryMinSize);
        if (entry != nullptr)
            GLAPIGameObj::Activate(
                GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, entry->ReadField<uint32_t>(kEntryObject, kNone)), nullptr,
                1);
    }
}

BaseObject* GLInstanciateFXMatSwapper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXMatSwapper>(args, first, second);
}
