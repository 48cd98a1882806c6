// The scripted photo sequences of the photo module, run in the hero's slot
// 7 while another module moves the hero: the staged web rush, in which the
// photo lens flies ahead of the rushing hero and the player keeps him near
// the screen centre, and the timed sequence, whose shots are reviewed and
// saved together.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RGBA.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

// The values of the sequences, kept with the class so the folder's other
// sources see none of them.
struct VantorPhotoSequenceTuning {
    // Action records.
    static constexpr uint32_t kArgMode = 12;
    // Byte offsets into the action record. The time scale is a float and the targets are an array
    // of sub-records.
    static constexpr uint32_t kArgTimeScale = 16;
    static constexpr uint32_t kArgTargets = 24;
    static constexpr uint32_t kTargetName = 12;
    static constexpr uint32_t kTargetMinSize = 20;
    // With another mode value mbLookAtHero stays false, the look target stays at infinity and
    // UpdateWebRushLookTarget returns at once.
    static constexpr uint32_t kModeLookAtHero = 1;
    static constexpr uint32_t kArgShotsRequired = 12;
    // Colour bands of parameter block 0xA2901776.
    static constexpr uint32_t kBandArray = 36;
    static constexpr uint32_t kBandThreshold = 12;
    static constexpr uint32_t kBandColour = 20;
    // The three colour floats start at byte 20, so the last one ends at byte 32, the smallest
    // record that holds them all.
    static constexpr uint32_t kBandMinSize = 32;
    // The web-rush camera and its messages.
    static constexpr uint32_t kRushCameraName = 0xE63392C4;
    static constexpr uint32_t kMsgCameraFollow = 0xCADAAC28;   // u8
    static constexpr uint32_t kMsgCameraScripted = 0xBE774161; // u8
    static constexpr uint32_t kMsgCameraRange = 0xC1BCB5EC;    // f32, f32
    static constexpr uint32_t kMsgCameraRushEnd = 0x8C9B01B9;
    static constexpr uint32_t kMsgLookAt = 0x724DC00B;
    static constexpr uint32_t kMsgAddListened = 0x685093FF;
    static constexpr uint32_t kMsgRemoveListened = 0xFF438103;
    static constexpr float kfCameraRangeNear = 3.0f;
    static constexpr float kfCameraRangeFar = 9.0f;
    static constexpr float kfLookAtAngle = 0.7853982f;
    static constexpr uint8_t kLookAtFlags = 15;
    // Time scales.
    static constexpr uint32_t kRushTimeScaleFlags = 1;
    static constexpr float kfTimeScaleOut = 0.5f;
    // HUD.
    static constexpr uint32_t kSequenceHUDEntry = 26;
    static constexpr uint32_t kRushButton = 53;
    // Drift.
    static constexpr float kfFirstDrift = 1.5f;
    static constexpr float kfDriftLength = 3.0f;
    static constexpr float kfDriftAngleMin = 0.08726646f;
    static constexpr float kfDriftAngleRange = 0.1745329f;
    // This is 1/32767, so a draw of 32767 maps to almost exactly 1 and a draw of 0 to 0.
    static constexpr float kfRandScale = 3.05185e-5f;
    static constexpr float kfDriftDelayMin = 2.0f;
    static constexpr float kfDriftDelayRange = 2.0f;
    static constexpr float kfDriftSpan = 3.0f;
    // Look target and look-around.
    static constexpr float kfLookBeyond = 50.0f;
    static constexpr float kfSameSpot = 1e-6f;
    static constexpr float kfLookBlendRate = 0.5f;
    static constexpr uint32_t kInputLookX = 74;
    static constexpr uint32_t kInputLookY = 75;
    // Compared with the squared length of the input, so the dead zone ends at a deflection of
    // about 0.32, not 0.1.
    static constexpr float kfLookDeadZone = 0.1f;
    static constexpr float kfLookGain = 5.5f;
    // Lens placement.
    static constexpr float kfLensBehind = 0.5f;
    static constexpr float kfRayPullIn = 0.95f;
    static constexpr uint32_t kLensRayEnvironment = 3;
    static constexpr float kfScreenCentre = 0.5f;
    static constexpr float kfReticleCentred = 0.1f;
    static constexpr float kfReticleOffCentre = 0.05f;
    // Gauge.
    static constexpr float kfDrainRate = 2.0f;
    // This is 1/0.55: the extra drain reaches its full amount 0.55 beyond the centred distance.
    static constexpr float kfDrainSpread = 1.818182f;
    // This is 1/7.5, so a gauge of 7.5 or more shows as full.
    static constexpr float kfGaugeToRatio = 0.1333333f;
    static constexpr float kfIndicatorBand = 0.25f;
    static constexpr uint16_t kShotAllocTag = 1;
};
using VPSeq = VantorPhotoSequenceTuning;

