// The prototype boss's great beam and the eyes that aim it. In an attack
// the eyes' thin pointer beams sweep round the hero in a figure eight while
// an aim point chases him; once a pointer touches him, or the lock time is
// over, the pointers close in while the attack charges, then the main beam
// fires from the cannon bone at the aim point. Alongside, the eyes run a
// dodge challenge; eyes can be punched and destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"
#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

// Forward declarations are enough for both types, because this header names them only through
// pointers and references.
class ProtoBoss;
struct PSRayIntersectionOut;

namespace ParamDescBlocks {

// Adds no data members to BaseArgs: the constants are byte offsets for reading a settings block of
// kSize (0x8c) bytes. The named fields are not contiguous; 0x14 and 0x40 have no name here, so a
// new field cannot simply take the next number in the list.
struct Destroyer01MegaLaserSettingsArgs : BaseArgs {
    static constexpr size_t kChargeActions = 0x0c;
    static constexpr size_t kFireActions = 0x10;
    static constexpr size_t kFirstImpactActions = 0x18;
    static constexpr size_t kEyes = 0x1c;
    static constexpr size_t kEyeDestroyedActions = 0x20;
    static constexpr size_t kChargeSound = 0x24;
    static constexpr size_t kMaterial0 = 0x28;
    static constexpr size_t kAnim0 = 0x2c;
    static constexpr size_t kMaterial1 = 0x30;
    static constexpr size_t kAnim1 = 0x34;
    static constexpr size_t kAnim2 = 0x38;
    static constexpr size_t kAnim3 = 0x3c;
    static constexpr size_t kMaterial2 = 0x44;
    static constexpr size_t kAnim4 = 0x48;
    static constexpr size_t kDodgeEndActions = 0x4c;
    static constexpr size_t kMaterial3 = 0x50;
    static constexpr size_t kAnim5 = 0x54;
    static constexpr size_t kDodgeBeginActions = 0x58;
    static constexpr size_t kHurtLow = 0x5c;
    static constexpr size_t kHurtHigh = 0x60;
    static constexpr size_t kEyePunchedActions = 0x64;
    static constexpr size_t kDodgeNoTargetActions = 0x68;
    static constexpr size_t kBeamSound = 0x6c;
    static constexpr size_t kLockActions = 0x70;
    static constexpr size_t kChargeSpottedActions = 0x74;
    static constexpr size_t kDodgeHitActions = 0x78;
    static constexpr size_t kMainBeam = 0x7c;
    static constexpr size_t kEyeChargedActions = 0x80;
    static constexpr size_t kEyeChargeEndActions = 0x84;
    static constexpr size_t kHeroHitActions = 0x88;
    static constexpr size_t kSize = 0x8c;
    // Eye element.
    static constexpr size_t kEyeObject = 0x0c;
    // Eye offsets count from the start of one eye element, not of the settings block. That is why
    // kEyeObject and kChargeActions can both be 0x0c without meaning the same bytes.
    static constexpr size_t kEyeDestroyedGeometry = 0x10;
    static constexpr size_t kEyeBeamTemplate = 0x14;
    static constexpr size_t kEyeBeamStartBone = 0x18;
    static constexpr size_t kEyeBeamEndBone = 0x1c;
    static constexpr size_t kEyeOriginBone = 0x20;
    // This is the stride of the eye list: element 3 starts 3 * 0x24 = 0x6c bytes into it. The last
    // named field, at 0x20 and four bytes long, ends exactly on this size, so a further field has
    // to raise it.
    static constexpr uint32_t kEyeSize = 0x24;
    // Main beam block.
    static constexpr size_t kMainBeamObject = 0x14;
    // Counted from the start of the main beam's own block, like the hurt and sound offsets below,
    // which are each relative to their block.
    static constexpr size_t kMainBeamStartBone = 0x18;
    static constexpr size_t kMainBeamEndBone = 0x1c;
    static constexpr size_t kMainBeamAimBone = 0x20;
    // Custom hurt block: three animation cues.
    static constexpr size_t kHurtCue0 = 0x0c;
    static constexpr size_t kHurtCue1 = 0x18;
    static constexpr size_t kHurtCue2 = 0x1c;
    // Sound block.
    static constexpr size_t kSoundBone = 0x0c;
    static constexpr size_t kSoundStart = 0x10;
    static constexpr size_t kSoundStop = 0x14;
    // As the last named sound field it sets how much of the block must be readable: 0x18 + 4 =
    // 0x1c bytes.
    static constexpr size_t kSoundParameter = 0x18;
};

} // namespace ParamDescBlocks

