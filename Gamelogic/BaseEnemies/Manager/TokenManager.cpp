/*
 * Rations attacks on the hero: one melee token and a list of range slots are lent to registered
 * enemies. Enemies join the candidate lists by message; the update step advances the timers and,
 * once a delay has passed, offers a free token to candidates that pass the flag and path tests,
 * and the enemy may still refuse. A returned token restarts its timer with a random extra wait. A
 * grant is recorded twice, as the holder's handle here and as kFlagHasToken in its bank. The same
 * step also sends attackers at other registered targets and passes round the right to use stun
 * grenades.
 */
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kExecutingSlot = 0;
// The melee delay grows by half while the player record asks for it.
constexpr float kfLongMeleeDelayFactor = 1.5f;
constexpr float kfStunGrenadePeriod = 8.0f;
// The hero's combat bits that let enemies attack him: combat active and
// attackable.
constexpr uint8_t kHeroAttackableBits = (1u << VNCOMBATSTATEFLAG_ACTIVE) | (1u << VNCOMBATSTATEFLAG_ATTACKABLE);
// Not available for any token: handling an event, held token, kept out.
constexpr uint32_t kRangeUnavailable =
    EnemyKnowledgeBank::kFlagHasToken | EnemyKnowledgeBank::kFlagNotForTokens | EnemyKnowledgeBank::kFlagHandlingEvent;
// kFlagHasToken is absent here, so holding a token does not rule an enemy out for melee as it does
// for range. kFlagSlowed bars it from melee alone.
constexpr uint32_t kMeleeUnavailable =
    EnemyKnowledgeBank::kFlagHandlingEvent | EnemyKnowledgeBank::kFlagNotForTokens | EnemyKnowledgeBank::kFlagSlowed;
// A hero high above an enemy's slot in one of these states is out of the
// crowd's way.
constexpr uint32_t kHeroHighStates = 0x990;
constexpr float kfHeroHighAbove = 3.0f;
// Screen priority: candidates this close horizontally are ordered by
// height on screen.
constexpr float kfScreenCentre = 0.5f;
constexpr float kfSameColumn = 0.3f;
constexpr float kfDegenerateLength = 1e-6f;
constexpr float kfHalf = 0.5f;
constexpr float kfDegreesToRadians = skfPi / 180.0f;

void Send(GameObjHandle target, uint32_t id, void* data = nullptr)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

// The enemy's answer to a token offer.
bool Accepts(GameObjHandle enemy, uint32_t offer)
{
    // Starts as a refusal, so an offer that cannot be sent or gets no answer grants nothing. The
    // answer is read right after the call, so the offer has to be sent, not posted.
    uint8_t answer = 0;
    Send(enemy, offer, &answer);
    return answer != 0;
}

BXVector3 SphereCentre(GameObjHandle object)
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(object, nullptr, &centre, &radius);
    return centre;
}

// Adapts the comparison to the untyped sort callback; it may be used only on arrays of
// EnemyTokenData.
bool LessPriority(const void* a, const void* b)
{
    return TokenManager::CompareEnemyPriority(*static_cast<const TokenManager::EnemyTokenData*>(a),
                                              *static_cast<const TokenManager::EnemyTokenData*>(b));
}

// Matches by the owner's handle, not by the bank's address, and returns -1 when nothing matches.
// Each entry's bank is read on the way, so an enemy must unregister before its bank is destroyed.
template <class List>
int FindCandidate(const List& list, GameObjHandle enemy)
{
    for (unsigned i = 0; i < list.GetCount(); ++i)
        if (list[i].mpBank->mhOwner == enemy)
            return static_cast<int>(i);
    return -1;
}

} // namespace

BaseObject* GLInstanciateTokenManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TokenManager>(args, first, second);
}

TokenManager::TokenManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    smhTokenManager = mhMyHandle;
}

TokenManager::~TokenManager()
{
    // Names the same handle and listener kind that Init registered.
    const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_TOKEN};
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgRemoveListener,
                                 &listener, sizeof(listener), false);
    maMelee.Clear();
    maRange.Clear();
    maRangeSlots.Clear();
    maTargets.Clear();
    maMembers.Clear();
    // Cleared only while it still names this object, so the handle of a manager created in the
    // meantime survives.
    if (smhTokenManager == mhMyHandle)
        smhTokenManager = kNoGameObjHandle;
}

