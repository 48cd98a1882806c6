/*
 * Draws a web line between two points that shoots out, holds and fades, and limits how many lines
 * are live at once. CreateRope copies a template object, which Init must have found first, and
 * sends the copy a WebRopeData record. From then on the copy runs through stretching, stretched
 * and fading by itself, and other code steers it with messages. The step of each of these states
 * only books a post-update, which reads the current point positions, lays out a row of points and
 * hands them to the graphics API. The rope records, default texture and world transform are shared
 * by all ropes.
 */
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Graphics/GRWebStringParams.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringParticleInfo.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

// Marks a sound name that was not given. Impact sounds with this name are skipped without a
// resource lookup.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kOnlySlot = 0;

// The template's arguments: field 1 the impact-sound table ({u32 index,
// u32 event name} blocks), field 2 the stretching sound.
constexpr size_t kImpactSoundsOffset = 16;
constexpr size_t kStretchingSoundOffset = 20;
// Offsets within one block of the impact table, counted from the start of that block and not from
// the start of the template's arguments.
constexpr size_t kImpactIndexOffset = 12;
constexpr size_t kImpactEventOffset = 16;

// A received rope is shown in its own group.
constexpr unsigned int kRopeGroupMask = 0x2000;
constexpr unsigned int kRopeGroupId = 17;
constexpr unsigned int kActivate = 1;
constexpr unsigned int kDeactivate = 0;

// Fade times: the rope's own, and after a quick release.
constexpr float kfFadeTime = 0.7f;
constexpr float kfQuickFadeTime = 0.5f;

// Defaults PrepareData writes.
constexpr float kfPreparedSpeed = 70.0f;
constexpr float kfPreparedRadius = 1.0f;
constexpr float kfPreparedFadeRadius = 1.5f;
constexpr float kfPreparedFadeTime = 5.0f;

// A direction this short or shorter has none.
constexpr float kfMinLength = 1e-6f;
// Radii at or below this draw a straight line.
constexpr float kfMinRadius = 0.01f;

// The line as it is created: two points a hundredth apart.
constexpr float kfFirstSegment = 0.01f;
constexpr float kfWebWidth = 0.015f;
constexpr float kfWebOpacity = 0.85f;
constexpr GRWebLOD_e kWebLOD = GRWEBLOD_0;
constexpr unsigned int kWebStrings = 1;
constexpr uint32_t kAllCams = 0xFFFFFFFFu;

// Widening factors of the inner points: 0.7 to 1.1.
constexpr float kfWideningBase = 0.7f;
constexpr float kfWideningRange = 0.4f;
// DrawUnit divides by this, so a random number from 0 to 32767 becomes a factor from 0 to 1, both
// ends included.
constexpr float kfRandMax = 32767.0f;

// Zigzag axis: world up unless the line is nearly vertical.
constexpr float kfVerticalY = 0.9f;
// Six steps of 1.0472 radians (60 degrees) make one full turn, so the count and the step have to
// be changed together.
constexpr uint32_t kZigzagOffsets = 6;
constexpr float kfZigzagStep = 1.0472f;

// Stretching amplitude: from 1.0 at the start to 0.1 when reached.
constexpr float kfStretchAmplitudeRange = 0.9f;
constexpr float kfMinAmplitude = 0.1f;
constexpr float kfFullWave = 1.0f;

// String waves: five amplitudes and rates (250, 150, 40, 150 and 30 degrees
// a second), and the field after them.
constexpr float kafWaveAmplitudes[GRWebStringParams::kWaves] = {0.05f, 0.3f, 0.1f, 0.05f, 0.05f};
constexpr float kafWaveRates[GRWebStringParams::kWaves] = {4.36332f, 2.61799f, 0.698132f, 2.61799f, 0.523599f};
constexpr float kfWaveField = 5.0f;

// Fading: the line creeps 5 % of its length a second towards its end, the
// free start brakes at 1.3 times its speed a second, a curve's start slides
// 5 % of its parameter a second.
constexpr float kfFadeCreep = 0.05f;
constexpr float kfStartBrake = 1.3f;
constexpr float kfCurveSlide = 0.05f;

// Ease-out of the fade: y of the Bezier (0,0) (0,0.8) (0.2,1) (1,1); tapers
// of the zigzag: y of (0,1) (1.2,1.2) (0.7,0) (1,0) at the start and of
// (0,1) (0.2,0) (0.3,0) (1,0) at the end.
constexpr float kafFadeEase[4] = {0.0f, 0.8f, 1.0f, 1.0f};
constexpr float kafStartTaper[4] = {1.0f, 1.2f, 0.0f, 0.0f};
constexpr float kafEndTaper[4] = {1.0f, 0.0f, 0.0f, 0.0f};

// Soft-body fade settings, in record order after gravity.
constexpr float kfSoftDamping = 0.2f;
constexpr uint32_t kSoftIterations = 4;
constexpr float kfSoftStiffness = 0.2f;
constexpr float kafSoftExtra[2] = {0.2f, 1.0f};
constexpr unsigned int kSoftRopeFlags = 1;
constexpr unsigned int kSoftCollisionFlags = 0;
constexpr unsigned int kSoftAttachMode = 0;
// Our rope record counts the particles between the two ends.
constexpr uint32_t kRopeEnds = 2;

// Bits of the effect flags: each sound plays once per rope.
constexpr uint8_t kImpactPlayed = 0x1;
constexpr uint8_t kStretchingPlayed = 0x2;

