// The rush's travels: which In, Mids and Out carry the hero, chosen from the
// move block by the rush's elevation, length and surfaces, and where along
// the path (and how high above it) they put the hero at a given time.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr float kfHalfPi = 1.5707964f;
constexpr float kfPi = 3.1415927f;
constexpr float kfTwoPi = 6.2831855f;
// A curve-ball In when the chained target lies this steeply above.
constexpr float kfCurveBallSteep = 0.8f;
// A distance channel whose samples span no more than this stands still.
constexpr float kfMinChannelSpan = 0.001f;
// The Out's blend never exceeds this when it ends the rush.
constexpr float kfMaxOutBlend = 0.2f;
constexpr uint32_t kIndoorContext = 1;
constexpr uint32_t kFromWallRun = 4;

float Heading(const BXVector3& v)
{
    return std::atan2(v.z, v.x);
}

} // namespace

// Gives the length of the path's end that is left to the Out. Very short rushes get a fixed length
// and short ones a share of their own; from the minimum on, it grows with length up to
// kfOutMaxDistance but never drops below the minimum.
float VantorWebRush::ComputeOutDistance(float length)
{
    const float t = std::clamp(length / kfOutFullLength, 0.0f, 1.0f);
    if (length <= VantorWebRush::kfVeryShortRush)
        return VantorWebRush::kfVeryShortOut;
    if (length < VantorWebRush::sfkWebRushOutMinDistance)
        return length * VantorWebRush::kfShortRushOutScale;
    return std::max(VantorWebRush::kfOutMaxDistance * t, VantorWebRush::sfkWebRushOutMinDistance);
}

// Loads one table row into move, taking no more distance than rest. It returns false if the row
// cannot be read or its cue is not found, and iEntry is then kNoRow, which the time lookups read
// as no move. The caller must set fEndTime itself.
bool VantorWebRush::FillMove(MoveInfo& move, uint32_t table, int32_t row, float rest) const
{
    WebRushMoveParams::TravelArgs args;
    const WebRushMoveParams params(mpMoveParams);
    if (row == WebRushMoveParams::kNoRow ||
        !params.GetRow(static_cast<WebRushMoveParams::Table_e>(table), static_cast<unsigned>(row), args)) {
        move.iEntry = WebRushMoveParams::kNoRow;
        return false;
    }
    move.hAnimCue = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                                                  args.uiAnimCue)
                                             : kNoResourceHandle;
    move.iEntry = move.hAnimCue != kNoResourceHandle ? row : WebRushMoveParams::kNoRow;
    move.fDistance = std::min(args.fMaxDistance, rest);
    move.fBlendTime = args.fBlendTime;
    move.Channels.Initialize(args.uiChannels);
    move.fRate = 1.0f;
    return move.iEntry != WebRushMoveParams::kNoRow;
}

// Adds Mids until rest is covered, the array is full or no row fits, and returns the time at which
// the last one ends. With rows of up to 10 units, a rest of 25 becomes 10, 10 and 5; the shortened
// one still lasts its full channel duration. End times count from the start of the rush, not of
// the move.
float VantorWebRush::AppendMids(float rest, float time)
{
    const WebRushMoveParams params(mpMoveParams);
    while (rest > 0.0f && maMidMoves.GetCount() < kMaxMidMoves) {
        const int32_t row = params.FindMid(mfElevation, rest);
        if (row == WebRushMoveParams::kNoRow)
            break;
        MoveInfo mid;
        FillMove(mid, WebRushMoveParams::TABLE_MID, row, rest);
        time += mid.Channels.GetDuration();
        mid.fEndTime = time;
        rest -= mid.fDistance;
        maMidMoves.PushBack(mid);
    }
    return time;
}

