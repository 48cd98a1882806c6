// The hunter's body parts, motion trails, effect emitter and sounds.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using BonePairs = HunterBodyPart::BonePairs;

// Where a part's template name lies: in the settings record or the
// hunter's own arguments.
enum TemplateSource_e : uint8_t { FROM_SETTINGS, FROM_ARGS };

// Both members are name CRCs, not indices; InitializeBodyParts looks up part on the copied object
// and hunter on the hunter. The first pair of a list also gives the bone the part hangs on, so it
// must stay first.
struct BonePair {
    uint32_t part;
    uint32_t hunter;
};

// index is the slot in maBodyParts, not the row in kParts: the third row fills slot 4. offset
// counts from the start of the record that source picks, so the same number means another field in
// the settings than in the arguments.
struct PartLayout {
    uint32_t index;
    TemplateSource_e source;
    size_t offset;
    bool redirected;
    const BonePair* pairs;
    uint32_t pairCount;
};

constexpr BonePair kPart0[] = {{0x49E9FB35, 0x5F38C05B}};
constexpr BonePair kPart1[] = {{0x2A0F3ECA, 0x97FB1515}, {0x8FADD198, 0x8FADD198}, {0x75A2ECFB, 0x75A2ECFB},
                               {0x9335644F, 0x9335644F}, {0x693A592C, 0x693A592C}, {0x5F7A6283, 0x5F7A6283},
                               {0xA5755FE0, 0xA5755FE0}, {0x3B16A787, 0x3B16A787}, {0xC1199AE4, 0xC1199AE4},
                               {0xD8E27E4C, 0xD8E27E4C}, {0x22ED432F, 0x22ED432F}};
constexpr BonePair kPart2[] = {{0xEABBD431, 0xB7CE16E8},
                               {0xB7CE16E8, 0xB7CE16E8},
                               {0x55B52F6D, 0x55B52F6D},
                               {0xE02B7F67, 0xE02B7F67},
                               {0xA14F303D, 0xA14F303D}};
constexpr BonePair kPart3[] = {{0xEABBD431, 0x4DC12B8B},
                               {0xB7CE16E8, 0x4DC12B8B},
                               {0x55B52F6D, 0xAFBA120E},
                               {0xE02B7F67, 0x1A244204},
                               {0xA14F303D, 0x5B400D5E}};
constexpr BonePair kPart4[] = {{0xCBE8B6DA, 0x61F42BBE}};
constexpr BonePair kPart5[] = {{0xBCF0AE85, 0xA710E6BB}};
constexpr BonePair kPart6[] = {{0x65537F97, 0xA710E6BB}};
constexpr BonePair kPart7[] = {{0xED29E986, 0xA9DA19B7}, {0x1858B50F, 0xDB4B1B95}, {0x51C99F49, 0xA14F303D},
                               {0xABC6A22A, 0x5B400D5E}, {0xA32F9962, 0xE791743E}, {0x5920A401, 0x1D9E495D},
                               {0xC7435C66, 0x83FDB13A}, {0x3D4C6105, 0x79F28C59}, {0x64034821, 0xA710E6BB},
                               {0xFC8D30CC, 0x042899F0}};

// Taking the array by reference keeps its length in the type, so a list longer than the 12 snap
// helpers stops the build instead of losing pairs in HunterBodyPart::Initialize.
template <size_t N>
constexpr uint32_t CountOf(const BonePair (&)[N])
{
    static_assert(N <= HunterBodyPart::kMaxBonePairs, "too many bone pairs for a body part");
    return static_cast<uint32_t>(N);
}

// In the order the parts are made; parts 2 and 3 share one template.
constexpr PartLayout kParts[Hunter::kBodyPartCount] = {
    {0, FROM_SETTINGS, 40, false, kPart0, CountOf(kPart0)},
    {1, FROM_SETTINGS, 32, false, kPart1, CountOf(kPart1)},
    {4, FROM_SETTINGS, 56, false, kPart4, CountOf(kPart4)},
    {2, FROM_SETTINGS, 48, false, kPart2, CountOf(kPart2)},
    {3, FROM_SETTINGS, 48, false, kPart3, CountOf(kPart3)},
    {5, FROM_ARGS, 232, false, kPart5, CountOf(kPart5)},
    {6, FROM_ARGS, 236, true, kPart6, CountOf(kPart6)},
    {7, FROM_ARGS, Hunter::kArgWebPartTemplate, true, kPart7, CountOf(kPart7)},
};