// Weighs four y values with the cubic Bernstein polynomials. The argument t is the curve parameter
// and not an x position, so the x values quoted with the tables play no part. With kafFadeEase and
// t = 0.5 the result is 0.3 + 0.375 + 0.125 = 0.8.
float CubicY(const float (&y)[4], float t)
{
    const float s = 1.0f - t;
    return s * s * s * y[0] + 3.0f * s * s * t * y[1] + 3.0f * s * t * t * y[2] + t * t * t * y[3];
}

float Length(const BXVector3& v)
{
    return std::sqrt(v.SquaredLength());
}

// A record can outlast its rope, so a handle counts as gone when it is empty, when its object is
// killed, or when it no longer resolves to an object. The empty handle is tested first and so
// never reaches the engine calls.
bool IsGone(GameObjHandle rope)
{
    return rope == kNoGameObjHandle || GLAPIGameObj::IsKilled(rope, nullptr) ||
           GLAPIGameObj::GetGameObj(rope, nullptr) == kNoGameObjHandle;
}

uint32_t FrameCount()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
}

float DrawUnit()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kfRandMax;
}

// Goes through the message queue, so that the rope itself runs its member KillRope with these
// flags.
void PostKill(GameObjHandle rope, uint32_t flags)
{
    gpAPILogic->PostMessage(rope, nullptr, WebRope::kMsgKill, &flags, sizeof(flags), ENGINE_STATE_CURRENT_PHASE);
}

ResourceHandle FindResource(CMResourceTypes_e type, uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(type, name) : kNoResourceHandle;
}

} // namespace

const BXVector3 WebRope::skvSoftBodyGravity(0.0f, -1.0f, 0.0f);
// One record per counted rope: its handle and the frame it was made in. CheckForCountLimit fills a
// record; ClearRecord empties it when the rope dies.
WebRope::WebRopeInstanceInfo WebRope::smWebRopeInstances[WebRope::kMaxRopes];

BaseObject* GLInstanciateWebRope(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebRope>(args, first, second);
}

// Each of the three working states gets a step and an enter function. STATE_DEAD gets none here,
// so a rope that has died draws nothing more.
WebRope::WebRope(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_STRETCHING, static_cast<StepFn>(&WebRope::UpdateStretching),
               static_cast<TransitionFn>(&WebRope::EnterStretching), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STRETCHED, static_cast<StepFn>(&WebRope::UpdateStretched),
               static_cast<TransitionFn>(&WebRope::EnterStretched), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADING, static_cast<StepFn>(&WebRope::UpdateFading),
               static_cast<TransitionFn>(&WebRope::EnterFading), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    ReadImpactSounds();
}

// The table's index and event words are package data: indexes past the
// table are ignored.
void WebRope::ReadImpactSounds()
{
    // Filled before the early returns below, so that a template without arguments or without a
    // table leaves every impact sound silent instead of undefined.
    std::fill(std::begin(mauiImpactSounds), std::end(mauiImpactSounds), kNoName);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    muiStretchingSound = args->ReadField<uint32_t>(kStretchingSoundOffset, kNoName);
    if (!args->Covers(kImpactSoundsOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* table = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) +
                                                                           kImpactSoundsOffset);
    const unsigned count = table->GetCount(*args);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = table->Get(*args, i);
        // An entry without an index field reads as kImpactSoundCount, which the range test then
        // rejects. If two entries carry the same index, the later one wins.
        const uint32_t index = entry->ReadField<uint32_t>(kImpactIndexOffset, WebRopeData::kImpactSoundCount);
        if (index < WebRopeData::kImpactSoundCount)
            mauiImpactSounds[index] = entry->ReadField<uint32_t>(kImpactEventOffset, kNoName);
    }
}

WebRope::~WebRope()
{
    AllocUtil::MemFree(mpfWideningFactors, 1);
    // A rope destroyed outside its normal end, in the middle of a state, still has to tell the
    // object at its end that it has let go.
    if (GetCurrentState(kOnlySlot) != STATE_DEAD && GetCurrentState(kOnlySlot) != kNoState)
        SendEndAttached(0);
    if (miWeb != GLAPIGraphics::kNoWeb && gpAPIGraphics != nullptr)
        gpAPIGraphics->WebRemove(miWeb);
}

void WebRope::Init()
{
    BaseLogic::Init();
    // The object stays inactive until ReceiveData turns it on, so a template that never receives a
    // record does not run as a rope.
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
    smhBaseWebRopeHandle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kTemplateName);
}

// --- Operations of the class ------------------------------------------------------------------

GameObjHandle WebRope::CreateRope(WebRopeData* data, bool rightShooter)
{
    BU_ASSERT(data != nullptr, "a rope is made from a record");
    // A record that asks for the default texture can only be served once kMsgSetTexture has
    // supplied one. Until then no rope is made and the caller gets the empty handle.
    if (smhTextureHandle == kNoResourceHandle && data->muiTextureCRC == WebRopeData::kDefaultTexture)
        return kNoGameObjHandle;
    const GameObjHandle rope = gpAPIGameObj->Copy(smhBaseWebRopeHandle, nullptr, nullptr, 0);
    if (rope == kNoGameObjHandle)
        return kNoGameObjHandle;
    // The record has to arrive before anything else happens to the copy: it sets the points and
    // starts the first state.
    gpAPILogic->SendMessage(rope, nullptr, kMsgSetData, data);
    bool right = rightShooter;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgWebshooterFiring, &right);
    // The new rope is not in the records yet, so it can't be picked as the oldest one and faded by
    // its own creation.
    CheckForCountLimit(rope);
    return rope;
}