void TokenManager::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&TokenManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    if (gpAPILogic != nullptr) {
        const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_TOKEN};
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgAddListener,
                                &listener, sizeof(listener), ENGINE_STATE_CURRENT_PHASE);
    }
    GLAPIGameObj::AddGroupMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kGroupLevelRespawn);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    maMelee.Clear();
    mhMeleeHolder = kNoGameObjHandle;
    muiGrantCount = 0;
    maRangeSlots.Clear();
    // Range tokens exist only as slots, and an empty list would never grant one. The single slot
    // starts free with its timer at zero.
    maRangeSlots.PushBack({kNoGameObjHandle, 0.0f});
    // Computed once, because the path test needs it for many enemies: 60 degrees gives 0.5. A
    // missing argument reads as 0 degrees, whose cosine of 1 leaves practically no cone.
    mfConeCos = std::cos(ArgFloat(kArgConeDegrees) * kfDegreesToRadians);
}

// Level data.

float TokenManager::ArgFloat(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

float TokenManager::TokenDelay() const
{
    const BaseArgs* args = GetArgs();
    // The field must lie wholly inside the record before its bytes are reinterpreted. A missing or
    // short record gives a delay of 0, which makes a free token available without waiting.
    if (args == nullptr || !args->Covers(kArgTokenDelay, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(args) + kArgTokenDelay);
    return DDT::GetVar(*values, *args, 0.0f);
}

float TokenManager::ExtraDelay() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgExtraDelay, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(args) + kArgExtraDelay);
    return DDT::GetVar(*values, *args, 0.0f);
}

// A negative start lengthens the wait. With an extra delay of 2 and a draw that scales to 0.5 the
// timer starts at -1, so a token delay of 3 takes 4 seconds to reach.
float TokenManager::GiveBackTimer() const
{
    const float r = static_cast<float>(MathUtil::smRandGen.Rand());
    return -(ExtraDelay() * r * RandGen::DrawScale());
}

// The list points into storage, so the caller must provide room for kMaxEnemies pointers and keep
// it alive as long as banks is used.
void TokenManager::FillCombatBanks(BankList& banks, AIBaseKnowledgeBank** storage) const
{
    // The count starts at 0, so if nobody answers the request the list is simply empty and no
    // enemy blocks a path.
    banks = BankList{CombatTableManager::kMaxEnemies, 0, storage};
    Send(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgGetInCombatBanks, &banks);
    // A count beyond the capacity cannot be relied on, so the whole list is dropped instead of
    // being cut to size.
    if (banks.muiCount > banks.muiCapacity)
        banks.muiCount = 0;
}

// Messages.