// The web-rush camera's look-at request.
struct VantorPhotoLookAt_MsgData {
    float mfX;
    float mfY;
    float mfZ;
    uint8_t mbZero;
    float mfAngle;
    uint8_t mucFlags;
    uint8_t mbZeroB;
};
// The struct goes out as raw bytes with its sizeof, so its layout is part of the message. Three
// floats, a padded byte, the angle at 16 and two bytes with tail padding make 24.
static_assert(sizeof(VantorPhotoLookAt_MsgData) == 24);

// --- Colour bands and the gauge indicator ----------------------------------------------------

void VantorPhoto::LoadColourBands()
{
    // Cleared before the null check, so a missing parameter block leaves no bands rather than
    // those of an earlier load. ChooseColourBand then returns null and the reticle keeps its
    // default colour.
    mColourBands.Clear();
    if (mpColourBands == nullptr)
        return;
    const auto& bands = GLArgBlockArray<BaseArgs>::At(*mpColourBands, VPSeq::kBandArray);
    const uint32_t count = bands.GetCount(*mpColourBands, VPSeq::kBandMinSize);
    // Bands beyond the capacity of mColourBands are dropped.
    for (uint32_t i = 0; i < count && !mColourBands.IsFull(); ++i) {
        const BaseArgs* band = bands.Get(i);
        const float r = band->ReadField<float>(VPSeq::kBandColour, 0.0f);
        const float g = band->ReadField<float>(VPSeq::kBandColour + 4, 0.0f);
        const float b = band->ReadField<float>(VPSeq::kBandColour + 8, 0.0f);
        mColourBands.PushBack(
            ColourBand{band->ReadField<float>(VPSeq::kBandThreshold, 0.0f), BXVector4(r, g, b, 1.0f)});
    }
}

// Picks the band with the highest threshold strictly below the given time, so the bands may come
// in any order. With thresholds 1, 2 and 4, a time of 2.5 chooses 2, and a time of exactly 2 still
// chooses 1. Thresholds of zero or less are ignored, and null means that no band has been reached.
// The result points into mColourBands, so it must not be kept across a reload.
const VantorPhoto::ColourBand* VantorPhoto::ChooseColourBand(float offCentreTime) const
{
    const ColourBand* chosen = nullptr;
    for (const ColourBand& band : mColourBands) {
        if (band.mfThreshold <= 0.0f || band.mfThreshold >= offCentreTime)
            continue;
        if (chosen == nullptr || band.mfThreshold > chosen->mfThreshold)
            chosen = &band;
    }
    return chosen;
}

// Maps the gauge to a ratio from 0 to 1 and blends within one quarter of it. A gauge of 4.5 gives
// 0.6, which lies in the quarter from 0.5, so the colour is 0.4 of the way from orange to yellow.
// Neighbouring quarters share their end colour, so the colour does not jump at a border. Up to
// 0.25, a gauge of 1.875, it is plain red.
BXVector4 VantorPhoto::IndicatorColour(float gauge)
{
    const float f = std::clamp(gauge * VPSeq::kfGaugeToRatio, 0.0f, 1.0f);
    const float band = VPSeq::kfIndicatorBand;
    uint32_t from = kColourRed;
    uint32_t to = kColourRed;
    float start = 0.0f;
    if (f > 3.0f * band) {
        from = kColourYellow;
        to = kColourGreen;
        start = 3.0f * band;
    } else if (f > 2.0f * band) {
        from = kColourOrange;
        to = kColourYellow;
        start = 2.0f * band;
    } else if (f > band) {
        from = kColourRed;
        to = kColourOrange;
        start = band;
    } else {
        return RGBA(kColourRed).ToVector4();
    }
    RGBA out;
    MathUtil::InterpolateColor(RGBA(from), RGBA(to), (f - start) / band, out);
    return out.ToVector4();
}

// Moves the gauge that UpdateStagedWebRush tests for failure. It gains one unit per second while
// the hero is centred and loses two to four per second while he is not, so lost time costs at
// least double. The gauge has no upper limit here; the indicator clamps it for display.
void VantorPhoto::UpdateStagedWebRushHUD(float dt, bool centred, float dist)
{
    if (centred) {
        // A single centred update resets the time, so the colour bands start over at the next
        // slip.
        mfOffCentreTime = 0.0f;
        const BXVector4 green = RGBA(kColourGreen).ToVector4();
        mPhotoHUD.SetHudReticleColor(green);
        mPhotoHUD.SetStagedWebrushCenterColor(green);
        mfCentringGauge += dt;
    } else {
        mfOffCentreTime += dt;
        if (const ColourBand* band = ChooseColourBand(mfOffCentreTime)) {
            mPhotoHUD.SetHudReticleColor(band->mColour);
            mPhotoHUD.SetStagedWebrushCenterColor(band->mColour);
        } else {
            mPhotoHUD.ResetReticleColor();
            mPhotoHUD.ReinitializeSetStagedWebrushCenterColor();
        }
        // At 0.275 beyond the centred distance the spread is 0.5 and the gauge drains by 3 per
        // second; from 0.55 on it drains by 4.
        const float spread = std::clamp((dist - kfCentredDistance) * VPSeq::kfDrainSpread, 0.0f, 1.0f);
        mfCentringGauge -= VPSeq::kfDrainRate * dt * (spread + 1.0f);
    }
    mPhotoHUD.SetStagedWebrushHUDIndicator(IndicatorColour(mfCentringGauge));
}