// Asks a rope from outside to end. An empty or already killed handle is ignored, so callers may
// keep a handle longer than the rope lives.
void WebRope::KillRope(GameObjHandle rope, uint32_t flags)
{
    if (rope == kNoGameObjHandle || GLAPIGameObj::IsKilled(rope, nullptr))
        return;
    PostKill(rope, flags);
}

void WebRope::PrepareData(GameObjHandle startObj, GameObjHandle, const ParamDescBlocks::StartWebRopeArgs*,
                          WebRopeData& data)
{
    // The start is tied to the object itself without a bone, while the end is only a placeholder
    // at the origin that the caller is expected to replace.
    data.mStartPt.Init(startObj, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    data.mEndPt.Init(BXVector3::sZero);
    data.mfAcceleration = 0.0f;
    data.mfSpeed = kfPreparedSpeed;
    data.mfRadius = kfPreparedRadius;
    data.mfFadeRadius = kfPreparedFadeRadius;
    data.mfFadeTime = kfPreparedFadeTime;
}

void WebRope::ChangeRopePt(GameObjHandle rope, WebRopePt_e pt, const PositionHelper& helper)
{
    // The message carries the address of the caller's helper. The rope initialises its own point
    // from it while handling the message and does not keep the pointer.
    ChangePt_MsgData change = {pt, &helper};
    gpAPILogic->SendMessage(rope, nullptr, kMsgChangePt, &change);
}

// Flag and matrix are set before the messages go out, because the update they trigger already
// draws through the matrix. While the flag is set, ropes no longer book their own post-updates, so
// they advance and redraw only through this call, by one time step each time.
void WebRope::SetWorldTransform(const BXMatrix4& m)
{
    smbIsWorldTransformed = true;
    smWorldTransform = m;
    for (WebRopeInstanceInfo& info : smWebRopeInstances) {
        // Records of ropes that have gone are emptied on the way, so no message is sent to a dead
        // handle.
        if (IsGone(info.mhRope)) {
            info.mhRope = kNoGameObjHandle;
            continue;
        }
        gpAPILogic->SendMessage(info.mhRope, nullptr, kMsgUpdateNow, nullptr);
    }
}

void WebRope::CancelWorldTransform()
{
    // From the next state step on, the ropes book their own post-updates again and draw
    // untransformed points.
    smbIsWorldTransformed = false;
}

// The first free record, else the oldest (lowest index among equals),
// whose rope gets a quick fade.
void WebRope::CheckForCountLimit(GameObjHandle rope)
{
    // kMaxRopes is no valid index and stands for "no free record found".
    uint32_t chosen = kMaxRopes;
    for (uint32_t i = 0; i < kMaxRopes; ++i) {
        if (IsGone(smWebRopeInstances[i].mhRope)) {
            smWebRopeInstances[i] = WebRopeInstanceInfo();
            chosen = i;
            break;
        }
    }
    if (chosen == kMaxRopes) {
        chosen = 0;
        for (uint32_t i = 1; i < kMaxRopes; ++i)
            if (smWebRopeInstances[i].muiCreationFrame < smWebRopeInstances[chosen].muiCreationFrame)
                chosen = i;
        // The record passes to the new rope at once, while the old rope is still fading. When that
        // one dies, ClearRecord finds no record with its handle and leaves the new entry alone.
        const GameObjHandle oldest = smWebRopeInstances[chosen].mhRope;
        if (oldest != kNoGameObjHandle && !GLAPIGameObj::IsKilled(oldest, nullptr))
            PostKill(oldest, kKillQuickFade);
    }
    BU_ASSERT(chosen < kMaxRopes, "a new rope takes one of the records");
    smWebRopeInstances[chosen] = {rope, FrameCount()};
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t WebRope::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLevelRespawn:
        // A respawn removes the rope without a fade. The base class still gets the message
        // afterwards.
        GLAPIGameObj::Kill(kSelf, nullptr);
        return BaseLogic::HandleMessage(id, data);
    case kMsgSetData:
        if (data != nullptr)
            ReceiveData(*static_cast<const WebRopeData*>(data));
        return 1;
    case kMsgKill:
        if (data != nullptr)
            KillRope(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgChangePt: {
        const auto* change = static_cast<const ChangePt_MsgData*>(data);
        // An unknown point number gives null and the message is dropped, as it is when the helper
        // is missing.
        PositionHelper* point = change != nullptr ? Point(change->mucPoint) : nullptr;
        if (point != nullptr && change->mpHelper != nullptr)
            point->Init(*change->mpHelper);
        return 1;
    }
    case kMsgUpdateNow:
        RunPostPhysicsNow();
        return 1;
    case kMsgSetTexture:
        if (data != nullptr)
            smhTextureHandle = *static_cast<const uint32_t*>(data);
        return 1;
    case kMsgBoneReleased: {
        const auto* bone = static_cast<const uint32_t*>(data);
        // When a bone that either end hangs on is released, the rope ends with no flags set:
        // normal fade time, and no point frozen ahead of the fade.
        if (bone != nullptr && (*bone == mData.mStartPt.GetBone() || *bone == mData.mEndPt.GetBone()))
            KillRope(0u);
        return 1;
    }
    case kMsgMoveEndPt: {
        const auto* move = static_cast<const MoveEndPt_MsgData*>(data);
        // Without a destination the message changes nothing, so a move already under way goes on.
        if (move == nullptr || move->mpDestination == nullptr)
            return 1;
        mMoveDestination.Init(*move->mpDestination);
        // A start flag of zero stores the destination and duration but leaves the end where it is,
        // and also halts a move in progress.
        mbMoveEndPt = move->mucStartFlag != 0;
        mfMoveDuration = move->mfDuration;
        return 1;
    }
    case kMsgIgnored:
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Gives access to the point inside the rope's own record, so whatever is written through the
// pointer shows in the next update.
PositionHelper* WebRope::Point(uint32_t pt)
{
    switch (pt) {
    case StartPt:
        return &mData.mStartPt;
    case EndPt:
        return &mData.mEndPt;
    case ControlPt1:
        return &mData.mControlPt1;
    case ControlPt2:
        return &mData.mControlPt2;
    default:
        return nullptr;
    }
}

void WebRope::ReceiveData(const WebRopeData& data)
{
    // The whole record is copied, so the sender's may go away after the message. This has to come
    // before the state change, since EnterStretching reads the speed and the points from the copy.
    mData = data;
    // The fade time in the received record is not used: each rope starts with 0.7 seconds, and
    // only a quick fade shortens it.
    mData.mfFadeTime = kfFadeTime;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kRopeGroupMask);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kRopeGroupId);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivate);
    SetNextState(STATE_STRETCHING, kOnlySlot);
}

