// The contextual ghost's choice between the centre query and the pool, the
// marker placed on it, the highlights of its interaction objects and the
// buffered screen-centre ghost.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

using WGM = WebRushGhostManager;

// Start value of the pool search: the largest finite float, so the first entry that gets an
// ordinary score replaces it.
constexpr float kMaxScore = 3.4028235e38f;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr float kMinMarkerScale = 1.0f;
constexpr uint32_t kMaxMaterialObjs = ContextualGhostTarget::kMaterialObjCount;
// Register flag: the marker follows the land's orientation.
constexpr uint32_t kFlagOriented = 0x4;
// The group-mask bit of a highlighted object's children that are lit too.
constexpr uint32_t kLitChildMask = 0x40000000;
// The action list of the manager's level arguments.
constexpr uint32_t kActionListOffset = BaseArgs::kHeaderSize;
// The payload is inverted against the usual sense of a flag: 0 lights the object and 1 puts it
// out.
constexpr uint8_t kHighlightOn = 0;
constexpr uint8_t kHighlightOff = 1;
// The interaction-object flag of an object found inactive at registration.
constexpr uint8_t kFoundInactive = WebRushInteractiveObject::kFlagFoundInactive;

// Ghost types whose interaction objects are lit, and those of them that
// also switch a highlight material.
bool IsHighlightType(uint32_t type)
{
    static constexpr uint32_t kTypes[] = {0, 1, 4, 6, 10, 12, 17, 21};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

bool IsMultiMaterialType(uint32_t type)
{
    // A subset of the list above. Types 0, 1 and 6 get their targets recorded but no highlight
    // message. A type added only here would have no effect, because ApplyVisualEffects asks
    // IsHighlightType first.
    static constexpr uint32_t kTypes[] = {4, 10, 12, 17, 21};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The threshold is compared with the squared length. A vector at or below it comes back unchanged,
// which avoids dividing by zero but means the result is not always of unit length.
BXVector3 Normalised(BXVector3 v, float threshold)
{
    const float squared = v.SquaredLength();
    if (squared > threshold)
        v = v * (1.0f / std::sqrt(squared));
    return v;
}

void SendHighlight(GameObjHandle object, uint8_t value)
{
    // The payload is the address of this function's own parameter, so it is valid only while the
    // call runs.
    gpAPILogic->SendMessage(object, nullptr, ContextualGhostManager::kMsgHighlight, &value);
}

} // namespace

GameObjHandle ContextualGhostManager::Hero() const
{
    return PlayerData::smPlayerInfo.mhHero;
}

bool ContextualGhostManager::CheckHeightMap(const BXVector3&, const BXVector3& point)
{
    // Only the height of the second point counts; the first argument is ignored. A point exactly
    // at the limit fails.
    return point.y < kMaxMapHeight;
}

// --- Camera -----------------------------------------------------------------------------------

void ContextualGhostManager::InitCamInfo()
{
    // The aspect has to be read first, because Take builds the projection from it.
    CamAspect = GhostCamera::LensAspect();
    Cam.Take(CamAspect, WGM::smfCheckMaxDistance);
}

BXVector3 ContextualGhostManager::Project(const BXVector3& point) const
{
    return Cam.Project(point);
}

// --- The choice -------------------------------------------------------------------------------

void ContextualGhostManager::UpdateCenterGhost()
{
    // Stays 0 when nobody writes to it, and the centre query then goes ahead.
    uint8_t combat = 0;
    gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroInCombatRush, &combat);
    WebRushGetCenterGhost_MsgData m;
    // Invalid until answered, so that a query that is skipped or left unanswered makes
    // HandleGhostResult choose from the pool alone.
    m.Ghost.Invalidate();
    if (GhostSources != kSourcePool && combat == 0)
        gpAPILogic->SendMessage(PlayerData::smhWebRushManager, nullptr, WGM::kMsgGetCenterGhost, &m);
    // A non-zero Pending puts the choice off: the selection, the marker and PreviousTarget stay as
    // they are in this call.
    if (m.Pending == 0)
        HandleGhostResult(&m.Ghost);
}