// --- Starting the sequences ------------------------------------------------------------------

bool VantorPhoto::IsSequenceModule() const
{
    // Tells the start methods whether to claim the slot with a start state or to leave a running
    // module in place.
    const Vantor* hero = GetVantor();
    return hero != nullptr && hero->GetCurrentModule(kSequenceSlot) == this;
}

// Reports the outcome as one byte to the encounter results manager. A rush without ghosts or with
// an empty gauge sends kResultRushFailed, leaving the timed state sends kResultTimedLeft, and the
// end of the review sends 1 or 0.
void VantorPhoto::PostSequenceResult(uint8_t result) const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_ENCOUNTERRESULTS], nullptr, kMsgSequenceResult,
                                &result, sizeof(result), ENGINE_STATE_CURRENT_PHASE);
}

// The first rush of a sequence passes restart as false; the follow-on rushes from TargetReached
// pass true.
void VantorPhoto::StartRushTo(const WebRushGhost& ghost, bool restart)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebRush().SetNextGhost(ghost, true, nullptr, restart);
}

// Builds the list of ghosts first and claims the slot and the hero's main module after that, so a
// sequence without a usable target changes neither.
void VantorPhoto::HandlePhotoStartWRSequence(const BaseArgs* args)
{
    Vantor* hero = GetVantor();
    if (args == nullptr || hero == nullptr)
        return;
    // The answer is a whole PositionHelper.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(hero->GetHandle(), nullptr, kMsgSequenceStarting, &mSequenceStartPoint);
    mGhosts.Clear();
    // A failed rush leaves this flag set, which keeps StartTimedSequence from starting; a new rush
    // clears it here.
    mbSequenceFailed = false;
    mbLookAtHero = args->ReadField<uint32_t>(VPSeq::kArgMode, 0) == VPSeq::kModeLookAtHero;
    mfSequenceTimeScale = args->ReadField<float>(VPSeq::kArgTimeScale, 1.0f);
    const auto& targets = GLArgBlockArray<BaseArgs>::At(*args, VPSeq::kArgTargets);
    // Targets beyond kMaxGhosts are ignored.
    const uint32_t count = std::min<uint32_t>(targets.GetCount(*args, VPSeq::kTargetMinSize), kMaxGhosts);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = targets.Get(i)->ReadField<uint32_t>(VPSeq::kTargetName, kNoHandle);
        WebRushGhost ghost;
        // A target for which no ghost can be made is skipped. mGhosts can therefore be shorter
        // than the record's list, and mGhostIndex counts ghosts, not targets.
        if (ContextualGhostManager::CreateGhost(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name), &ghost))
            mGhosts.PushBack(ghost);
    }
    // Nothing to rush to: the sequence does not start.
    if (mGhosts.IsEmpty()) {
        PostSequenceResult(kResultRushFailed);
        return;
    }
    mGhostIndex = 0;
    // If the module already holds the slot, its state is not entered again; only the ghost list,
    // the index and the rush are renewed.
    if (!IsSequenceModule()) {
        muiStartState = STATE_STAGEDWEBRUSH;
        hero->SetNextModule(this, kSequenceSlot);
    }
    StartRushTo(mGhosts[0], false);
    // A dying hero keeps his death module; the web rush does not replace it.
    if (!hero->IsDeathCurrentOrNext())
        hero->SafeSetNextMainModule(&hero->GetWebRush());
}

// Drops the shots and counters of an earlier sequence even when the start is then refused because
// the rush failed. Without a record zero shots are required. If the timed state is already running
// it is not entered again, but its count starts from zero.
void VantorPhoto::StartTimedSequence(const BaseArgs* args)
{
    ReleaseSequenceShots();
    mucShotsTaken = 0;
    muiSaveIndex = 0;
    muiShotsRequired = args != nullptr ? args->ReadField<uint32_t>(VPSeq::kArgShotsRequired, 0) : 0;
    Vantor* hero = GetVantor();
    if (mbSequenceFailed || hero == nullptr)
        return;
    if (!IsSequenceModule()) {
        muiStartState = STATE_TIMEDSEQUENCE;
        hero->SetNextModule(this, kSequenceSlot);
    } else if (GetCurrentState(0) != STATE_TIMEDSEQUENCE) {
        SetNextState(STATE_TIMEDSEQUENCE, 0);
    }
}

// Both lists are tested before either is filled, so a texture and its image share the same index.
// On true the sequence owns both until ReleaseSequenceShots; on false nothing was stored and they
// remain the caller's.
bool VantorPhoto::AddTimedSequenceShot(uint32_t texture, const ShotImage& image)
{
    if (mShotTextures.IsFull() || mShotImages.IsFull())
        return false;
    mShotTextures.PushBack(texture);
    mShotImages.PushBack(image);
    ++mucShotsTaken;
    return true;
}

// --- Staged web rush -------------------------------------------------------------------------