// Does at once what the post-update of the current state would do later, for the time when a world
// transform stops ropes from booking it.
void WebRope::RunPostPhysicsNow()
{
    const float step = gpAPIEngine->GetDeltaTime(DELTA_STEP);
    switch (GetCurrentState(kOnlySlot)) {
    case STATE_STRETCHING:
        UpdateStretchingPostPhysics(step);
        break;
    case STATE_STRETCHED:
        UpdateStretchedPostPhysics(step);
        break;
    case STATE_FADING:
        UpdateFadingPostPhysics(step);
        break;
    default:
        break;
    }
}

void WebRope::Freeze(PositionHelper& point)
{
    // Replaces whatever the point was tied to by the position it has now, so that it stays there
    // when the object moves on.
    point.Init(point.GetPos());
}

void WebRope::KillRope(uint32_t flags)
{
    // This also works on a rope that is already fading. At 0.3 seconds into a fade of 0.7 the
    // progress jumps from 0.43 to 0.6, and a rope beyond 0.5 seconds dies at its next update.
    if (flags & kKillQuickFade)
        mData.mfFadeTime = kfQuickFadeTime;
    if (flags & kKillFreezeEnd)
        Freeze(mData.mEndPt);
    if (flags & kKillFreezeStart)
        Freeze(mData.mStartPt);
    if (mData.mucCanFade == 0) {
        Die();
        return;
    }
    // Entering the fading state a second time would set its timer back to zero, so repeated kill
    // messages must not restart the fade.
    if (GetCurrentState(kOnlySlot) != STATE_FADING)
        SetNextState(STATE_FADING, kOnlySlot);
}

void WebRope::ClearRecord() const
{
    // kSelf is only an alias, while the records hold real handles, so it is resolved before the
    // comparison.
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    for (WebRopeInstanceInfo& info : smWebRopeInstances)
        if (info.mhRope == self)
            info = WebRopeInstanceInfo();
}

void WebRope::Die()
{
    // Frees the record first, so that the place is open to the next rope straight away.
    ClearRecord();
    GLAPIGameObj::Kill(kSelf, nullptr);
    SetNextState(STATE_DEAD, kOnlySlot);
}

// Tells the object at the end whether the rope holds it: 1 on arrival, 0 on letting go. An end
// that is a plain position has no object and nothing is sent.
void WebRope::SendEndAttached(uint8_t attached) const
{
    const GameObjHandle end = mData.mEndPt.GetObjHandle();
    if (end != kNoGameObjHandle)
        gpAPILogic->SendMessage(end, nullptr, kMsgEndAttached, &attached);
}

// --- States -----------------------------------------------------------------------------------

void WebRope::RegisterPostPhysics(StepFn fn)
{
    // Booking has to be repeated in each step. The drawing is put off to a later phase so that it
    // uses the point positions of that phase and not those of the state step.
    if (!smbIsWorldTransformed)
        CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, fn);
}

void WebRope::EnterStretching(uint32_t)
{
    StartStretchingFX();
    mfTravelled = 0.0f;
    mfCurrentSpeed = mData.mfSpeed;
    // Comes after the reset of distance and speed, and creates the points that every later refresh
    // and the fade rely on.
    CreateWeb();
}

void WebRope::UpdateStretching(float)
{
    RegisterPostPhysics(static_cast<StepFn>(&WebRope::UpdateStretchingPostPhysics));
}