uint32_t TokenManager::HandleMessage(uint32_t id, void* data)
{
    // The first switch serves the messages that need no data and sends unknown ones to the base
    // class. Those with a payload break out to the common null test and are served by the second
    // switch. A new message with a payload must be added to both: missing in the second, it would
    // end in the default case and be read as a suspension time.
    switch (id) {
    case kMsgForceMeleeTokenBack:
        mhMeleeHolder = kNoGameObjHandle;
        mfMeleeTimer = GiveBackTimer();
        return 1;
    // Frees the token but leaves the melee timer as it is, so time already counted still applies
    // to the next grant.
    case kMsgLevelRespawn:
        mhMeleeHolder = kNoGameObjHandle;
        return 1;
    case kMsgTableNotice:
        return 1;
    case kMsgRegister:
    case kMsgUnregister:
    case kMsgMeleeTokenBack:
    case kMsgRangeTokenBack:
    case kMsgRevalidateRange:
    case kMsgForceMeleeToken:
    case kMsgAddCombatMember:
    case kMsgRemoveCombatMember:
    case kMsgAddTarget:
    case kMsgAddAttacker:
    case kMsgRemoveAttacker:
    case kMsgUnregisterTarget:
    case kMsgEnable:
    case kMsgSuspend:
        break;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
    if (data == nullptr)
        return 1;
    switch (id) {
    case kMsgRegister:
        AddCandidate(*static_cast<const RegisterInfo*>(data));
        return 1;
    case kMsgUnregister:
        ProcessUnregister(*static_cast<const RegisterInfo*>(data));
        return 1;
    case kMsgMeleeTokenBack:
        // Only the current holder can return the token. A late return from an enemy whose token
        // was taken by ForceMeleeToken must not free it under the new holder.
        if (*static_cast<const GameObjHandle*>(data) == mhMeleeHolder) {
            mhMeleeHolder = kNoGameObjHandle;
            mfMeleeTimer = GiveBackTimer();
        }
        return 1;
    case kMsgRangeTokenBack:
        GiveBackRange(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgRevalidateRange:
        RevalidateRange(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgForceMeleeToken:
        ForceMeleeToken(*static_cast<EnemyKnowledgeBank*>(data));
        return 1;
    case kMsgAddCombatMember:
        if (!maMembers.IsFull())
            maMembers.PushBack(static_cast<EnemyCombatKnowledgeBank*>(data));
        return 1;
    case kMsgRemoveCombatMember:
        RemoveCombatMember(static_cast<EnemyCombatKnowledgeBank*>(data));
        return 1;
    case kMsgAddTarget: {
        const auto& request = *static_cast<const AttackTarget_MsgData*>(data);
        // A target already listed keeps its first rate and period; a repeated request changes
        // nothing.
        if (FindTarget(request.mhTarget) != nullptr || maTargets.IsFull())
            return 1;
        AttackTarget* entry = maTargets.PushBack(AttackTarget{});
        entry->mhTarget = request.mhTarget;
        entry->muiAttackersPerPeriod = request.muiAttackersPerPeriod;
        entry->mfPeriod = request.mfPeriod;
        return 1;
    }
    case kMsgAddAttacker: {
        const auto& request = *static_cast<const Attacker_MsgData*>(data);
        AttackTarget* entry = FindTarget(request.mhTarget);
        // Duplicates are not filtered: an attacker added twice takes two places, and each removal
        // frees one of them.
        if (entry != nullptr && !entry->mAttackers.IsFull())
            entry->mAttackers.PushBack(request.mhAttacker);
        return 1;
    }
    case kMsgRemoveAttacker: {
        const auto& request = *static_cast<const Attacker_MsgData*>(data);
        if (AttackTarget* entry = FindTarget(request.mhTarget))
            entry->mAttackers.EraseFirstUnordered(request.mhAttacker);
        return 1;
    }
    case kMsgUnregisterTarget: {
        const GameObjHandle target = *static_cast<const GameObjHandle*>(data);
        for (unsigned i = 0; i < maTargets.GetCount(); ++i) {
            if (maTargets[i].mhTarget != target)
                continue;
            maTargets.Erase(i);
            break;
        }
        return 1;
    }
    case kMsgEnable:
        // A running suspension is not cancelled by this. When it ends, UpdateActive sets mbEnabled
        // to 1 whatever was stored here.
        mbEnabled = *static_cast<const uint8_t*>(data);
        return 1;
    // Only kMsgSuspend gets this far, as the first switch let no other unhandled id through. A new
    // time replaces what is left instead of adding to it: 2 seconds sent with 5 remaining leaves
    // 2. Zero or less is ignored.
    default: {
        const float seconds = *static_cast<const float*>(data);
        if (seconds > 0.0f) {
            mfSuspension = seconds;
            mbEnabled = 0;
        }
        return 1;
    }
    }
}

void TokenManager::AddCandidate(const RegisterInfo& info)
{
    if (info.mpBank == nullptr)
        return;
    // Any kind other than kKindRange counts as melee. ProcessUnregister makes the same choice, so
    // an entry is looked for in the list it was put into.
    auto& list = info.muiKind == kKindRange ? maRange : maMelee;
    if (FindCandidate(list, info.mpBank->mhOwner) >= 0 || list.IsFull())
        return;
    EnemyTokenData entry;
    entry.mpBank = info.mpBank;
    list.PushBack(entry);
}

// Removes the candidate but not a token it may hold; that is freed by its own message.
void TokenManager::ProcessUnregister(const RegisterInfo& info)
{
    if (info.mpBank == nullptr)
        return;
    auto& list = info.muiKind == kKindRange ? maRange : maMelee;
    const int found = FindCandidate(list, info.mpBank->mhOwner);
    if (found >= 0)
        list.Erase(static_cast<unsigned>(found));
}

void TokenManager::GiveBackRange(GameObjHandle enemy)
{
    // Goes through all slots without stopping, so every slot naming this enemy is freed, each with
    // its own random wait.
    for (RangeTokenSlot& slot : maRangeSlots) {
        if (slot.mhHolder != enemy)
            continue;
        slot.mhHolder = kNoGameObjHandle;
        slot.mfTimer = GiveBackTimer();
    }
}

// Repeats for one listed enemy the path test that UpdateRangeSlot made before the grant, with the
// same width and options, so a token is withdrawn by the rule under which it was given.
void TokenManager::RevalidateRange(GameObjHandle enemy)
{
    const int found = FindCandidate(maRange, enemy);
    if (found < 0)
        return;
    EnemyKnowledgeBank& bank = *maRange[static_cast<unsigned>(found)].mpBank;
    AIBaseKnowledgeBank* storage[CombatTableManager::kMaxEnemies];
    BankList banks;
    FillCombatBanks(banks, storage);
    if (ValidatePath(bank.mvPosition, bank, banks, ArgFloat(kArgRangeWidthFactor), true, true))
        return;
    // The bank's flag goes at once, but the slot is freed only when the message posted to this
    // manager reaches GiveBackRange. Until then the slot still counts as taken.
    bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMyHandle, nullptr, kMsgRangeTokenBack, &enemy, sizeof(enemy),
                                ENGINE_STATE_CURRENT_PHASE);
}

// Hands over the token without regard to delay, path or the enemy's consent.
void TokenManager::ForceMeleeToken(EnemyKnowledgeBank& bank)
{
    // The old holder is told before the handle changes. If it answers by returning the token, that
    // clears the old handle, and the new one is stored afterwards.
    if (mhMeleeHolder != kNoGameObjHandle)
        Send(mhMeleeHolder, kMsgMeleeTokenTaken);
    bank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
    // Stored before the new holder is told, so a return sent in reply is recognised as coming from
    // the holder.
    mhMeleeHolder = bank.mhOwner;
    Send(mhMeleeHolder, kMsgMeleeTokenForced);
}

void TokenManager::RemoveCombatMember(EnemyCombatKnowledgeBank* member)
{
    for (unsigned i = 0; i < maMembers.GetCount(); ++i) {
        if (maMembers[i] != member)
            continue;
        maMembers.Erase(i);
        break;
    }
    member->mbCanUseStunGrenade = 0;
    // UpdateStunGrenade writes to the previous holder when it picks the next one, so a member that
    // leaves must not stay behind in this pointer.
    if (mpStunGrenadeHolder == member)
        mpStunGrenadeHolder = nullptr;
}

// The result points into maTargets and is good only until that list changes; null means the target
// is not listed.
TokenManager::AttackTarget* TokenManager::FindTarget(GameObjHandle target)
{
    for (AttackTarget& entry : maTargets)
        if (entry.mhTarget == target)
            return &entry;
    return nullptr;
}

// The frame.

void TokenManager::UpdateActive(float dt)
{
    // These two run ahead of the tests below, so other targets and the stun grenades carry on
    // while tokens are disabled or the hero cannot be attacked.
    UpdateTargets(dt);
    UpdateStunGrenade(dt);
    // When the time runs out tokens are enabled again, and this same update can already grant one.
    if (mfSuspension > 0.0f) {
        mfSuspension -= dt;
        if (mfSuspension <= 0.0f)
            mbEnabled = 1;
    }
    // Both hero bits must be set, not just one. While this returns early the token timers stand
    // still.
    if (mbEnabled == 0 || (maMelee.IsEmpty() && maRange.IsEmpty()) ||
        (PlayerData::smHeroCombatStateFlags & kHeroAttackableBits) != kHeroAttackableBits)
        return;
    AIBaseKnowledgeBank* storage[CombatTableManager::kMaxEnemies];
    BankList banks;
    FillCombatBanks(banks, storage);
    const float delay = TokenDelay();
    // A delay of 2 seconds becomes 3 while the player record asks for the longer one. Range slots
    // keep the plain delay.
    const float meleeDelay =
        delay * (PlayerData::smPlayerInfo.mbThrownEnemyHoming != 0 ? kfLongMeleeDelayFactor : 1.0f);
    // The timer also runs while the token is held, but a normal return resets it, so the wait
    // counts from the return. If no candidate qualifies the timer stays full, and the search is
    // repeated on the next update.
    if (mfMeleeTimer < meleeDelay || mhMeleeHolder != kNoGameObjHandle)
        mfMeleeTimer += dt;
    else if (!maMelee.IsEmpty())
        GiveMeleeToken(banks);
    for (RangeTokenSlot& slot : maRangeSlots) {
        if (slot.mhHolder != kNoGameObjHandle || slot.mfTimer < delay)
            slot.mfTimer += dt;
        else
            UpdateRangeSlot(slot, dt, banks);
    }
}

// Each period a few of the target's attackers, drawn at random among the
// living, are told to strike.
void TokenManager::UpdateTargets(float dt)
{
    for (AttackTarget& target : maTargets) {
        if (target.mfTimer < target.mfPeriod) {
            target.mfTimer += dt;
            continue;
        }
        target.mfTimer = 0.0f;
        auto& attackers = target.mAttackers;
        const unsigned count = attackers.GetCount();
        for (unsigned i = 0; i < target.muiAttackersPerPeriod && i < count; ++i) {
            // Draws from the places not yet used: with i = 1 and four attackers, m is 1, 2 or 3.
            // The loop condition keeps i below count, so the modulo never divides by zero.
            const unsigned m = i + MathUtil::smRandGen.Rand() % (count - i);
            // Starting at the drawn place, looks for the first living attacker and wraps at the
            // end: m = 3 of four tries 3, 0, 1, 2. If all are killed, nobody is told.
            for (unsigned n = 0; n < count; ++n) {
                const GameObjHandle attacker = attackers[(m + n) % count];
                if (GLAPIGameObj::IsKilled(attacker, nullptr))
                    continue;
                Send(attacker, kMsgAttackTarget);
                break;
            }
            // Moves the drawn entry to the front part, which later draws of this round leave out.
            if (m != i)
                MathUtil::Swap(attackers[i], attackers[m]);
        }
    }
}

void TokenManager::UpdateStunGrenade(float dt)
{
    // With no members the clock is held at zero, so the first to join waits out a full period.
    if (maMembers.IsEmpty()) {
        mfStunGrenadeClock = 0.0f;
        return;
    }
    mfStunGrenadeClock += dt;
    if (mfStunGrenadeClock <= kfStunGrenadePeriod)
        return;
    mfStunGrenadeClock = 0.0f;
    // The old holder loses the right before the draw. The draw may pick the same member again, and
    // clearing afterwards would take away what it had just been given.
    if (mpStunGrenadeHolder != nullptr)
        mpStunGrenadeHolder->mbCanUseStunGrenade = 0;
    mpStunGrenadeHolder = maMembers[MathUtil::smRandGen.Rand() % maMembers.GetCount()];
    BU_ASSERT(mpStunGrenadeHolder != nullptr, "token members are live banks");
    mpStunGrenadeHolder->mbCanUseStunGrenade = 1;
}

// Shuffles the candidates while walking them, so each is tried at most once in random order until
// one accepts. The list is reordered in place, and positions in maRange mean nothing from one
// update to the next.
void TokenManager::UpdateRangeSlot(RangeTokenSlot& slot, float, const BankList& banks)
{
    const float widthFactor = ArgFloat(kArgRangeWidthFactor);
    const unsigned count = maRange.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned m = i + MathUtil::smRandGen.Rand() % (count - i);
        if (m != i)
            MathUtil::Swap(maRange[i], maRange[m]);
        EnemyKnowledgeBank& bank = *maRange[i].mpBank;
        // The order matters: the cheap flag test spares the path test, and the offer comes last
        // because an enemy that accepts must be given the token.
        if ((bank.muiStateFlags & kRangeUnavailable) != 0 ||
            !ValidatePath(bank.mvPosition, bank, banks, widthFactor, true, true) ||
            !Accepts(bank.mhOwner, kMsgOfferRangeToken))
            continue;
        slot.mhHolder = bank.mhOwner;
        // The flag is part of kRangeUnavailable, so this enemy cannot be drawn for a second slot.
        bank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        return;
    }
}

void TokenManager::GiveMeleeToken(const BankList& banks)
{
    BU_ASSERT(mhMeleeHolder == kNoGameObjHandle, "the melee token is granted only while nobody holds it");
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    const float margin = ArgFloat(kArgViewMargin);
    float fov = 0.0f;
    float aspect = 0.0f;
    if (gpAPICamera != nullptr) {
        fov = gpAPICamera->GetFOVAngle(camera, nullptr);
        aspect = gpAPICamera->GetAspectRatio(camera, nullptr);
    }
    // The angle is used as the full vertical field of view in radians, and the horizontal half
    // angle follows from the aspect ratio. For 90 degrees at 16:9 the tangent is 1, the vertical
    // cosine 0.707, and the horizontal half angle about 60.6 degrees with cosine 0.49. A positive
    // margin raises both cosines, which stands for a narrower view.
    const float halfTan = std::tan(fov * kfHalf);
    const float cosVertical = std::cos(fov * kfHalf) + margin;
    const float cosHorizontal = std::cos(std::atan(aspect * halfTan)) + margin;

    // Screen positions are taken once before sorting, so the comparison works on fixed values and
    // makes no camera calls.
    for (EnemyTokenData& candidate : maMelee) {
        BUVector3 screen(0.0f, 0.0f, 0.0f);
        if (gpAPICamera != nullptr)
            gpAPICamera->WorldToScreen(camera, nullptr, SphereCentre(candidate.mpBank->mhOwner), 0, screen);
        candidate.mfScreenX = screen.x;
        candidate.mfScreenY = screen.y;
        candidate.mfScreenDepth = screen.z;
    }
    // Sorts the entries themselves, so the had-token mark travels with its enemy. Without the
    // utility interface the present order stands.
    if (gpAPIUtil != nullptr)
        gpAPIUtil->QuickSort(&LessPriority, maMelee.GetData(), sizeof(EnemyTokenData), maMelee.GetCount());

    const float widthFactor = ArgFloat(kArgMeleeWidthFactor);
    const uint32_t grantsBeforeClear =
        GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgGrantsBeforeClear, 0) : 0u;
    for (EnemyTokenData& candidate : maMelee) {
        EnemyKnowledgeBank& bank = *candidate.mpBank;
        // As for range, the offer comes last. Melee also requires the enemy to be in view, and its
        // path test uses neither the exception for a high hero nor the facing cone.
        if ((bank.muiStateFlags & kMeleeUnavailable) != 0 ||
            !MathUtil::IsInFrustumOptimize(camera, SphereCentre(bank.mhOwner), cosVertical, cosHorizontal,
                                           MathUtil::kuiNoBone) ||
            !ValidatePath(bank.mvPosition, bank, banks, widthFactor, false, false) ||
            !Accepts(bank.mhOwner, kMsgOfferMeleeToken))
            continue;
        bank.muiStateFlags |= EnemyKnowledgeBank::kFlagHasToken;
        mhMeleeHolder = bank.mhOwner;
        if (candidate.mbHadToken != 0 || muiGrantCount > grantsBeforeClear)
            for (EnemyTokenData& other : maMelee)
                other.mbHadToken = 0;
        ++muiGrantCount;
        // Set after the marks may have been cleared, so the new holder keeps its own and sorts
        // behind the others next time.
        candidate.mbHadToken = 1;
        return;
    }
}