// Returns false for an entry that may not be chosen; score is then not to be used. A lower score
// is better. Relies on Cam having been filled by InitCamInfo.
bool ContextualGhostManager::ScorePoolGhost(ContextualPoolEntry& entry, const CurrentDestinationGhost_MsgData& dest,
                                            float& score)
{
    WebRushGhost& g = entry.Ghost;
    const GameObjHandle object = g.Register.Object;
    // Neither the place the hero is heading for nor the one before it may be offered again.
    if (object == dest.Destination || object == dest.Previous)
        return false;
    const BXVector3 camPos = Cam.World.GetRow(3);
    // Row 3 of the camera frame is its position and row 2 its forward axis, so a negative dot
    // product means that the landing point lies behind the camera.
    if ((g.LandPos.GetPos() - camPos) * Cam.World.GetRow(2) < 0.0f)
        return false;
    BXVector3 centre;
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(object, nullptr, &centre, &radius);
    BXVector3 screen = Project(centre);
    const bool inZone = screen.x >= WGM::smfCenterZoneMinX && screen.x <= WGM::smfCenterZoneMaxX &&
                        screen.y >= WGM::smfCenterZoneMinY && screen.y <= WGM::smfCenterZoneMaxY;
    // A centre inside the zone passes without a sphere test. Outside it, the object still counts
    // if its bounding sphere reaches into the permitted area: the whole screen for kTypeAnywhere,
    // the centre zone for other types.
    if (!inZone) {
        const bool anywhere = g.Type == kTypeAnywhere;
        const WGM::ScreenLens lens{Cam.DepthDecode[0], Cam.DepthDecode[1], Cam.Near, Cam.Fov, CamAspect};
        const bool reaches =
            anywhere ? WGM::CheckSphereInScreen(&screen, radius, 1.0f, 0.0f, 1.0f, 0.0f, lens)
                     : WGM::CheckSphereInScreen(&screen, radius, WGM::smfCenterZoneMaxX, WGM::smfCenterZoneMinX,
                                                WGM::smfCenterZoneMaxY, WGM::smfCenterZoneMinY, lens);
        if (!reaches)
            return false;
        g.ScreenX = screen.x;
        g.ScreenY = screen.y;
    }
    const float dx = screen.x - WGM::kScreenCentre;
    const float dy = screen.y - WGM::kScreenCentre;
    // Inside the band the vertical offset costs nothing. A point at (0.6, 0.4) has dx 0.1 and dy
    // -0.1: it scores 0.1 in the band and 0.2 outside it, before the penalty.
    const bool inBand = dy > kBandMinY && dy < kBandMaxY && std::fabs(dx) < kBandMaxX;
    score = inBand ? std::fabs(dx) : std::fabs(dx) + std::fabs(dy);
    if (g.Type != kTypeAnywhere)
        score += kPoolPenalty;
    return true;
}