// Plans the whole rush: the Out's distance is set aside first, the In takes its part of the rest,
// Mids fill what remains, and the Out is chosen last because it starts where they end.
// mTargetGhost and mInMove.eSurface must be set beforehand, and mPreviousGhost too when starting
// from kSurfaceWallIdle.
bool VantorWebRush::SelectInAndAllTravels(bool bounce, uint32_t fromState)
{
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    const BXVector3 end = GetEndPos(mTargetGhost);
    BXVector3 dir = end - hero.GetTranslation();
    const float length = dir.TryNormalize();
    const float t = std::clamp(length / kfOutFullLength, 0.0f, 1.0f);
    mTargetGhost.LandDistance = ComputeOutDistance(length);
    float rest = length - mTargetGhost.LandDistance;
    const WebRushMoveParams params(mpMoveParams);
    // Too far, or no moves to travel with: the hero just falls.
    if (rest > kfMaxRushRest || !params.IsValid()) {
        if (Vantor* vantor = GetVantor())
            vantor->SafeSetNextMainModule(&vantor->GetFall());
        return false;
    }
    // The angle above the horizon in radians: 0 when level, negative downwards, and about 0.52 (30
    // degrees) for a dir.y of 0.5. The clamp keeps rounding just past 1 from turning acos into
    // NaN.
    mfElevation = kfHalfPi - std::acos(std::clamp(dir.y, -1.0f, 1.0f));
    // Taken before the In is subtracted, so it marks where on the path the Out begins.
    // AddTravelsAndFixeOut measures the added path from here.
    mfOutStartDistance = rest;
    mInMove.iEntry = WebRushMoveParams::kNoRow;
    mOutMove.iEntry = WebRushMoveParams::kNoRow;

    // A reference, so each change of start below also changes the surface stored in the In.
    uint32_t& start = mInMove.eSurface;
    if (start == kSurfaceWallIdle) {
        const BXVector3 side = mPreviousGhost.LandOri.GetRight();
        start = (end - GetEndPos(mPreviousGhost)) * side <= 0.0f ? kSurfaceWallIdleLeft : kSurfaceWallIdleRight;
    }
    bool steep = false;
    // A wall-to-wall change must be confirmed for this rush; otherwise the branches below turn a
    // left-over wall-to-wall surface back into the idle one of the same side.
    if (fromState != kFromWallRun && CheckChangeWallToWall(&steep)) {
        start = start == kSurfaceWallIdleRight ? kSurfaceWallToWallRight : kSurfaceWallToWallLeft;
        mOutMove.eSurface = start;
    } else if (start == kSurfaceWallToWallLeft) {
        start = kSurfaceWallIdleLeft;
    } else if (start == kSurfaceWallToWallRight) {
        start = kSurfaceWallIdleRight;
    } else if (start == kSurfaceLedgeRunLeft || start == kSurfaceLedgeRunRight) {
        start = dir * hero.GetRow(0) <= 0.0f ? kSurfaceWallIdleLeft : kSurfaceWallIdleRight;
    }

    if (rest > 0.0f) {
        const bool wallIdle = start == kSurfaceWallIdleLeft || start == kSurfaceWallIdleRight;
        uint32_t table = WebRushMoveParams::TABLE_IN;
        int32_t row = WebRushMoveParams::kNoRow;
        // The order of these cases matters: a steep stacked target wins over a ceiling, a ceiling
        // over an air start, and an air start over a bounce. The limit of 0.8 on dir.y is about 53
        // degrees up.
        if (mTargetGhost.AirborneStacked != 0 && !wallIdle && dir.y > kfCurveBallSteep) {
            table = WebRushMoveParams::TABLE_CURVEBALLIN;
            row = params.FindCurveBallIn(rest);
        } else if (start != kSurfaceWall && mTargetGhost.Land == WEBRUSHLAND_CEILING) {
            table = WebRushMoveParams::TABLE_CEILINGIN;
            row = params.FindCeilingIn(mfElevation, rest);
        } else if (start == kSurfaceAir) {
            // Both headings lie within half a turn of zero, so one correction is enough to get the
            // shorter way round. Headings of 3.0 and -3.0 differ by 6.0, which becomes about
            // -0.28.
            float yaw = Heading(hero.GetRow(2)) - Heading(dir);
            if (yaw > kfPi)
                yaw -= kfTwoPi;
            else if (yaw < -kfPi)
                yaw += kfTwoPi;
            mfYawDelta = yaw;
            table = WebRushMoveParams::TABLE_AIRIN;
            const bool indoor = PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
            row = params.FindAirIn(mfElevation, yaw, rest, indoor);
        } else if (bounce) {
            table = WebRushMoveParams::TABLE_BOUNCEOUT;
            row = params.FindBounceOut(start, mfElevation, rest);
        } else {
            row = params.FindIn(start, mfElevation, length);
        }
        if (FillMove(mInMove, table, row, rest))
            mInMove.fEndTime = mInMove.Channels.GetDuration() / mInMove.fRate;
        else
            mInMove.fDistance = 0.0f;
    } else {
        mInMove.fDistance = 0.0f;
    }

    rest -= mInMove.fDistance;
    maMidMoves.Clear();
    const float inTime = mInMove.iEntry != WebRushMoveParams::kNoRow ? mInMove.fEndTime : 0.0f;
    const float time = AppendMids(rest, inTime);
    mfTotalTime = time;
    // SelectOut reads the Out's start time from mfTravelStart, so the field is lent to it for the
    // call and cleared afterwards.
    mfTravelStart = time;
    SelectOut(t, length);
    mfTravelStart = 0.0f;
    return true;
}