void WebRope::UpdateStretchingPostPhysics(float step)
{
    mfCurrentSpeed += mData.mfAcceleration * step;
    // The tip moves by speed times step. At speed 70, no acceleration and steps of 0.02 seconds it
    // covers 1.4 a step, so over a distance of 14 the first step draws k = 0.1 of the line with
    // wave amplitude 0.9 * 0.9 + 0.1 = 0.91.
    mfTravelled += mfCurrentSpeed * step;
    const BXVector3 start = mData.mStartPt.GetPos();
    const BXVector3 end = mData.mEndPt.GetPos();
    BXVector3 d = end - start;
    const float distance = Length(d);
    float k = 1.0f;
    if (mfTravelled > distance) {
        // A kill may already have asked for fading in this frame, and arrival must not overwrite
        // it.
        if (GetNextState(kOnlySlot) != STATE_FADING)
            SetNextState(STATE_STRETCHED, kOnlySlot);
    } else {
        // Two points in one place and nothing travelled: a line of no length.
        k = distance > 0.0f ? mfTravelled / distance : 0.0f;
        d = d * k;
    }
    // On a curve k is the end of the parameter range and not a share of the length. The widening
    // amount 1 - k falls to 0, so the line is straight or follows its bare curve when it arrives.
    if (mData.muiFlags & WebRopeData::kFlagBezier)
        RefreshBezierWeb(start, mData.mControlPt1.GetPos(), end, mData.mControlPt2.GetPos(), 0.0f, k, mData.mfRadius,
                         1.0f - k);
    else
        RefreshWeb(start, start + d, 1.0f - k, mData.mfRadius, true);
    AdjustWebParams((1.0f - k) * kfStretchAmplitudeRange + kfMinAmplitude, kfFullWave);
}

void WebRope::EnterStretched(uint32_t)
{
    // Paired with the 0 sent by EnterFading or the destructor.
    SendEndAttached(1);
    StartImpactFX();
    if (mData.mhNotifyObj != kNoGameObjHandle)
        gpAPILogic->SendMessage(mData.mhNotifyObj, nullptr, kMsgStretched, nullptr);
}

void WebRope::UpdateStretched(float)
{
    RegisterPostPhysics(static_cast<StepFn>(&WebRope::UpdateStretchedPostPhysics));
}

void WebRope::UpdateStretchedPostPhysics(float step)
{
    const BXVector3 start = mData.mStartPt.GetPos();
    const BXVector3 end = mData.mEndPt.GetPos();
    if (mData.muiFlags & WebRopeData::kFlagBezier)
        RefreshBezierWeb(start, mData.mControlPt1.GetPos(), end, mData.mControlPt2.GetPos(), 0.0f, 1.0f, 0.0f, 0.0f);
    else
        RefreshWeb(start, end, 0.0f, mData.mfRadius, false);
    // Runs after the drawing, so a moved end shows in the next update.
    CheckRopeDestPtChange(step);
}

// The duration comes with a message: one of 0 or less moves the end at once.
void WebRope::CheckRopeDestPtChange(float step)
{
    if (!mbMoveEndPt)
        return;
    mfMoveTimer += step;
    // Clamping to the duration makes the quotient below exactly 1, which the end test relies on.
    if (mfMoveDuration <= 0.0f || mfMoveTimer / mfMoveDuration > 1.0f)
        mfMoveTimer = mfMoveDuration;
    const float u = mfMoveDuration > 0.0f ? mfMoveTimer / mfMoveDuration : 1.0f;
    // The start of each step is the end's current offset and not the one the move began with, so
    // the end speeds up. From 0 to 8 in one second with steps of 0.25 it passes 2, 5 and 7.25 and
    // then reaches 8.
    const BXVector3 from = mData.mEndPt.GetOffset();
    mData.mEndPt.Init(from + (mMoveDestination.GetOffset() - from) * u);
    if (u == 1.0f) {
        mfMoveTimer = 0.0f;
        mbMoveEndPt = false;
    }
}

void WebRope::EnterFading(uint32_t)
{
    // No points means that CreateWeb never ran, so there is no line to fade.
    if (muiNbPts == 0) {
        Die();
        return;
    }
    // The velocity has to be read before the start is frozen below, while the point still names
    // its object.
    if (mData.muiFlags & WebRopeData::kFlagFollowStartVelocity) {
        BUVector3 velocity(0.0f, 0.0f, 0.0f);
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->GetLinearVelocity(mData.mStartPt.GetObjHandle(), nullptr, velocity);
        mStartVelocityDir = velocity;
        mfStartSpeed = mfStartSpeedLeft = Length(mStartVelocityDir);
        // A start at rest gets an arbitrary unit direction, which avoids a division by zero. With
        // speed 0 it moves nothing.
        mStartVelocityDir = mfStartSpeed > 0.0f ? mStartVelocityDir / mfStartSpeed : BXVector3::sUnitX;
    }
    // Sent before the end is frozen below, because the message needs the object the point is tied
    // to.
    SendEndAttached(0);
    mfFadeTimer = 0.0f;
    // The soft body moves the line by itself, so this path leaves the points as they are; its last
    // particle is attached to the end point.
    if (mData.muiFlags & WebRopeData::kFlagSoftBodyFade) {
        InitFadeSoftBodyRope();
        return;
    }
    if (!(mData.muiFlags & WebRopeData::kFlagKeepStartPt))
        Freeze(mData.mStartPt);
    Freeze(mData.mControlPt1);
    if (!(mData.muiFlags & WebRopeData::kFlagKeepEndPt))
        Freeze(mData.mEndPt);
    Freeze(mData.mControlPt2);
}

void WebRope::UpdateFading(float)
{
    RegisterPostPhysics(static_cast<StepFn>(&WebRope::UpdateFadingPostPhysics));
}