void ContextualGhostManager::HandleGhostResult(const WebRushGhost* received)
{
    // Must come first: the pool scoring and PlaceMarker both work from this camera snapshot.
    InitCamInfo();
    CurrentDestinationGhost_MsgData dest;
    gpAPILogic->SendMessage(Hero(), nullptr, WGM::kMsgGetDestination, &dest);

    ContextualPoolEntry* best = nullptr;
    float bestScore = kMaxScore;
    if (GhostSources != kSourceCentre) {
        for (ContextualPoolEntry& entry : Pool) {
            float score = 0.0f;
            // The strict comparison keeps the earlier pool entry when two scores are equal.
            if (ScorePoolGhost(entry, dest, score) && score < bestScore) {
                best = &entry;
                bestScore = score;
            }
        }
    }

    SelectedGhost.Invalidate();
    // Copied because the score may be raised below while the caller's ghost is const.
    WebRushGhost incoming = *received;
    const bool receivedValid = incoming.IsValid();
    // Above the threshold the received ghost carries the same addition as a pool entry that is not
    // kTypeAnywhere. At or below it, its score is compared as it came.
    if (receivedValid && incoming.CentreScore > kReceivedThreshold)
        incoming.CentreScore += kPoolPenalty;
    if (receivedValid && best == nullptr) {
        SelectedGhost = incoming;
    } else if (receivedValid) {
        const WebRushGhost& w = best->Ghost;
        // Priority decides before any score. Only at equal priority does the lower score win, and
        // a tie goes to the received ghost: 0.3 received against 0.2 from the pool picks the pool,
        // 0.2 against 0.2 picks the received one.
        bool poolWins = w.Priority > incoming.Priority;
        if (w.Priority == incoming.Priority)
            poolWins = incoming.CentreScore > bestScore;
        SelectedGhost = poolWins ? w : incoming;
    } else if (best != nullptr) {
        SelectedGhost = best->Ghost;
    } else {
        ResetGhost();
        return;
    }

    if (SelectedGhost.Register.Object != PreviousTarget)
        DropHighlights();
    // Rewrites LandOri inside SelectedGhost. PlaceMarker does not read it, since it turns the
    // marker by the camera, so the new orientation is for users of the selected ghost.
    OrientMarker(SelectedGhost);
    PlaceMarker(SelectedGhost);
    PreviousTarget = SelectedGhost.Register.Object;
}

// Rebuilds the landing orientation from three directions: world up (y), the land's own up axis (u)
// and the camera holder's forward axis (f). Between two vectors the * operator is the dot product,
// so v - n * (v * n) removes the part of v along n. Land values without a case, such as 3 and 6,
// keep their orientation.
void ContextualGhostManager::OrientMarker(WebRushGhost& ghost) const
{
    if (ghost.Type != kTypeOriented && (ghost.Register.Flags & kFlagOriented) == 0)
        return;
    const BXVector3 y(0.0f, 1.0f, 0.0f);
    const BXVector3 u = ghost.LandOri.GetRow(1);
    BXVector3 f;
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &f, nullptr);
    switch (ghost.Land) {
    case 0:
    case 4:
    case 5:
    case 8:
    case 9:
        // Faces the way the camera looks, flattened to the horizontal. With f = (0.6, -0.8, 0) the
        // dot product is -0.8, which leaves (0.6, 0, 0).
        ghost.LandOri.FromAtAndWantedUp(f - y * (f * y), y);
        return;
    case 1:
    case 2:
        // Faces up along the surface. For a vertical wall with u = (0, 0, 1) nothing is removed
        // and the facing is straight up, (0, 1, 0).
        ghost.LandOri.FromAtAndWantedUp(Normalised(y - u * (y * u), kNormaliseThreshold), u);
        return;
    case 7:
        // Faces the way the camera looks, but within the plane of the surface instead of the
        // horizontal one.
        ghost.LandOri.FromAtAndWantedUp(Normalised(f - u * (f * u), kNormaliseThreshold), u);
        return;
    default:
        return;
    }
}