// The module keeps a separate current state in each of three slots, for the attack, the eyes and
// the ring, so an eye warning can run while the main beam charges. The ten eyes and the main beam
// share one record type. SetParams supplies the settings, BindBoss the boss pointer, and the
// boss's level records hold the timings and damage that LevelFloat and LevelWord read.
class ProtoBoss_MegaLaserModule : public BossModule {
public:
    using SettingsArgs = ParamDescBlocks::Destroyer01MegaLaserSettingsArgs;

    // One record serves an eye with its pointer beam as well as the main beam. The handles start
    // as "no object", so a record that was never filled can be told from a live one.
    struct Laser {
        GameObjHandle mhBeam = kNoGameObjHandle;
        GameObjHandle mhEye = kNoGameObjHandle;
        ResourceHandle mhGeometry = kNoResourceHandle;
        ResourceHandle mhDestroyedGeometry = kNoResourceHandle;
        uint32_t muiStartBone = 0;
        uint32_t muiEndBone = 0;
        uint32_t muiOriginBone = 0;
        // Holds eye bits or main beam bits, depending on which record this is. The two sets do not
        // overlap (0x01, 0x04 and 0x08 against 0x02 and 0x10), and a new bit should keep it that
        // way, since nothing in the record says which kind it is.
        uint8_t muiFlags = 0;
        BXVector3 mOrigin;
        BXVector3 mEnd;
        uint32_t muiShotWord = 0;
        VariableSFX mSound;
    };