// Chooses the Out and closes the timeline. When another rush follows, the row comes from the
// bounce-in table and is matched on the landing distance; otherwise it depends on the landing
// surface and the whole distance. mfTravelStart must hold the time at which the travels end.
void VantorWebRush::SelectOut(float t, float distance)
{
    const WebRushMoveParams params(mpMoveParams);
    WebRushMoveParams::TravelArgs args;
    const bool chaining = mbNextPending != 0 || mbUseFinalGhost != 0;
    const WebRushMoveParams::Table_e table = chaining ? WebRushMoveParams::TABLE_BOUNCEIN : WebRushMoveParams::TABLE_OUT;
    const int32_t row = chaining ? params.FindBounceIn(mOutMove.eSurface, mfElevation, mTargetGhost.LandDistance)
                                 : params.FindOut(mOutMove.eSurface, mTargetGhost.Land, mfElevation, distance);
    if (row != WebRushMoveParams::kNoRow && params.GetRow(table, static_cast<unsigned>(row), args)) {
        mOutMove.iEntry = row;
        mOutMove.fDistance = mTargetGhost.LandDistance;
        // An Out that ends the rush blends for less time on short rushes: a row time of 0.5 gives
        // 0.15 at a t of 0.3, and is capped at 0.2 at a t of 1.
        mOutMove.fBlendTime = chaining ? args.fBlendTime : std::min(args.fBlendTime * t, kfMaxOutBlend);
        mOutMove.hAnimCue = gpAPIResource != nullptr
                                ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, args.uiAnimCue)
                                : kNoResourceHandle;
        mOutMove.Channels.Initialize(args.uiChannels);
    }
    // The Out's length in time comes from its cue's first animation, not from its channels as for
    // In and Mids. Without a cue it is 0, and the rush ends where the travels end.
    const float duration = gpAPIAnimation != nullptr && mOutMove.hAnimCue != kNoResourceHandle
                               ? gpAPIAnimation->AnimationGetDuration(AnimUtil::GetCueFirstAnim(mOutMove.hAnimCue))
                               : 0.0f;
    mfTotalTime = mfTravelStart + duration;
    mOutMove.fEndTime = mfTotalTime;
}

// Stretches a planned rush to a new target. The In and the Mids already chosen stay, new Mids are
// appended after them, and the Out is chosen again. The spline must already include the new
// stretch, since its length decides how much is added.
void VantorWebRush::AddTravelsAndFixeOut()
{
    BXVector3 dir = GetEndPos(mTargetGhost) - GetEndPos(mLastGhost);
    dir.TryNormalize();
    const float length = GetSplineLength();
    // This also counts the stretch the old Out would have covered. With an old Out start of 30 and
    // a spline of 60, extra is 30; if the new Out takes 8, the Mids get 22 and the Out now starts
    // at 52.
    float extra = length - mfOutStartDistance;
    const float t = extra / kfOutFullLength;
    const float out = std::max(kfOutMaxDistance * t, sfkWebRushOutMinDistance);
    mTargetGhost.LandDistance = out;
    extra -= out;
    mfElevation = kfHalfPi - std::acos(std::clamp(dir.y, -1.0f, 1.0f));
    float time = mInMove.iEntry != WebRushMoveParams::kNoRow ? mInMove.fEndTime : 0.0f;
    if (!maMidMoves.IsEmpty())
        time = maMidMoves[maMidMoves.GetCount() - 1].fEndTime;
    time = AppendMids(extra, time);
    mOutMove.iEntry = WebRushMoveParams::kNoRow;
    const float travelStart = mfTravelStart;
    mfTotalTime = time;
    mfTravelStart = time;
    SelectOut(t, length);
    mfTravelStart = travelStart;
    mfOutStartDistance = length - out;
}