void VantorPhoto::EnterStagedWebRush(uint32_t)
{
    Vantor* hero = GetVantor();
    const GameObjHandle self = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
    mGhostIndex = 0;
    // The hero listens to the scripted rush until TargetReached clears the listener at the last
    // ghost.
    WebRushScripted::SetListener(self, 0);
    // Started under the hero's handle, which ExitStagedWebRush must name again to stop it.
    TimeScaleManager::StartTimeScale(mfSequenceTimeScale, self,
                                     static_cast<Enums::TimeScalePriority_e>(kTimeScalePriority),
                                     VPSeq::kRushTimeScaleFlags, 0.0f, kTimeScaleHold, 1.0f, kNoGameObjHandle, 1.0f);
    const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, VPSeq::kRushCameraName);
    if (gpAPILogic != nullptr) {
        const uint8_t on = 1;
        const float range[2] = {VPSeq::kfCameraRangeNear, VPSeq::kfCameraRangeFar};
        gpAPILogic->PostMessage(camera, nullptr, VPSeq::kMsgCameraFollow, &on, sizeof(on), ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostMessage(camera, nullptr, VPSeq::kMsgCameraScripted, &on, sizeof(on),
                                ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostMessage(camera, nullptr, VPSeq::kMsgCameraRange, range, sizeof(range),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    mPhotoHUD.UseTimedSequenceHUD();
    mPhotoHUD.HideStandbyHint();
    mPhotoHUD.ShowStandbyHUD();
    mPhotoHUD.ShowHudReticle(true);
    mPhotoHUD.ShowStagedWebrushHUD();
    mPhotoHUD.ShowStagedWebrushGameplayHUD();
    // A first colour; UpdateStagedWebRushHUD replaces it with the one for the gauge.
    mPhotoHUD.SetStagedWebrushHUDIndicator(RGBA(kColourGreen).ToVector4());
    HUDManager::ShowHUDElement(VPSeq::kSequenceHUDEntry, false, true);
    BUVector3 heroPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(self, nullptr, nullptr, nullptr, nullptr, &heroPos);
    // Infinity stands for no target, which the IsValid tests are there to catch.
    const float none = INFINITY;
    // In the look-at mode the camera first aims at the spot where the hero stands now. As there is
    // no previous target, it aims there directly, without a blend.
    mLookTarget = mbLookAtHero ? BXVector3(heroPos) : BXVector3(none, none, none);
    mPrevLookTarget = BXVector3(none, none, none);
    mDriftTarget = BXVector2();
    mDrift = BXVector2();
    mLookOffset = BXVector2();
    mfCentringGauge = kfCentringGaugeStart;
    mfOffCentreTime = 0.0f;
    if (gpAPILogic != nullptr) {
        const uint32_t zero = 0;
        gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_ENCOUNTERRESULTS], nullptr, kMsgSequenceStarted,
                                &zero, sizeof(zero), ENGINE_STATE_CURRENT_PHASE);
        // Undone with the same handle in ExitStagedWebRush.
        GameObjHandle listened = self;
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, VPSeq::kMsgAddListened, &listened);
    }
    // The first drift starts after 1.5 seconds; StartDrift then sets each later delay itself.
    mfDriftTimer = VPSeq::kfFirstDrift;
    mbDriftOn = true;
    HUDButtonHelper::AddButton(VPSeq::kRushButton, HUDBUTTONHELPERLAYER_2);
}

// Fails the sequence once the gauge, moved by UpdateStagedWebRushHUD, is used up. The test comes
// before the drift, so a failed rush starts no new one.
void VantorPhoto::UpdateStagedWebRush(float dt)
{
    if (mfCentringGauge <= 0.0f) {
        EmptySequenceSlot();
        PostSequenceResult(kResultRushFailed);
        mbSequenceFailed = true;
        return;
    }
    // TargetReached switches the drift off. That stops new drift targets, while
    // UpdateTimedSequenceCamera goes on easing towards the last one.
    if (!mbDriftOn)
        return;
    mfDriftTimer -= dt;
    if (mfDriftTimer <= 0.0f)
        StartDrift();
}