    // The states of the three slots share one numbering, so a value identifies a state without
    // naming its slot. STATE_COUNT is no state: it is one past the last value and has to grow with
    // any addition.
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_LOCK = 1,
        STATE_CHARGING = 2,
        STATE_FIRING = 3,
        STATE_EYE_FEEDBACK_ON = 4,
        STATE_EYE_FEEDBACK_OFF = 5,
        STATE_EYE_DODGE_WARNING = 6,
        STATE_EYE_RING_FEEDBACK_ON = 7,
        STATE_EYE_RING_FEEDBACK_OFF = 8,
        STATE_EYE_RING_FEEDBACK_WARNING = 9,
        STATE_COUNT = 10,
    };
    static constexpr uint32_t kSlotAttack = 0;
    static constexpr uint32_t kSlotEyes = 1;
    static constexpr uint32_t kSlotRing = 2;
    static constexpr uint32_t kSlotCount = 3;

    // Besides being the size of maEyes, this is FindEye's answer when nothing matches, so a result
    // must be tested against it before it is used as an index.
    static constexpr uint32_t kEyeCount = 10;
    // Ten eyes make two groups of five; changing either number alone would break that split.
    static constexpr uint32_t kEyeGroupSize = 5;
    // Negative, so the fields that hold an eye index or this value have to stay signed.
    static constexpr int32_t kNoEye = -1;
    // Eye flags.
    static constexpr uint8_t kEyeDestroyed = 0x01;
    static constexpr uint8_t kEyePunched = 0x04;
    // Separate from kEyeDestroyed, so being out of play and being destroyed can be set and tested
    // independently.
    static constexpr uint8_t kEyeOutOfPlay = 0x08;
    // Main beam flags.
    static constexpr uint8_t kBeamFirstImpact = 0x02;
    static constexpr uint8_t kBeamHeroHit = 0x10;
    // Module flags.
    static constexpr uint8_t kFlagCameraTarget = 0x01;
    static constexpr uint8_t kFlagHeroSpotted = 0x02;
    static constexpr uint8_t kFlagPointersOn = 0x04;
    static constexpr uint8_t kFlagEyeGroupGone = 0x08;
    static constexpr uint8_t kFlagDodgeSuccess = 0x10;
    static constexpr uint8_t kFlagFixedMode = 0x20;
    static constexpr uint8_t kFlagChargeActionsFired = 0x40;
    // With this bit all eight bits of the module flag byte are taken. A ninth flag needs a wider
    // muiFlags, and with it wider types in GetModuleFlags and ClearModuleFlags.
    static constexpr uint8_t kFlagHeroOnEyeNotice = 0x80;

    // The boss's level records and their fields.
    static constexpr size_t kBossArgLevels = 0xb0;
    // Level offsets count from the start of one level record, while kBossArgLevels above locates
    // the list of records in the boss's arguments.
    static constexpr size_t kLevelChargeTime = 0x0c;
    static constexpr size_t kLevelFiringTime = 0x10;
    static constexpr size_t kLevelSweepRadius = 0x14;
    static constexpr size_t kLevelDamage = 0x18;
    static constexpr size_t kLevelHitType = 0x1c;
    static constexpr size_t kLevelRumble = 0x24;
    static constexpr size_t kLevelAimSpeedCurve = 0x28;
    static constexpr size_t kLevelAimExtensionCurve = 0x2c;
    static constexpr size_t kLevelDodgeWindow = 0x30;
    static constexpr size_t kLevelDodgeDamage = 0x34;
    static constexpr size_t kLevelHurtLaunchSpeed = 0x38;
    static constexpr size_t kLevelDodgeDelayLow = 0x44;
    static constexpr size_t kLevelDodgeDelayHigh = 0x48;
    static constexpr size_t kLevelDodgeShortening = 0x50;
    static constexpr size_t kLevelLockTime = 0x54;
    static constexpr size_t kLevelCloseInTime = 0x60;
    // Stride between level records: 0x64 is 100 bytes, so record 2 starts at byte 200 of the list.
    // The last named field, at 0x60, fills the final four bytes.
    static constexpr uint32_t kLevelSize = 0x64;

    // Actions.
    static constexpr uint32_t kActMode = 0xB81F91BC;
    static constexpr uint32_t kActLevel = 0x15F04FD8;
    static constexpr uint32_t kActTargetEye = 0x91AACF72;
    static constexpr uint32_t kActNoTarget = 0x3F170829;
    static constexpr uint32_t kActPunch = 0x3BC56527;
    static constexpr uint32_t kActEyeGroupGone = 0x8C855919;
    static constexpr uint32_t kActCameraTargetDestroy = 0x69256BB3;
    static constexpr uint32_t kActCameraTarget = 0xE43298D1;
    static constexpr uint32_t kActCameraTargetOff = 0x8BE80F92;
    static constexpr uint32_t kActDodgeSuccess = 0x0CF55CB1;
    static constexpr uint32_t kActShortenDelay = 0xFC8BAE75;
    // Messages.
    static constexpr uint32_t kMsgRingWarning = 0x141DFD21;
    static constexpr uint32_t kMsgRingOn = 0x5AC1EDAF;
    static constexpr uint32_t kMsgRingOff = 0xC357FEB4;
    static constexpr uint32_t kMsgDestroyEye = 0xDA938A00;
    static constexpr uint32_t kMsgDestroyEyeGroup = 0x9E7F0418;
    static constexpr uint32_t kMsgAttackStarted = 0x60E5E4FA;
    static constexpr uint32_t kMsgHeroOnEye = 0x45B32027;
    static constexpr uint32_t kMsgDodgeWarningOn = 0xC5845BAA;
    static constexpr uint32_t kMsgDodgeWarningOff = 0xA57BC60D;
    static constexpr uint32_t kCannonBoneName = 0x72ADDC9B;
    static constexpr uint32_t kHurtCameraName = 0x15880233;
    // Even with all 100 nodes in use, 107 buckets keep the average below one entry per bucket
    // (about 0.93).
    static constexpr uint32_t kHitSetBuckets = 107;
    static constexpr uint32_t kHitSetNodes = 100;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    ProtoBoss_MegaLaserModule();
    ~ProtoBoss_MegaLaserModule() override;

    // The boss: its knowledge, aiming cone and hero answers.
    void BindBoss(ProtoBoss* boss) { mpBoss = boss; }
    bool SetParams(const SettingsArgs& settings);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Reaches only the attack slot, as does GetState; the eye and ring slots keep whatever state
    // they are in.
    void SetState(uint32_t state) { SetNextState(state, kSlotAttack); }
    uint32_t GetState() const { return GetCurrentState(kSlotAttack); }
    void DestroyEyes();
    void DestroyEye(uint32_t eye);
    void HandleEyePunch(GameObjHandle object);
    bool IsEyeIntact(uint32_t eye) const;
    // The eye whose object is the handle, kEyeCount when none.
    uint32_t FindEye(GameObjHandle object) const;

    uint8_t GetModuleFlags() const { return muiFlags; }
    // Clears just the bits that are passed in: 0x86 cleared with 0x04 leaves 0x82. The cast is
    // needed because ~ and & work on int.
    void ClearModuleFlags(uint8_t flags) { muiFlags = static_cast<uint8_t>(muiFlags & ~flags); }
    const BXVector3& GetAimPoint() const { return mAimPoint; }
    // What the hero last said it holds on to (-1 none).
    GameObjHandle GetHeroAnswer() const { return mhHeroAnswer; }
    // An index out of range yields eye 0 rather than an error. A failed FindEye, which answers
    // kEyeCount, would therefore read the first eye's record unless the caller checks it first.
    const Laser& GetEye(uint32_t eye) const { return maEyes[eye < kEyeCount ? eye : 0]; }
    const Laser& GetMainBeam() const { return mMain; }
    // The number of eyes in use, zero by default, as opposed to kEyeCount, the fixed size of the
    // array.
    uint32_t GetEyeCount() const { return muiEyeCount; }
    // Can be kNoEye. Passed on to GetEye, -1 turns into a huge unsigned index and comes back as
    // eye 0, so test for it first.
    int32_t GetTargetedEye() const { return miTargetedEye; }
    float GetDodgeDelay() const { return mfDodgeDelay; }
    float GetDodgeTimer() const { return mfDodgeTimer; }
    uint32_t GetLevelIndex() const { return muiLevelIndex; }

