// Hit effects and hit sounds: the effect table for the target (normal,
// immune or force field), its row for the target's archetype, and the
// effect and sound of the attack type or of the effect type asked.
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The second hit sound: the name in the streak tier record.
constexpr uint32_t kTierHitSound = 16;

// The answer starts at 0, so no target, no logic API or a receiver that writes nothing all read as
// "no".
bool AskByte(GameObjHandle target, uint32_t id)
{
    uint8_t answer = 0;
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, &answer);
    return answer != 0;
}

const BaseArgs* Array(const BaseArgs& record, uint32_t offset, uint32_t index)
{
    // The array header must fit in the record before it is viewed in place. The null returned
    // here, or by Get, is also what ends the loops in FindFX.
    if (!record.Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    return array->Get(record, index);
}

// The last row of the archetype, failing that the last default row; in
// it, the first entry of the list at listOffset whose key matches.
const BaseArgs* FindFX(const BaseArgs* table, uint32_t listOffset, uint32_t key, uint32_t archetype)
{
    if (table == nullptr)
        return nullptr;
    const BaseArgs* own = nullptr;
    const BaseArgs* fallback = nullptr;
    for (uint32_t i = 0; const BaseArgs* row = Array(*table, VantorCombat::kHitFXRows, i); ++i) {
        // A row whose archetype cannot be read counts as ~0u instead of ending the search.
        const uint32_t rowArchetype = row->ReadField<uint32_t>(VantorCombat::kHitFXRowArchetype, ~0u);
        // There is no early exit, so later rows replace earlier ones. With rows for archetypes 4,
        // 7 and 4, a search for 4 keeps the third row.
        if (rowArchetype == archetype)
            own = row;
        if (rowArchetype == VantorCombat::kDefaultArchetype)
            fallback = row;
    }
    // The choice is made per row, not per entry: if the archetype's own row lacks the key, the
    // default row is not searched for it and the result is null.
    const BaseArgs* row = own != nullptr ? own : fallback;
    if (row == nullptr)
        return nullptr;
    for (uint32_t i = 0; const BaseArgs* entry = Array(*row, listOffset, i); ++i)
        if (entry->ReadField<uint32_t>(VantorCombat::kHitFXEntryKey, ~0u) == key)
            return entry;
    return nullptr;
}

const BaseArgs* EventArgs(const AnimEvent_MsgData& event)
{
    return event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
}

} // namespace

uint32_t VantorCombat::GetCorrectHitFXType() const
{
    // The order sets the priority: a target that reports both immunity and an active force field
    // gets the immune table.
    if (AskByte(mhMainTarget, kMsgIsImmune))
        return HITFX_IMMUNE;
    if (AskByte(mhMainTarget, kMsgIsForceFieldActive))
        return HITFX_FORCEFIELD;
    return HITFX_NORMAL;
}

const BaseArgs* VantorCombat::FindAppropriateFX(uint32_t table, uint32_t attackType, uint32_t archetype) const
{
    // The table number indexes mapHitFXTypes directly, so callers must pass a value below
    // HITFX_TABLECOUNT. An entry that is null is fine, as FindFX then returns null.
    BU_ASSERT(table < HITFX_TABLECOUNT, "hit-effect table out of range");
    return FindFX(mapHitFXTypes[table], kHitFXRowByAttackType, attackType, archetype);
}

const BaseArgs* VantorCombat::FindAlternateFX(uint32_t table, uint32_t fxType, uint32_t archetype) const
{
    BU_ASSERT(table < HITFX_TABLECOUNT, "hit-effect table out of range");
    return FindFX(mapHitFXTypes[table], kHitFXRowByFXType, fxType, archetype);
}

void VantorCombat::SpawnHitFXOnContact(const BXVector3& position, uint32_t fxType)
{
    const uint32_t table = GetCorrectHitFXType();
    const uint32_t archetype = mMainTargetData.muiArchetype;
    // kHitFXContact is a marker and not a key to look up: it selects the list keyed by the current
    // move's attack type. Any other value is itself the key, in the list by effect type.
    const BaseArgs* entry = fxType == kHitFXContact ? FindAppropriateFX(table, mCurrentMove.muiAttackType, archetype)
                                                    : FindAlternateFX(table, fxType, archetype);
    // Without an entry nothing is played at all, not even the streak tier's sound, because
    // PlayHitSFX is reached only from below.
    if (entry == nullptr)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_EMITTER, entry->ReadField<uint32_t>(kHitFXEntryEffect, AudioUtil::kNoName));
    params.mOffset = position;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
    PlayHitSFX(entry->ReadField<uint32_t>(kHitFXEntrySound, AudioUtil::kNoName));
}

void VantorCombat::SpawnHitFXOnTarget(const AnimEvent_MsgData& event)
{
    const BaseArgs* args = EventArgs(event);
    // An evaded attack shows no hit effect, and without a main target there is nobody to ask for a
    // position.
    if (args == nullptr || mbEvaded != 0 || mhMainTarget == kNoGameObjHandle)
        return;
    const uint32_t fxType = args->ReadField<uint32_t>(kHitTargetFXType, kHitFXNone);
    if (fxType == kHitFXNone)
        return;
    // The query carries the bone and offset to the target, which writes the resulting position
    // into the last member. That member starts at zero so a missing reply can be told apart.
    HitFXPosition_MsgData query{args->ReadField<uint32_t>(kHitTargetBone, kNoBone),
                                args->ReadField<BXVector3>(kHitTargetOffset, BXVector3(0.0f, 0.0f, 0.0f)),
                                BXVector3(0.0f, 0.0f, 0.0f)};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgGetHitFXPosition, &query);
    // An exact zero position is taken as no answer, which keeps the effect from appearing at the
    // world origin.
    if (query.mPosition.SquaredLength() == 0.0f)
        return;
    SpawnHitFXOnContact(query.mPosition, fxType);
}

void VantorCombat::PlayHitSFX(uint32_t sound) const
{
    const GameObjHandle hero = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The two sounds are independent: an entry without a sound still lets the streak tier's sound
    // play, and the other way round. Both are triggered on the hero, not on the target.
    if (sound != AudioUtil::kNoName)
        AudioUtil::TriggerAudioEventByName(sound, hero, AudioUtil::kWholeObjectKey);
    const BaseArgs* tier = mCombatHelper.GetStreakTier();
    const uint32_t second =
        tier != nullptr ? tier->ReadField<uint32_t>(kTierHitSound, AudioUtil::kNoName) : AudioUtil::kNoName;
    if (second != AudioUtil::kNoName)
        AudioUtil::TriggerAudioEventByName(second, hero, AudioUtil::kWholeObjectKey);
}