void ContextualGhostManager::PlaceMarker(const WebRushGhost& ghost)
{
    const BXVector3 camPos = Cam.World.GetRow(3);
    BXVector3 p = ghost.AimPos.GetPos();
    BXVector3 sphereCentre;
    float radius = 0.0f;
    // The sphere centre replaces the aim point only while the camera sees it. The radius is kept
    // in either case, because it limits the scale further down.
    if (ghost.BoundObject != kNoGameObjHandle) {
        gpAPI3dObj->GetBSphere(ghost.BoundObject, nullptr, &sphereCentre, &radius);
        const GameObjHandle lens = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
        if (MathUtil::IsInFrustum(PlayerData::smPlayerInfo.mhCameraHolder, lens, sphereCentre))
            p = sphereCentre;
    }
    // Points from the camera to the marker, so the marker is aligned with the line of sight
    // instead of with the land.
    const BXVector3 d = Normalised(p - camPos, kNormaliseThreshold);
    const BXVector3 up = Cam.World.GetRow(1);
    gpAPIGameObj->SetPosAt(MarkerObject, nullptr, &up, &d, &p);
    if (ghost.Register.SecondObject != kNoGameObjHandle) {
        gpAPIGameObj->AddChild(ghost.Register.SecondObject, nullptr, MarkerObject, nullptr);
        // Read back after the attachment, so that the distance used for the scale belongs to the
        // marker's position under its parent.
        gpAPIGameObj->GetPos(MarkerObject, nullptr, nullptr, nullptr, nullptr, &p);
    }

    // A type past the table keeps the marker's current material.
    if (ghost.Type < kTypeCount) {
        const uint32_t m = TypeMaterials[ghost.Type].Marker;
        // CurrentMaterial remembers the last swap made here, which saves a swap when the type's
        // material has not changed.
        if (m != CurrentMaterial) {
            gpAPI3dObj->MaterialSwap(MarkerObject, nullptr, SwapMaterial, m);
            CurrentMaterial = m;
        }
    }
    if (GetCurrentState(kExecutingSlot) != kNoState)
        gpAPIGameObj->Activate(MarkerObject, nullptr, GLAPIGameObj::kActivateOn);
    // Called for other types too, with false, so that highlights left from the previous ghost are
    // dropped.
    ApplyVisualEffects(IsHighlightType(ghost.Type));

    float scale = kMinMarkerScale;
    // A bound object's marker grows with distance, capped by the sphere radius and then raised to
    // at least 1. With radius 3, a scaled distance of 5 gives 3 and one of 0.5 gives 1; a radius
    // below 1 still gives 1. Without a bound object, a MarkerScale of 0 means unset and the scale
    // stays 1.
    if (ghost.BoundObject != kNoGameObjHandle)
        scale = std::max(std::min(std::sqrt((p - camPos).SquaredLength()) * kScalePerUnit, radius), kMinMarkerScale);
    else if (ghost.MarkerScale != 0.0f)
        scale = ghost.MarkerScale;
    gpAPIGameObj->Scale(MarkerObject, nullptr, BXVector3(scale, scale, scale));

    if (ghost.Option74 != 0) {
        CheckFirstAppearance();
    } else if (AppearFX != kNoGameObjHandle && !gpAPIGameObj->IsKilled(AppearFX, nullptr)) {
        gpAPIGameObj->LeaveParent(AppearFX, nullptr);
    }
}

// --- Highlights -------------------------------------------------------------------------------

void ContextualGhostManager::ApplyVisualEffects(bool highlight)
{
    // The loop below appends from TargetCount on and runs up to kMaxTargets times, so it relies on
    // this call having emptied the table.
    DropHighlights();
    if (highlight) {
        const uint32_t count = std::min<uint32_t>(SelectedGhost.Register.InteractCount, kMaxTargets);
        for (uint32_t i = 0; i < count; ++i) {
            BU_ASSERT(TargetCount < kMaxTargets, "highlights past their table");
            Targets[TargetCount].Target = SelectedGhost.Register.InteractObjs[i];
            ++TargetCount;
            ApplyMultiMaterial(&Targets[TargetCount - 1], SelectedGhost.Type);
        }
    }
    // Recorded even when nothing was lit: HandleDisplayContextualGhosts picks the marker's
    // material by it.
    TargetType = SelectedGhost.Type;
}

void ContextualGhostManager::ApplyMultiMaterial(ContextualGhostTarget* target, uint32_t type)
{
    if (target->Target == kNoGameObjHandle)
        return;
    if (IsMultiMaterialType(type))
        SendHighlight(target->Target, kHighlightOn);
    uint32_t found = 0;
    // Looks at direct children only and stops when the table is full; further children are not
    // recorded.
    for (GameObjHandle child = gpAPIGameObj->GetChild(target->Target, nullptr);
         child != kNoGameObjHandle && found < kMaxMaterialObjs; child = gpAPIGameObj->GetSibling(child, nullptr)) {
        if (gpAPIGameObj->GetType(child, nullptr) == GAMEOBJ_3DOBJ &&
            (gpAPIGameObj->GetGroupMask(child, nullptr) & kLitChildMask) != 0)
            target->MaterialObjs[found++] = child;
    }
}