private:
    // The handlers follow two signatures: enter and exit take the number of the state on the other
    // side of the change, updates take the frame time. The base class calls them through member
    // pointers, so these signatures cannot vary.
    void EnterLock(uint32_t previous);
    void UpdateLock(float dt);
    void PostPhysicUpdateLock(float dt);
    void EnterCharging(uint32_t previous);
    void UpdateCharging(float dt);
    void ExitCharging(uint32_t next);
    void PostPhysicUpdateCharging(float dt);
    void EnterFiring(uint32_t previous);
    void UpdateFiring(float dt);
    void ExitFiring(uint32_t next);
    void PostPhysicUpdateFiring(float dt);
    void EnterEyeFeedbackOn(uint32_t previous);
    void EnterEyeFeedbackOff(uint32_t previous);
    void UpdateEyeFeedback(float dt);
    void EnterEyeDodgeWarning(uint32_t previous);
    void UpdateEyeDodgeWarning(float dt);
    void ExitEyeDodgeWarning(uint32_t next);
    void EnterEyeRingFeedbackOn(uint32_t previous);
    void EnterEyeRingFeedbackOff(uint32_t previous);
    void EnterEyeRingFeedbackWarning(uint32_t previous);
    void UpdateEyeRingFeedbackWarning(float dt);

    uint32_t LevelCount() const;
    void UpdatePreset();
    // Takes one of the kLevel offsets. The offset carries no type, so the caller must choose
    // between this and LevelWord to suit the field.
    float LevelFloat(size_t offset) const;
    uint32_t LevelWord(size_t offset) const;
    void DrawDodgeDelay();
    void ComputeAimPos();
    void AskHero();
    void ShowEyeBeams();
    void UpdateFixedBeams();
    void UpdatePointers(const BXVector3& centre, float radius);
    // Although the module itself is const here, the laser and the hit are plain references, so the
    // cast can hand back results through both as well as through the return value.
    bool RayCast(Laser& laser, const BXVector3& front, PSRayIntersectionOut& hit) const;
    void PlaceBones(const Laser& laser) const;
    void ShowBeam(const Laser& laser, bool on) const;
    bool InPlay(const Laser& eye) const;
    void PlayEyeAnim(const Laser& eye, uint32_t state) const;
    void PlayEyeAnims(uint32_t state) const;
    void PlayRingAnim(const Laser& eye) const;
    void PlayRingAnims() const;
    void SendHurt(const Laser& eye);
    BXVector3 HeroPos() const;
    BXVector3 CameraPos() const;
    void PostHero(uint32_t id) const;
    void SetUpSound(VariableSFX& sound, size_t field, GameObjHandle owner) const;
    void FireActions(size_t field, GameObjHandle sender = kNoGameObjHandle) const;

    uint8_t muiFlags = 0;
    Laser maEyes[kEyeCount];
    Laser mMain;
    uint32_t muiEyeCount = 0;
    float mfTimer = 0.0f;
    float mfLockTime = 0.0f;
    float mfAimSpeed = 0.0f;
    float mfAimExtension = 0.0f;
    BXVector3 mAimPoint;
    // Starts as the unit vector along +Z, so it is a usable direction even before an aim has been
    // computed.
    BXVector3 mAimDirection{0.0f, 0.0f, 1.0f};
    ResourceHandle mhAimSpeedCurve = kNoResourceHandle;
    ResourceHandle mhAimExtensionCurve = kNoResourceHandle;
    // Points at the settings instead of holding them, so the block must stay in place for as long
    // as the pointer is used.
    const SettingsArgs* mpSettings = nullptr;
    uint32_t muiLevelIndex = 0;
    const BaseArgs* mpLevel = nullptr;
    StaticHashMap<uint8_t, kHitSetBuckets, kHitSetNodes> mHitSet;
    VariableSFX mChargeSound;
    VariableSFX mWarningSound;
    // Four materials and six animations, matching kMaterial0 to kMaterial3 and kAnim0 to kAnim5 in
    // the settings.
    uint32_t mauiMaterials[4] = {};
    uint32_t mauiMaterialAnims[6] = {};
    float mfDodgeWarningTimer = 0.0f;
    float mfDodgeWarningDuration = 0.0f;
    float mfRingTimer = 0.0f;
    float mfRingDuration = 0.0f;
    int32_t miTargetedEye = kNoEye;
    int32_t miLastTargetedEye = kNoEye;
    VNCustomHitData maHurts[2];
    float mfDodgeTimer = 0.0f;
    float mfDodgeDelay = 0.0f;
    uint32_t muiRingSteps = 0;
    // This and the next field have no default value, unlike their neighbours, so the constructor
    // has to set both before anything reads them.
    uint32_t muiDodgeTingle;
    uint32_t muiChargeTingle;
    GameObjHandle mhHeroAnswer = kNoGameObjHandle;
    // Null until BindBoss is called.
    ProtoBoss* mpBoss = nullptr;
    float mfFrameStep = 0.0f;
};