// A new random lens offset: the hero's heading on the screen, turned by 5
// to 15 degrees either way.
void VantorPhoto::StartDrift()
{
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    BUVector3 axis0(1.0f, 0.0f, 0.0f);
    BUVector3 axis1(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::GetPos(camera, nullptr, &axis0, &axis1, nullptr, nullptr);
    BUVector3 forward(0.0f, 0.0f, 1.0f);
    const Vantor* hero = GetVantor();
    GLAPIGameObj::GetPos(hero != nullptr ? hero->GetHandle() : kNoGameObjHandle, nullptr, nullptr, nullptr, &forward,
                         nullptr);
    const BXVector3 heading(forward);
    // The dot products with the camera's right and up axes give the heading in the picture plane:
    // a hero running towards the right edge gives about (1, 0).
    const BXVector2 onScreen(heading * BXVector3(axis0), heading * BXVector3(axis1));
    const uint32_t draw = MathUtil::smRandGen.Rand();
    const bool negate = gpAPIUtil != nullptr && (gpAPIUtil->Rand() & 1u) != 0;
    mDriftTarget = DriftTargetFor(onScreen, draw, negate);
    // The player's offset is folded into the drift, so their sum, which places the lens, does not
    // jump. A drift of (1, 0) with a look offset of (0, 2) becomes (1, 2) and (0, 0), and the
    // easing then works on the whole of it.
    mDrift = mDrift + mLookOffset;
    mLookOffset = BXVector2();
    mfDriftTimer = DriftDelayFor(MathUtil::smRandGen.Rand());
}

// Sets the heading to a length of 3 and turns it. For a heading along x and a draw of 16384 the
// angle is about 10 degrees, which gives about (2.95, 0.52), or (2.95, -0.52) when negated. Free
// of member state, so the same draw gives the same target.
BXVector2 VantorPhoto::DriftTargetFor(const BXVector2& heading, uint32_t draw, bool negate)
{
    BXVector2 v = heading;
    v.SetLength(VPSeq::kfDriftLength);
    float angle = VPSeq::kfDriftAngleMin + static_cast<float>(draw) * VPSeq::kfDriftAngleRange * VPSeq::kfRandScale;
    if (negate)
        angle = -angle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return BXVector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The delay runs from 2 seconds for a draw of 0 to 4 seconds for 32767.
float VantorPhoto::DriftDelayFor(uint32_t draw)
{
    return VPSeq::kfDriftDelayMin + static_cast<float>(draw) * VPSeq::kfDriftDelayRange * VPSeq::kfRandScale;
}

// Undoes the button, HUD, time scale and camera listening of EnterStagedWebRush. The time scale
// and the listening are removed by the hero's handle, so he must be the same hero as on entry.
void VantorPhoto::ExitStagedWebRush(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, VPSeq::kRushCameraName);
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(camera, nullptr, VPSeq::kMsgCameraRushEnd, nullptr);
        uint8_t off = 0;
        gpAPILogic->SendMessage(camera, nullptr, VPSeq::kMsgCameraFollow, &off);
    }
    mPhotoHUD.ReinitializeSetStagedWebrushCenterColor();
    mPhotoHUD.ResetReticleColor();
    mPhotoHUD.ShowHudReticle(false);
    mPhotoHUD.HideStagedWebrushGameplayHUD();
    mPhotoHUD.HideStagedWebrushHUD();
    const GameObjHandle self = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    TimeScaleManager::StopTimeScale(self, VPSeq::kfTimeScaleOut);
    if (gpAPILogic != nullptr) {
        GameObjHandle listened = self;
        gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, VPSeq::kMsgRemoveListened, &listened);
    }
}

// Moves on when the reached ghost is the one being rushed to. With three ghosts, the first two
// calls raise the index to 1 and 2 and start the next rush; the third raises it to 3, updates the
// look target, clears the listener and starts nothing. Reaching some other ghost leaves the index
// alone.
void VantorPhoto::TargetReached(const WebRushGhost& reached)
{
    const uint32_t count = mGhosts.GetCount();
    if (mGhostIndex < count && reached.Register.Object == mGhosts[mGhostIndex].Register.Object) {
        ++mGhostIndex;
        // The early return also skips switching the drift off, so it stays as it was.
        if (mGhostIndex == count) {
            UpdateWebRushLookTarget();
            WebRushScripted::SetListener(kNoGameObjHandle, 0);
            return;
        }
        StartRushTo(mGhosts[mGhostIndex], true);
    }
    UpdateWebRushLookTarget();
    mbDriftOn = false;
}