// The last frame is still drawn, at its end.
void WebRope::UpdateFadingPostPhysics(float step)
{
    mfFadeTimer += step;
    if (mfFadeTimer >= mData.mfFadeTime) {
        Die();
        // Limits t to 1, so the last frame gets opacity 0 and the ease curve is not evaluated
        // beyond its end.
        mfFadeTimer = mData.mfFadeTime;
    }
    const float t = mfFadeTimer / mData.mfFadeTime;
    if (gpAPIGraphics != nullptr)
        gpAPIGraphics->WebSetOpacity(miWeb, 1.0f - t);
    // Starts at amplitude 0.1, the value stretching ended with, so the waves grow without a jump,
    // up to 1.1.
    AdjustWebParams(t + kfMinAmplitude, kfFullWave);
    const float ease = CubicY(kafFadeEase, t);
    if (mData.muiFlags & WebRopeData::kFlagSoftBodyFade) {
        RefreshSoftBodyWeb();
        return;
    }
    const BXVector3 end = mData.mEndPt.GetPos();
    if (mData.muiFlags & WebRopeData::kFlagBezier) {
        // The start slides along the curve while the end stays: after a full fade of 0.7 seconds
        // the drawing begins at parameter 0.035.
        RefreshBezierWeb(mData.mStartPt.GetPos(), mData.mControlPt1.GetPos(), end, mData.mControlPt2.GetPos(),
                         mfFadeTimer * kfCurveSlide, 1.0f, mData.mfFadeRadius, ease);
        return;
    }
    const BXVector3 start = mData.mStartPt.GetPos();
    BXVector3 d = start - end;
    if (mData.muiFlags & WebRopeData::kFlagFollowStartVelocity) {
        const BXVector3 moved = start + mStartVelocityDir * (mfStartSpeedLeft * step);
        // The speed drops by a fixed share of the first speed and would reach zero after 1 / 1.3 =
        // 0.77 seconds, so about 9 % is left after a fade of 0.7. The minimum keeps it from
        // turning negative.
        mfStartSpeedLeft -= std::min(mfStartSpeedLeft, mfStartSpeed * kfStartBrake * step);
        const float length = Length(d);
        d = moved - end;
        const float movedLength = Length(d);
        // Scaling back to the old length makes the start swing round the end instead of stretching
        // the line.
        d = movedLength > 0.0f ? d * (length / movedLength) : BXVector3::sZero;
    }
    d = d * (1.0f - kfFadeCreep * step);
    // Storing the new start lets the creep and the swing build up from frame to frame.
    mData.mStartPt.Init(end + d);
    RefreshWeb(end + d, end, ease, mData.mfFadeRadius, true);
}

// --- The line ---------------------------------------------------------------------------------

void WebRope::CreateWeb()
{
    const ResourceHandle texture = mData.muiTextureCRC != WebRopeData::kDefaultTexture
                                       ? FindResource(CM_RESOURCE_TEXTURE, mData.muiTextureCRC)
                                       : smhTextureHandle;
    const BXVector3 start = mData.mStartPt.GetPos();
    BXVector3 direction = mData.mEndPt.GetPos() - start;
    float length = Length(direction);
    if (length <= kfMinLength) {
        direction = BXVector3::sUnitZ;
        length = 0.0f;
    } else {
        direction = direction / length;
    }
    // About one point per unit of length: 7.6 gives 8 points, kept within the two limits. Very
    // long lines are caught before the cast, because a float too large for the integer has no
    // defined result. The count then stays fixed, even if the ends move apart.
    muiNbPts = length >= static_cast<float>(skuiMaxWebPts)
                   ? skuiMaxWebPts
                   : std::clamp(static_cast<uint32_t>(length) + 1, skuiMinWebPts, skuiMaxWebPts);
    // Entering the stretching state again builds a new line, so the old factor table, and further
    // down the old web, are released first.
    AllocUtil::MemFree(mpfWideningFactors, 1);
    mpfWideningFactors = AllocUtil::NewTable<float>(muiNbPts, MEMALLOCTYPE_OBJECT);
    for (uint32_t i = 0; mpfWideningFactors != nullptr && i < muiNbPts; ++i)
        mpfWideningFactors[i] = kfWideningBase + kfWideningRange * DrawUnit();
    BXVector3 points[2] = {start, start + direction * kfFirstSegment};
    // Points are transformed just before they go to the graphics. The rope's own points stay
    // untransformed.
    WorldTransform(points, 2);
    if (gpAPIGraphics != nullptr) {
        if (miWeb != GLAPIGraphics::kNoWeb)
            gpAPIGraphics->WebRemove(miWeb);
        miWeb = gpAPIGraphics->WebAdd(2, points, kfWebWidth, texture);
        gpAPIGraphics->WebSetLOD(miWeb, kWebLOD);
        gpAPIGraphics->WebSetRenderCamMask(miWeb, mData.muiRenderCamMask);
        gpAPIGraphics->WebSetOpacity(miWeb, kfWebOpacity);
        gpAPIGraphics->WebSetNbStrings(miWeb, kWebStrings);
        gpAPIGraphics->WebSetRenderCamMask(miWeb, kAllCams);
    }
    AdjustWebParams(kfFullWave, kfFullWave);
    // The helper axis must not be nearly parallel to the line, or their cross product would
    // vanish. A direction with y = 0.95 therefore uses the x axis.
    const BXVector3 up = std::fabs(direction.y) < kfVerticalY ? BXVector3::sUnitY : BXVector3::sUnitX;
    mSide = up.UnitCross(direction);
    // A random turn between minus and plus half a circle gives each rope its own zigzag plane.
    // AddRadiusToWebPts carries the axes on from here, so they have to be set before the first
    // refresh.
    mSide.Rotate(direction, 2.0f * skfPi * DrawUnit() - skfPi);
    mUp = direction ^ mSide;
}