// True puts a before b. Enemies without the mark come first, then those in front of the camera,
// then the screen position decides; two marked enemies count as equal.
bool TokenManager::CompareEnemyPriority(const EnemyTokenData& a, const EnemyTokenData& b)
{
    if (a.mbHadToken != 0)
        return false;
    if (b.mbHadToken != 0)
        return true;
    // A negative depth is taken as behind the camera. When just one of the two is behind, the
    // other goes first.
    const bool aBehind = a.mfScreenDepth < 0.0f;
    const bool bBehind = b.mfScreenDepth < 0.0f;
    if (aBehind != bBehind)
        return bBehind;
    const float ax = a.mfScreenX - kfScreenCentre;
    const float bx = b.mfScreenX - kfScreenCentre;
    // Screen x of 0.4 and 0.6 are 0.2 apart, so the smaller y goes first. At 0.1 and 0.55 they are
    // 0.45 apart, and 0.55 wins with a distance of 0.05 from the centre against 0.4.
    if (std::fabs(ax - bx) < kfSameColumn)
        return a.mfScreenY < b.mfScreenY;
    return std::fabs(ax) < std::fabs(bx);
}

// The corridor from p to the hero: enemies inside the circle through both
// that stand within the half width of the line, or (with checkCone) that
// face the hero, are in the way.
bool TokenManager::ValidatePath(const BXVector3& p, const EnemyKnowledgeBank& bank, const BankList& banks,
                                float widthFactor, bool allowHighHero, bool checkCone) const
{
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    if (allowHighHero && (PlayerData::smuiHeroStateFlags & kHeroHighStates) != 0) {
        // An enemy without a combat slot is measured from height 0, so the hero then has to be
        // above 3 for the path to count as free.
        const float slotHeight = bank.mpCombatSlot != nullptr ? bank.mpCombatSlot->mvPosition.y : 0.0f;
        if (hero.y > slotHeight + kfHeroHighAbove)
            return true;
    }
    // The test is flat, in x and z. The circle is centred halfway between p and the hero, and its
    // radius is half their distance, so enemies behind p or beyond the hero fall outside.
    const float mx = (p.x + hero.x) * kfHalf;
    const float mz = (p.z + hero.z) * kfHalf;
    const float hx = mx - hero.x;
    const float hz = mz - hero.z;
    const float radiusSq = hx * hx + hz * hz;
    const float length = std::sqrt(radiusSq);
    float nx = 0.0f;
    float nz = 1.0f;
    // When p and the hero coincide the line has no direction; the preset normal stays and the
    // division by zero is avoided.
    if (length >= kfDegenerateLength) {
        nx = -hz / length;
        nz = hx / length;
    }
    const float halfWidth = bank.mfOwnRadius * widthFactor;
    for (uint32_t i = 0; i < banks.muiCount; ++i) {
        const AIBaseKnowledgeBank* other = banks.mpItems[i];
        // The enemy's own bank must be skipped: with p at its position it lies on the rim of the
        // circle and exactly on the line, and would block itself.
        if (other == nullptr || other->mhOwner == bank.mhOwner)
            continue;
        const BXVector3& q = other->mvPosition;
        const float qx = mx - q.x;
        const float qz = mz - q.z;
        if (qx * qx + qz * qz > radiusSq)
            continue;
        // The line runs through the circle's centre, so the offset along the normal is the
        // distance from the line. With p at (0, 0), the hero at (0, 10) and another enemy at (0.8,
        // 4), the normal is (1, 0) and the distance 0.8, which blocks a half width of 1.
        if (std::fabs(qx * nx + qz * nz) <= halfWidth)
            return false;
        if (!checkCone)
            continue;
        // The heading's own tilt is replaced by the height difference to the hero before both
        // directions are normalised.
        BXVector3 facing(other->mvAxisZ.x, hero.y - q.y, other->mvAxisZ.z);
        facing.Normalize();
        BXVector3 toHero = hero - q;
        toHero.Normalize();
        const float dot = facing * toHero;
        // A cone of 30 degrees stores 0.866. On level ground an enemy turned 20 degrees away from
        // the hero gives 0.94 and blocks, while one turned 40 degrees gives 0.77 and does not.
        if ((mfConeCos >= 0.0f && dot > mfConeCos) || (mfConeCos < 0.0f && dot < mfConeCos))
            return false;
    }
    return true;
}