// The camera looks 50 units beyond the ghost the hero comes from, on the
// line from the ghost he rushes to.
void VantorPhoto::UpdateWebRushLookTarget()
{
    const uint32_t count = mGhosts.GetCount();
    // Before the first ghost is reached there is no line to look along, and the target set on
    // entry stays.
    if (!mbLookAtHero || mGhostIndex == 0 || count == 0)
        return;
    // After the last ghost the index equals the count, so it is clamped. With three ghosts, index
    // 1 looks from ghost 1 past ghost 0, while 2 and 3 both look from ghost 2 past ghost 1. With
    // one ghost this gives 0 and the entry target stays.
    const uint32_t a = std::min(mGhostIndex, count - 1);
    // The first ghost has none before it.
    if (a == 0)
        return;
    BUVector3 posA(0.0f, 0.0f, 0.0f);
    BUVector3 posB(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mGhosts[a].Register.Object, nullptr, nullptr, nullptr, nullptr, &posA);
    GLAPIGameObj::GetPos(mGhosts[a - 1].Register.Object, nullptr, nullptr, nullptr, nullptr, &posB);
    // The old target becomes the start of the blend, so it must be saved before mLookTarget is
    // overwritten.
    mPrevLookTarget = mLookTarget;
    if (mPrevLookTarget.IsValid() && gpAPILogic != nullptr) {
        const VantorPhotoLookAt_MsgData look{
            mPrevLookTarget.x, mPrevLookTarget.y, mPrevLookTarget.z, 0, VPSeq::kfLookAtAngle, VPSeq::kLookAtFlags, 0};
        gpAPILogic->PostMessage(CameraManager::GetActiveCamHandle(), nullptr, VPSeq::kMsgLookAt, &look, sizeof(look),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    mLookTarget = LookTargetBeyond(posA, posB);
    // Restarts the blend. At a rate of 0.5 the view arrives at the new target after two seconds.
    mfLookBlend = 0.0f;
}

// Extends the line from a through b by 50 units: a at the origin and b at (10, 0, 0) give (60, 0,
// 0).
BXVector3 VantorPhoto::LookTargetBeyond(const BXVector3& a, const BXVector3& b)
{
    BXVector3 d = b - a;
    // Two ghosts on the same spot give no direction to stretch, so the z axis is used.
    if (std::sqrt(d.SquaredLength()) <= VPSeq::kfSameSpot)
        d = BXVector3(0.0f, 0.0f, VPSeq::kfLookBeyond);
    else
        d.SetLength(VPSeq::kfLookBeyond);
    return b + d;
}

// Despite its name this works on the state of the staged rush. It blends the look target, adds
// drift and player input to an offset, places the lens by it and measures how far the hero is from
// the screen centre. That distance moves the gauge that decides whether the rush fails.
void VantorPhoto::UpdateTimedSequenceCamera(float dt)
{
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    if (mLookTarget.IsValid() && gpAPILogic != nullptr) {
        BXVector3 point = mLookTarget;
        if (mPrevLookTarget.IsValid()) {
            point = mPrevLookTarget +
                    (mLookTarget - mPrevLookTarget) * std::clamp(VPSeq::kfLookBlendRate * mfLookBlend, 0.0f, 1.0f);
            // Time is added after the point is computed, so the first update of a blend still aims
            // exactly at the old target.
            mfLookBlend += dt;
        }
        VantorPhotoLookAt_MsgData look{point.x, point.y, point.z, 0, VPSeq::kfLookAtAngle, VPSeq::kLookAtFlags, 0};
        gpAPILogic->SendMessage(camera, nullptr, VPSeq::kMsgLookAt, &look);
    }
    if (gpAPILogic != nullptr) {
        const uint8_t on = 1;
        gpAPILogic->PostMessage(camera, nullptr, VPSeq::kMsgCameraFollow, &on, sizeof(on), ENGINE_STATE_CURRENT_PHASE);
    }
    // Look-around by the player.
    if (gpAPIInput != nullptr) {
        BXVector2 look(gpAPIInput->GetInput(VPSeq::kInputLookX, kInputPhotoMask),
                       -gpAPIInput->GetInput(VPSeq::kInputLookY, kInputPhotoMask));
        const float strength = look.SquaredLength();
        if (strength > VPSeq::kfLookDeadZone) {
            // The input is scaled by its own squared length, so the speed grows with the cube of
            // the deflection: 5.5 units per second at 1 but about 0.7 at 0.5. The offset does not
            // spring back on release; it stays until StartDrift folds it into the drift.
            mLookOffset = mLookOffset + look * (strength * VPSeq::kfLookGain * dt);
            // Shortens the offset without changing its direction.
            if (mLookOffset.Length() > skfMaxInputLength)
                mLookOffset.SetLength(skfMaxInputLength);
        }
    }
    // The drift eases towards its target, faster when close.
    const float s = std::clamp((mDrift - mDriftTarget).Length() / VPSeq::kfDriftSpan, 0.0f, 1.0f);
    // At a distance of 3 or more s is 1 and the minimum speed applies; at 1.5 the speed is halfway
    // to the maximum.
    const float step =
        (skfOffsetInterpoSpeedMin + (skfOffsetInterpoSpeedMax - skfOffsetInterpoSpeedMin) * (1.0f - s)) * dt;
    // Snaps to the target within one step, so the drift cannot swing around it. The axes move
    // separately, and the one with the shorter way arrives first.
    const auto approach = [step](float from, float to) {
        return std::fabs(to - from) <= step ? to : from + (to > from ? step : -step);
    };
    mDrift = BXVector2(approach(mDrift.x, mDriftTarget.x), approach(mDrift.y, mDriftTarget.y));
    const BXVector2 offset = mDrift + mLookOffset;

    // The lens behind the hero, pulled in before a wall.
    const Vantor* hero = GetVantor();
    const GameObjHandle self = hero != nullptr ? hero->GetHandle() : kNoGameObjHandle;
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    // The bounding sphere's centre serves as the hero's position for both the lens and the screen
    // test.
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(self, nullptr, &centre, &radius);
    const GameObjHandle lens = PlayerData::smPlayerInfo.mhCameraHolder;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 lensPos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(lens, nullptr, &right, &up, &at, &lensPos);
    const BXVector3 c(centre);
    const BXVector3 from(lensPos);
    // Measured from where the lens stands now: 6 units from the hero gives 6.5.
    const float back = std::sqrt((c - from).SquaredLength()) + VPSeq::kfLensBehind;
    // The offset shifts the lens along its own right and up axes, which slides the hero the
    // opposite way in the picture. This is how the drift pushes him off centre and how the
    // player's input can bring him back.
    BXVector3 wanted = c - BXVector3(at) * back + BXVector3(up) * offset.y + BXVector3(right) * offset.x;
    if (gpAPIPhysic != nullptr) {
        PSRayIntersectionIn ray;
        // The ray follows the lens's own move, not the line to the hero, and ignores the hero so
        // that he does not block it.
        ray.start = from;
        ray.rayVector = wanted - from;
        ray.environmentMask = VPSeq::kLensRayEnvironment;
        ray.ignoredObject = self;
        PSRayIntersectionOut hit;
        // Stops short of the hit: at a fraction of 0.8 the lens goes 0.76 of the way.
        if (gpAPIPhysic->RayIntersect(ray, hit) != 0)
            wanted = from + (wanted - from) * (VPSeq::kfRayPullIn * hit.fraction);
    }
    GLAPIGameObj::SetPos(lens, nullptr, nullptr, nullptr, &wanted);

    // How far the hero stands from the screen centre.
    const GameObjHandle defaultLens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    // Without a camera interface these values stand and the hero counts as exactly in the centre.
    BUVector3 screen(VPSeq::kfScreenCentre, VPSeq::kfScreenCentre, 0.0f);
    float aspect = 1.0f;
    if (gpAPICamera != nullptr) {
        gpAPICamera->WorldToScreen(defaultLens, nullptr, centre, 0, screen);
        aspect = gpAPICamera->GetAspectRatio(defaultLens, nullptr);
    }
    // A hero outside the picture is treated as standing at its edge, which bounds the distance and
    // keeps the reticle's centre on the screen.
    const float x = std::clamp(screen.x, 0.0f, 1.0f);
    const float y = std::clamp(screen.y, 0.0f, 1.0f);
    // Scaling x by the aspect ratio measures both axes in screen heights, so the centred zone is
    // round on the screen. At 16:9, an x of 0.6 is about 0.18 from the centre.
    const BXVector2 off((x - VPSeq::kfScreenCentre) * aspect, y - VPSeq::kfScreenCentre);
    const float dist = off.Length();
    const bool centred = dist < kfCentredDistance;
    // The reticle follows the hero and is twice as large while he is centred.
    const float half = centred ? VPSeq::kfReticleCentred : VPSeq::kfReticleOffCentre;
    mPhotoHUD.SetReticlePosition(BXVector2(x - half, y - half), BXVector2(x + half, y + half),
                                 PhotoHUDManager::mfReticleDeltaXRatio, PhotoHUDManager::mfReticleDeltaYRatio);
    UpdateStagedWebRushHUD(dt, centred, dist);
}

// --- Timed sequence and its review -----------------------------------------------------------

void VantorPhoto::EnterTimedSequence(uint32_t)
{
    mPhotoHUD.ShowStagedWebrushHUD();
    mPhotoHUD.UseTimedSequenceHUD();
}

// This result marks the end of the shooting; the review reports its own when it ends.
void VantorPhoto::ExitTimedSequence(uint32_t)
{
    PostSequenceResult(kResultTimedLeft);
    const GameObjHandle self = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    TimeScaleManager::StopTimeScale(self, VPSeq::kfTimeScaleOut);
}

void VantorPhoto::EnterTimedSequenceReview(uint32_t)
{
    // The count must match exactly, and zero shots with zero required also count as complete.
    // Otherwise nothing is frozen or shown, and the next UpdateTimedSequenceReview leaves the
    // state.
    mbSequenceComplete = mucShotsTaken == muiShotsRequired;
    if (!mbSequenceComplete)
        return;
    // Freezes the game under kTimeScaleOwner instead of the hero's handle, so the stop in
    // ExitTimedSequenceReview must name that owner.
    TimeScaleManager::StartTimeScale(0.0f, kTimeScaleOwner, static_cast<Enums::TimeScalePriority_e>(kTimeScalePriority),
                                     kTimeScaleFlagsQuickShot, 0.0f, kTimeScaleHold, 0.0f, kNoGameObjHandle, 1.0f);
    BU_ASSERT(muiBusyFlagHandle == kNoHandle, "a review starts while the busy flag is held");
    const unsigned int key = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_PHOTO);
    // A key of zero is turned into kNoHandle, the one value that means no flag is held.
    muiBusyFlagHandle = key != 0 ? key : kNoHandle;
    // Cleared before the screen is shown, as a close left from an earlier review would end this
    // one at once.
    mbScreenClosed = false;
    if (gpAPILogic == nullptr)
        return;
    const GameObjHandle screen = mPhotoHUD.GetReviewScreen();
    uint32_t required = muiShotsRequired;
    gpAPILogic->SendMessage(screen, nullptr, PhotoScreenMsg::kSetShotCount, &required);
    gpAPILogic->SendMessage(screen, nullptr, PhotoScreenMsg::kShowReview, nullptr);
    // The screen gets the list itself, whose textures are held until ExitTimedSequenceReview
    // releases them.
    gpAPILogic->SendMessage(screen, nullptr, PhotoScreenMsg::kSetPictures, &mShotTextures);
}

// Waits for the accept button and then either starts the chain of saves or asks the screen to
// close. Sending the close does not leave the state; that waits for mbScreenClosed. While a save
// runs, the button is ignored, so a second chain cannot start.
void VantorPhoto::UpdateTimedSequenceReview(float)
{
    if (mbScreenClosed || !mbSequenceComplete) {
        SetNextState(kNoState, 0);
        return;
    }
    if (mbSaveInProgress || gpAPIInput == nullptr || gpAPILogic == nullptr ||
        !gpAPIInput->IsInputDown(kInputAccept, kInputPhotoMask))
        return;
    // Zero unless the screen sets it, so without an answer the review closes and saves nothing.
    uint8_t save = 0;
    const GameObjHandle screen =
        mPhotoHUD.IsFeedbackShown() ? mPhotoHUD.GetFeedbackScreen() : mPhotoHUD.GetReviewScreen();
    gpAPILogic->SendMessage(screen, nullptr, PhotoScreenMsg::kIsSaveSelected, &save);
    if (save != 0 && mucShotsTaken > 0) {
        mbSaveInProgress = true;
        muiSaveIndex = 0;
        SaveSequenceShot(0);
        return;
    }
    gpAPILogic->SendMessage(mPhotoHUD.GetReviewScreen(), nullptr, PhotoScreenMsg::kClose, nullptr);
}

// Requests the save of one shot; SequenceSaveFinished takes the result and asks for the next. The
// texture must be set as file data before SaveFile is called.
void VantorPhoto::SaveSequenceShot(uint32_t shot)
{
    BU_ASSERT(shot < mShotTextures.GetCount(), "saving a shot the sequence does not hold");
    FileManager::SetFileData(FileManager::DynamicTextureFileData{mShotTextures[shot], kPictureFormat});
    const GameObjHandle requester = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    const bool sent = FileManager::SaveFile(FileManager::FILETYPE_DYNAMICTEXTURE, muiPhotoCounter, requester);
    // Sleep is barred while an answer is awaited and allowed again if the request was not sent.
    AllowSleep(!sent);
    // Advanced even when the request fails, so each attempt uses its own file number.
    ++muiPhotoCounter;
    if (sent)
        return;
    // No answer comes for a request that was not sent.
    mbSaveInProgress = false;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mPhotoHUD.GetReviewScreen(), nullptr, PhotoScreenMsg::kClose, nullptr);
}