// Spreads the points evenly from a to b, ends included: with 5 points they lie at 0, 0.25, 0.5,
// 0.75 and 1. If no buffer can be had, the web keeps the points of its last refresh.
void WebRope::RefreshWeb(const BXVector3& a, const BXVector3& b, float amount, float radius, bool taper)
{
    BU_ASSERT(muiNbPts >= kRopeEnds, "a line has both its ends");
    WorkBuffer<BXVector3> points(muiNbPts, MEMALLOCTYPE_OBJECT);
    if (points.Get() == nullptr || gpAPIGraphics == nullptr)
        return;
    const float last = static_cast<float>(muiNbPts - 1);
    for (uint32_t i = 0; i < muiNbPts; ++i)
        points[i] = a + (b - a) * (static_cast<float>(i) / last);
    if (radius > kfMinRadius)
        AddRadiusToWebPts(points.Get(), muiNbPts, b - a, radius, amount, taper);
    WorldTransform(points.Get(), muiNbPts);
    gpAPIGraphics->WebRefresh(miWeb, static_cast<int>(muiNbPts), points.Get());
}

void WebRope::RefreshBezierWeb(const BXVector3& a, const BXVector3& c1, const BXVector3& b, const BXVector3& c2,
                               float u0, float u1, float radius, float amount)
{
    WorkBuffer<BXVector3> points(muiNbPts, MEMALLOCTYPE_OBJECT);
    if (points.Get() == nullptr || gpAPIGraphics == nullptr)
        return;
    // The argument order changes here: this method takes the end before the second control point,
    // while GetBezierPts takes both control points before the end.
    GetBezierPts(muiNbPts, points.Get(), a, c1, c2, b, mData.mfBezierScale, u0, u1);
    AddRadiusToWebPts(points.Get(), muiNbPts, b - a, radius, amount, true);
    WorldTransform(points.Get(), muiNbPts);
    gpAPIGraphics->WebRefresh(miWeb, static_cast<int>(muiNbPts), points.Get());
}

void WebRope::RefreshSoftBodyWeb()
{
    const SoftBodyHandle body = mSoftBody.GetHandle();
    if (gpAPISoftBody == nullptr || gpAPIGraphics == nullptr)
        return;
    // The soft body decides the number of points here, which need not be muiNbPts.
    const uint32_t count = gpAPISoftBody->SpringSysGetNbParticles(body);
    WorkBuffer<BXVector3> points(count, MEMALLOCTYPE_OBJECT);
    if (points.Get() == nullptr || count < kRopeEnds)
        return;
    gpAPISoftBody->GetParticlePositions(body, points.Get());
    AddRadiusToWebPts(points.Get(), count, points[count - 1] - points[0], mData.mfFadeRadius,
                      mfFadeTimer / mData.mfFadeTime, true);
    WorldTransform(points.Get(), count);
    gpAPIGraphics->WebRefresh(miWeb, static_cast<int>(count), points.Get());
}

void WebRope::GetBezierPts(uint32_t n, BXVector3* out, const BXVector3& a, const BXVector3& b, const BXVector3& c,
                           const BXVector3& d, float scale, float u0, float u1) const
{
    // The scale pulls both control points towards their own ends. At 1 they are used as given, at
    // 0 they fall onto the ends and the curve becomes the straight line; a control point 10 away
    // acts at 5 with scale 0.5.
    const BXVector3 p1 = a + (b - a) * scale;
    const BXVector3 p2 = d + (c - d) * scale;
    const float last = static_cast<float>(n - 1);
    for (uint32_t i = 0; i < n; ++i) {
        const float u = u0 + (u1 - u0) * (static_cast<float>(i) / last);
        const float s = 1.0f - u;
        out[i] = a * (s * s * s) + p1 * (3.0f * s * s * u) + p2 * (3.0f * s * u * u) + d * (u * u * u);
    }
}

// The inner points step round six directions across the line; the two
// ends stay where they are.
void WebRope::AddRadiusToWebPts(BXVector3* points, uint32_t n, const BXVector3& axis, float radius, float amount,
                                bool taper)
{
    BXVector3 a = axis;
    a.Normalize();
    // The axes are carried over from the last call and only made perpendicular to the new
    // direction. Building them afresh could make the zigzag jump when the line turns.
    mSide = mUp.UnitCross(a);
    mUp = a ^ mSide;
    BXVector3 offsets[kZigzagOffsets];
    BXVector3 side = mSide;
    for (uint32_t k = 0; k < kZigzagOffsets; ++k) {
        side.Rotate(a, kfZigzagStep);
        offsets[k] = -side;
    }
    float r0 = radius * amount;
    float r1 = r0;
    if (taper) {
        // Here amount 1 means full radius and 0 none. At amount 0.5 and radius 1 the start gets
        // 0.575 and the end only 0.125, so the tip is already almost straight while the start
        // still swings.
        const float s = 1.0f - amount;
        r0 = radius * CubicY(kafStartTaper, s);
        r1 = radius * CubicY(kafEndTaper, s);
    }
    const float last = static_cast<float>(n - 1);
    // Writing i + 1 < n instead of i < n - 1 avoids the unsigned wrap for n = 0.
    for (uint32_t i = 1; i + 1 < n; ++i) {
        // A soft body may hold more particles than the line has factors.
        const float widening = mpfWideningFactors != nullptr && i < muiNbPts ? mpfWideningFactors[i] : 1.0f;
        // The radius runs linearly from r0 to r1. With 0.575 and 0.125, the middle one of 5 points
        // gets 0.35, and a widening factor of 0.9 makes that 0.315. Points 1 and 7 share a
        // direction.
        points[i] =
            points[i] + offsets[i % kZigzagOffsets] * ((r0 + (r1 - r0) * (static_cast<float>(i) / last)) * widening);
    }
}