// The type must be the one the target was lit with. Given a type outside the multi-material list,
// no off message is sent and the object stays lit.
void ContextualGhostManager::RemoveMultiMaterial(ContextualGhostTarget* target, uint32_t type)
{
    if (target->Target == kNoGameObjHandle)
        return;
    if (IsMultiMaterialType(type))
        SendHighlight(target->Target, kHighlightOff);
}

void ContextualGhostManager::CheckFirstAppearance()
{
    for (const PackageInteractiveObject& table : WGM::GetInteractiveObjects()) {
        if (!WGM::IsSearched(table))
            continue;
        for (uint32_t i = 0; i < table.Count; ++i) {
            WebRushInteractiveObject& entry = table.Items[i];
            // Reacts only to the selected object, and only while its flag is still set.
            if (entry.Object != SelectedGhost.Register.Object || (entry.Flags & kFoundInactive) == 0)
                continue;
            SpawnObjectParams spawn;
            // Without parameters the lookup runs with kNoName.
            const uint32_t templateName =
                GhostParams != nullptr ? GhostParams->ReadField<uint32_t>(kParamsAppearFX, kNoName) : kNoName;
            spawn.mhTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_EMITTER, templateName);
            spawn.mhParent = MarkerObject;
            spawn.muiBone = gpAPI3dObj->FindBoneIndexFromCRC(MarkerObject, nullptr, kMarkerBoneName);
            AppearFX = VFXUtil::SpawnObject(spawn, mhSelf);
            VantorHurtHelper::SendActions(GetArgs(), kActionListOffset, mhSelf);
            // Clearing the flag makes this a one-time event: the next placement on the same object
            // passes over the entry.
            entry.Flags &= static_cast<uint8_t>(~kFoundInactive);
        }
    }
}

// --- Buffered centre ghost and display --------------------------------------------------------

void ContextualGhostManager::UpdateHUD()
{
    BufferTimer -= gpAPIEngine->GetDeltaTime(DELTA_CLAMPED);
    // Without an answer from the camera manager this stays empty and the view counts as unblocked.
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, kMsgActiveCamera, &active);
    // A level without the blocking camera is never blocked.
    const bool blocked = BlockingCamera != kNoGameObjHandle && active == BlockingCamera;
    // The moment of blocking drops the buffered ghost at once, without waiting for the timer.
    // Later blocked calls leave through the return below.
    if (Shown && blocked) {
        Shown = false;
        BufferedGhost.Invalidate();
        return;
    }
    if (!Shown) {
        if (blocked)
            return;
        Shown = true;
    }
    WebRushGhost g;
    gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroCentreGhost, &g);
    if (g.IsValid()) {
        BufferedGhost = g;
        // Each valid answer restarts the hold, so a gap shorter than kBufferHold keeps the last
        // ghost and avoids flicker. It is dropped only once the timer has gone below zero.
        BufferTimer = kBufferHold;
    } else if (BufferTimer < 0.0f && BufferedGhost.IsValid()) {
        BufferedGhost.Invalidate();
    }
}

void ContextualGhostManager::HandleDisplayContextualGhosts(bool on)
{
    // The context overrides the request: a marker hidden by it cannot be switched on from here.
    if (IsHiddenByContext())
        on = false;
    gpAPIGameObj->Activate(MarkerObject, nullptr,
                           on ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
    if (on && TargetType < kTypeCount)
        gpAPI3dObj->MaterialSwap(MarkerObject, nullptr, SwapMaterial, TypeMaterials[TargetType].Marker);
    Display = on;
    // UpdateHUD shares this flag and raises it again on its next unblocked call; it leaves Display
    // alone.
    Shown = on;
}