// Every shot is saved in turn; the game is saved once after the last, and
// its end closes the review screen.
void VantorPhoto::SequenceSaveFinished(const SaveFinished_MsgData& result)
{
    // A shot that failed to save is left out of the album, but the remaining ones are still saved.
    if (result.mbError == 0)
        AddToAlbum(result.muiIndex);
    ++muiSaveIndex;
    // With three shots, the indices 1 and 2 each start another save and 3 falls through to the
    // end.
    if (muiSaveIndex < mucShotsTaken && muiSaveIndex < mShotTextures.GetCount()) {
        SaveSequenceShot(muiSaveIndex);
        return;
    }
    // Without autosave no game save follows, so the save is ended and the screen closed here.
    if (!SaveGameManager::IsAutoSave()) {
        SaveEnded();
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mPhotoHUD.GetReviewScreen(), nullptr, PhotoScreenMsg::kClose, nullptr);
        return;
    }
    // The data is committed before the save is requested, so that the request finds the new album
    // entries.
    SaveDataManager::CommitPersitentData();
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    const GameObjHandle hero = GetVantor() != nullptr ? GetVantor()->GetHandle() : kNoGameObjHandle;
    SaveGameManager::SaveGameMgrMsgParameters request{hero, 0, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
}

// The time scale and busy flag are given back only for a complete sequence, as an incomplete one
// took neither in EnterTimedSequenceReview. The shots are released either way.
void VantorPhoto::ExitTimedSequenceReview(uint32_t)
{
    ReleaseSequenceShots();
    EmptySequenceSlot();
    if (mbSequenceComplete) {
        TimeScaleManager::StopTimeScale(kTimeScaleOwner, 0.0f);
        ReleaseBusyFlag();
    }
    PostSequenceResult(mbSequenceComplete ? 1 : 0);
}

// Releases the textures and frees the image memory the sequence owns. Both lists end empty, so a
// second call does nothing. mucShotsTaken is left as it was; StartTimedSequence resets it.
void VantorPhoto::ReleaseSequenceShots()
{
    for (uint32_t texture : mShotTextures) {
        if (texture != kNoHandle)
            DynamicTextureManager::ReleaseDynamicTextureHandle(texture);
    }
    for (ShotImage& image : mShotImages) {
        if (image.mpData != nullptr)
            AllocUtil::MemFree(image.mpData, VPSeq::kShotAllocTag);
        image.mpData = nullptr;
    }
    mShotTextures.Clear();
    mShotImages.Clear();
}