constexpr unsigned int kCopyPlain = 0;
constexpr unsigned int kActivateOff = 0;
// Emitter copies: particles placed in world space, the particle pool
// sized by the emission's capacity, near distances for the hunter.
constexpr uint32_t kEmissionWorldSpace = 0x100;
constexpr float kEmissionFarDistance = 350.0f;
constexpr float kEmissionFarFade = 300.0f;
constexpr uint32_t kEmitterFlagAutoStart = 1;

// Sound records: the first element of a block array.
constexpr size_t kSoundBone = 12;
constexpr size_t kSoundStart = 16;
constexpr size_t kSoundStop = 20;
constexpr size_t kSoundParameter = 24;

// Fly sound: the smoothed speed follows the flight speed at this rate; a
// change faster than the threshold starts the second sound, at most once a
// cooldown.
constexpr float kfSpeedSmoothing = 12.0f;
constexpr float kfSpeedJumpRate = 1000.0f;
constexpr float kfSecondSoundCooldown = 1.0f;

} // namespace

// Each slot is emptied before its template is looked up, so a missing name, template or copy
// leaves the slot without an object, and that part's Update returns at once. A null info costs
// just the parts named in the settings; those named in the arguments are still made.
void Hunter::InitializeBodyParts(const HunterInfo* info)
{
    const BaseArgs* settings = info != nullptr ? info->mpSettings : nullptr;
    for (const PartLayout& layout : kParts) {
        BU_ASSERT(layout.index < kBodyPartCount, "body part index past the table");
        maBodyParts[layout.index].Release();
        const uint32_t name =
            layout.source == FROM_SETTINGS
                ? (settings != nullptr ? settings->ReadField<uint32_t>(layout.offset, kNoName) : kNoName)
                : Arg(layout.offset);
        const GameObjHandle source =
            name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name) : kNoGameObjHandle;
        if (source == kNoGameObjHandle)
            continue;
        const GameObjHandle copy = gpAPIGameObj->Copy(source, nullptr, nullptr, kCopyPlain);
        if (copy == kNoGameObjHandle)
            continue;
        gpAPI3dObj->SetCamVelocityMaskObj(copy, nullptr, true);
        InitializeColPrim(copy, false);
        if (layout.redirected)
            gpAPILogic->RedirectMessageHandler(copy, nullptr, mhSelf, nullptr);
        BonePairs pairs;
        for (uint32_t i = 0; i < layout.pairCount; ++i) {
            const BonePair& pair = layout.pairs[i];
            // A bone index belongs to one object, so the first is looked up on the copy and the
            // second on the hunter, even where both CRCs are equal.
            pairs.PushBack({gpAPI3dObj->FindBoneIndexFromCRC(copy, nullptr, pair.part),
                            gpAPI3dObj->FindBoneIndexFromCRC(mhSelf, nullptr, pair.hunter)});
        }
        maBodyParts[layout.index].Initialize(copy, mhSelf, pairs);
    }
}

void Hunter::UpdateBodyParts(float dt)
{
    for (HunterBodyPart& part : maBodyParts)
        part.Update(dt);
}

const HunterBodyPart& Hunter::GetBodyPart(uint32_t index) const
{
    BU_ASSERT(index < kBodyPartCount, "body part index past the table");
    return maBodyParts[index];
}

bool Hunter::IsBodyPartObject(GameObjHandle object) const
{
    // Empty slots hold kNoGameObjHandle too, so without this test an unset handle would match the
    // first empty part.
    return object != kNoGameObjHandle &&
           std::any_of(std::begin(maBodyParts), std::end(maBodyParts),
                       [object](const HunterBodyPart& part) { return part.GetObject() == object; });
}

// The trails are set again on each call, but the emitter is made once: while mhEmitter holds a
// handle, the call ends after the trails.
void Hunter::InitializeMotionTrail()
{
    const uint32_t count = gpAPI3dObj->MotionTrailGetCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        // Just the trail at muiTrailIndex is enabled, and all of them are paused; an index at or
        // past count enables none.
        gpAPI3dObj->MotionTrailSetEnable(kSelf, nullptr, i == muiTrailIndex, i);
        gpAPI3dObj->MotionTrailSetPause(kSelf, nullptr, true, i);
    }
    if (mhEmitter != kNoGameObjHandle)
        return;
    const uint32_t name = Arg(kArgEmitter);
    const GameObjHandle source =
        name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, name) : kNoGameObjHandle;
    if (source == kNoGameObjHandle)
        return;
    // The template is switched off and the copy switched on, so the effect comes from the copy the
    // hunter owns. The parameter changes below are made on that copy.
    GLAPIGameObj::Activate(source, nullptr, kActivateOff);
    mhEmitter = gpAPIGameObj->Copy(source, nullptr, nullptr, kCopyPlain);
    if (mhEmitter == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(mhEmitter, nullptr, GLAPIGameObj::kActivateOn);
    const uint32_t emissions = gpAPIEmitter->GetEmissionCount(mhEmitter, nullptr);
    for (uint32_t i = 0; i < emissions; ++i) {
        EmissionParams params;
        if (!gpAPIEmitter->GetEmissionParams(mhEmitter, nullptr, i, params))
            continue;
        params.flags |= kEmissionWorldSpace;
        params.rate = static_cast<float>(params.capacity);
        params.farDistance = kEmissionFarDistance;
        params.farFade = kEmissionFarFade;
        gpAPIEmitter->SetEmissionParams(mhEmitter, nullptr, i, params);
    }
    gpAPIEmitter->RemoveFlags(mhEmitter, nullptr, kEmitterFlagAutoStart);
    gpAPILogic->RedirectMessageHandler(mhEmitter, nullptr, mhSelf, nullptr);
}