void WebRope::AdjustWebParams(float amplitude, float rate) const
{
    if (gpAPIGraphics == nullptr)
        return;
    GRWebStringParams params;
    // The present settings are read first, so fields not written below keep their values. Index 0
    // is enough because CreateWeb asks for a single string.
    gpAPIGraphics->WebGetStringsParams(miWeb, 0, params);
    for (uint32_t i = 0; i < GRWebStringParams::kWaves; ++i) {
        params.mafAmplitudes[i] = kafWaveAmplitudes[i] * amplitude;
        params.mafRates[i] = kafWaveRates[i] * rate;
    }
    params.mfField = kfWaveField;
    gpAPIGraphics->WebSetStringsParams(miWeb, 0, params);
}

// Row vectors through the full projective transform.
void WebRope::WorldTransform(BXVector3* points, uint32_t n)
{
    if (!smbIsWorldTransformed)
        return;
    const auto& m = smWorldTransform.m;
    for (uint32_t i = 0; i < n; ++i) {
        const BXVector3 p = points[i];
        float out[4];
        for (int j = 0; j < 4; ++j)
            out[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
        // Dividing by the fourth component is what makes projective matrices work; for a plain
        // rotation and translation it is 1 and changes nothing.
        points[i] = BXVector3(out[0], out[1], out[2]) / out[3];
    }
}

void WebRope::InitFadeSoftBodyRope()
{
    BU_ASSERT(muiNbPts >= kRopeEnds, "a faded line has its points");
    const BXVector3 start = mData.mStartPt.GetPos();
    // The rope record wants only the particles in between: a line of 8 points asks for 6, and its
    // last particle, the one tied to the end point below, has index 7.
    SBRopeParams rope = {start, mData.mEndPt.GetPos(), 0, muiNbPts - kRopeEnds};
    SBSpringSystemParams params = {
        skvSoftBodyGravity, kfSoftDamping, kSoftIterations, kfSoftStiffness, {kafSoftExtra[0], kafSoftExtra[1]}};
    mSoftBody.Create(rope, kSoftRopeFlags, &params, kSoftCollisionFlags, kSoftCollisionFlags);
    mSoftBody.AttachTo(mData.mEndPt, muiNbPts - 1, kSoftAttachMode);
    // A straight line is already laid out between the two ends by the creation. Only a curve needs
    // its particles moved.
    if (!(mData.muiFlags & WebRopeData::kFlagBezier) || gpAPISoftBody == nullptr)
        return;
    WorkBuffer<BXVector3> points(muiNbPts, MEMALLOCTYPE_OBJECT);
    if (points.Get() == nullptr)
        return;
    GetBezierPts(muiNbPts, points.Get(), start, mData.mControlPt1.GetPos(), mData.mControlPt2.GetPos(),
                 mData.mEndPt.GetPos(), mData.mfBezierScale, 0.0f, 1.0f);
    for (uint32_t i = 0; i < muiNbPts; ++i) {
        SBSpringParticleInfo info;
        // Reading the particle first keeps its other fields. Position and previous position are
        // set alike, so the shift onto the curve leaves no displacement between them.
        gpAPISoftBody->SpringSysGetParticleInfo(mSoftBody.GetHandle(), i, &info);
        info.mPosition = points[i];
        info.mPrevious = points[i];
        gpAPISoftBody->SpringSysSetParticleInfo(mSoftBody.GetHandle(), i, &info);
    }
}

// --- Sounds -----------------------------------------------------------------------------------

void WebRope::StartStretchingFX()
{
    if (mucFxFlags & kStretchingPlayed)
        return;
    // Set before the checks below, so a sound that can't be played now is not tried again later.
    mucFxFlags |= kStretchingPlayed;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const ResourceHandle event = FindResource(CM_RESOURCE_AUDIO_EVENT, muiStretchingSound);
    if (hero == kNoGameObjHandle || GLAPIGameObj::IsKilled(hero, nullptr) || event == kNoResourceHandle)
        return;
    // The shooting sound belongs to the hero, whereas the impact sound is placed at the position
    // of the rope's end.
    AudioUtil::TriggerAudioEvent(event, hero, AudioUtil::kWholeObjectKey, kNoGameObjHandle, 0);
}

void WebRope::StartImpactFX()
{
    if (mucFxFlags & kImpactPlayed)
        return;
    mucFxFlags |= kImpactPlayed;
    // The index comes from the received record, so one beyond the table simply means no impact
    // sound.
    if (mData.muiImpactSoundIndex >= WebRopeData::kImpactSoundCount)
        return;
    const uint32_t name = mauiImpactSounds[mData.muiImpactSoundIndex];
    if (name == kNoName)
        return;
    const BXVector3 at = mData.mEndPt.GetPos();
    AudioUtil::TriggerAudioEvent(FindResource(CM_RESOURCE_AUDIO_EVENT, name), &at, &BXVector3::sUnitY, kNoGameObjHandle,
                                 0);
}