// --- Position and height by time ----------------------------------------------------------------

float VantorWebRush::GetLocalPositionByTime(const MoveInfo& move, float t) const
{
    const int index = move.Channels.FindIndexById(kDistanceChannel);
    float lo = 0.0f;
    float hi = 0.0f;
    // A channel that is missing or stands still gives 0, which also avoids dividing by a tiny
    // range. The hero then stays at the move's start until the next one begins.
    if (index < 0 || !move.Channels.GetFloatRange(static_cast<unsigned>(index), lo, hi) || hi - lo <= kfMinChannelSpan)
        return 0.0f;
    const float sample = move.Channels.GetByIndexFromTime(static_cast<unsigned>(index), move.fRate * t);
    // Stretches the channel's own range over the move's distance: a sample of 3 in a range of 1 to
    // 5 on a move of 8 units gives 4.
    return std::min(move.fDistance, GetSplineLength()) * (sample - lo) / (hi - lo);
}

float VantorWebRush::GetLocalHeightByTime(const MoveInfo& move, float t) const
{
    const int index = move.Channels.FindIndexById(kHeightChannel);
    if (index < 0)
        return 0.0f;
    return move.Channels.GetByIndexFromTime(static_cast<unsigned>(index), move.fRate * t);
}

float VantorWebRush::GetPositionByTime(float t) const
{
    const float length = GetSplineLength();
    if (t >= mfTotalTime)
        return length;
    const bool hasIn = mInMove.iEntry != WebRushMoveParams::kNoRow;
    if (hasIn && t < mInMove.fEndTime)
        return GetLocalPositionByTime(mInMove, t);
    float before = hasIn ? mInMove.fDistance : 0.0f;
    float start = hasIn ? mInMove.fEndTime : 0.0f;
    for (const MoveInfo& mid : maMidMoves) {
        if (t < mid.fEndTime)
            return before + GetLocalPositionByTime(mid, t - start);
        before += mid.fDistance;
        start = mid.fEndTime;
    }
    // The Out's part: linear from where the travels left the hero.
    const float span = mfTotalTime - start;
    if (span <= 0.0f)
        return length;
    return before + (length - before) * (t - start) / span;
}

float VantorWebRush::GetHeigthByTime(float t) const
{
    const bool hasIn = mInMove.iEntry != WebRushMoveParams::kNoRow;
    if (hasIn && t < mInMove.fEndTime)
        return GetLocalHeightByTime(mInMove, t);
    float start = hasIn ? mInMove.fEndTime : 0.0f;
    const MoveInfo* last = hasIn ? &mInMove : nullptr;
    for (const MoveInfo& mid : maMidMoves) {
        if (t < mid.fEndTime)
            return GetLocalHeightByTime(mid, t - start);
        last = &mid;
        start = mid.fEndTime;
    }
    if (last == nullptr || t >= mfTotalTime)
        return 0.0f;
    // The last travel's end height fades out over the rest of the rush.
    const float lastLocalEnd = last == &mInMove ? mInMove.fEndTime : last->Channels.GetDuration();
    const float endHeight = GetLocalHeightByTime(*last, lastLocalEnd);
    const float span = mfTotalTime - start;
    // Halfway through the span, an end height of 2 gives 1. The fade reaches 0 just at
    // mfTotalTime, so the height does not jump there.
    return span <= 0.0f ? 0.0f : endHeight * (1.0f - (t - start) / span);
}