void Hunter::KillEmitter()
{
    if (mhEmitter != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhEmitter, nullptr);
    // Clearing the handle lets a later InitializeMotionTrail make a new emitter and turns a second
    // KillEmitter into a call that does nothing.
    mhEmitter = kNoGameObjHandle;
}

void Hunter::InitializeSFX()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    // Reads element 0 of the block at offset and hands its four fields to the sound together with
    // the hunter's handle. Without a record that sound keeps what it had, and the others are still
    // set up.
    const auto setUp = [this, args](VariableSFX& sound, size_t offset) {
        const BaseArgs* record = TriggerHelper::SubRecord(args, offset, 0);
        if (record == nullptr)
            return;
        sound.SetSFXData(record->ReadField<uint32_t>(kSoundStart, VariableSFX::kNone),
                         record->ReadField<uint32_t>(kSoundStop, VariableSFX::kNone),
                         record->ReadField<uint32_t>(kSoundBone, VariableSFX::kNone),
                         record->ReadField<uint32_t>(kSoundParameter, VariableSFX::kNone), mhSelf);
    };
    setUp(mFlySound, kArgFlySound);
    setUp(mSecondSound, kArgSecondSound);
    setUp(mImpactSound, kArgImpactSound);
}

// --- Sound states ---------------------------------------------------------------

void Hunter::EnterSFXFly(uint32_t)
{
    FireStateActions(STATE_SFX_FLY, kStateBlockEnter);
    mFlySound.Start();
    mfSecondSoundCooldown = 0.0f;
    // Starting from 0 makes the first timed frame see the whole flight speed as a jump: at speed
    // 40 and 0.02 s the rate is 2000, above the threshold of 1000, so the second sound starts
    // along with the fly sound.
    mfSmoothedFlySpeed = 0.0f;
}

void Hunter::UpdateSFXFly(float dt)
{
    const float speed = std::sqrt(mFlightVelocity.SquaredLength());
    mfSecondSoundCooldown -= dt;
    // A frame without time changes nothing.
    if (dt <= 0.0f)
        return;
    // The gap is measured against the smoothed speed from before this frame's blend, so it can
    // build up over several frames of steady acceleration. At 0.02 s it must exceed 20 to start
    // the sound. The early return above also keeps this division from a zero dt.
    if (mfSecondSoundCooldown < 0.0f && std::fabs(mfSmoothedFlySpeed - speed) / dt > kfSpeedJumpRate) {
        mSecondSound.Start();
        mfSecondSoundCooldown = kfSecondSoundCooldown;
    }
    // Never past the speed, whatever the frame time.
    const float blend = std::min(kfSpeedSmoothing * dt, 1.0f);
    // At 0.02 s the blend is 0.24, so a smoothed speed of 0 moves to 9.6 when the real speed is
    // 40. At 0.1 s the product 1.2 is cut to 1 and the speed is reached at once.
    mfSmoothedFlySpeed += (speed - mfSmoothedFlySpeed) * blend;
    mFlySound.UpdateVariable(mfSmoothedFlySpeed);
}

void Hunter::ExitSFXFly(uint32_t)
{
    FireStateActions(STATE_SFX_FLY, kStateBlockExit);
    mFlySound.Stop();
}

void Hunter::EnterSFXGround(uint32_t)
{
    // Unlike the fly state, this one drives no VariableSFX of its own; it just fires the actions
    // of its state block.
    FireStateActions(STATE_SFX_GROUND, kStateBlockEnter);
}

void Hunter::ExitSFXGround(uint32_t)
{
    FireStateActions(STATE_SFX_GROUND, kStateBlockExit);
}
