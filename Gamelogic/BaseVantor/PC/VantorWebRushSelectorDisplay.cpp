// The selector's markers: three copies of the marker model, placed on the
// candidates, turned toward the camera, scaled with distance and coloured by
// ghost type; the selected one plays its selection animation under an
// overlay that plays its own.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The ghost-type table of the ghost block and the fields of its elements.
constexpr size_t kTypeTableOffset = 0x18;
// Read from the ghost block itself, next to its table, whereas the kEntry offsets below count from
// the start of one table element.
constexpr size_t kSwapMaterialOffset = 0x1C;
constexpr size_t kEntryType = 0x0C;
constexpr size_t kEntryNormal = 0x10;
constexpr size_t kEntrySelected = 0x14;
constexpr size_t kEntryColour = 0x18;
constexpr size_t kEntryEmitterCount = 0x2A;
constexpr size_t kEntryAnim = 0x2C;
// 0x2C + 4 = 0x30 bytes. Each loop over the table checks that an element covers this much before
// it reads a field, so a field added behind kEntryAnim has to move this end as well.
constexpr size_t kEntryEnd = kEntryAnim + sizeof(uint32_t);
constexpr uint32_t kEmittersPerCount = 10;

constexpr uint32_t kOverlayAnim = 0x199CF0B5;
constexpr uint32_t kOverlayMaterial = 0xB6F8FB93;
constexpr uint32_t kLoopFlag = 1;
constexpr uint32_t kMarkerTree = 0;

// Scale with distance: free centre ghosts and small targets grow past 4 m.
constexpr uint32_t kFreeCentreType = 2;
constexpr uint32_t kRegisterScaled = 0x10;
constexpr float kfBaseScale = 1.0f;
constexpr float kfSmallScale = 0.5f;
constexpr float kfScaleFrom = 4.0f;
// 0.09 of the small scale per metre. At 14 m a small marker gets 0.5 * (1 + 10 * 0.09) = 0.95, and
// at 4 m or nearer it stays at 0.5.
constexpr float kfScaleRate = 0.02f * 4.5f;
// tan(30 degrees): a bound object's marker covers the view it takes.
constexpr float kfBoundScale = 0.28867513f;

// Orientation is rebuilt from the land for these ghosts.
constexpr uint32_t kRegisterOriented = 0x4;
// Below this the marker sits practically on the camera, and normalising the direction would divide
// by almost nothing.
constexpr float kfMinDirSquared = 1e-12f;

// Highlight release: the colour of type 12's further objects, the notice to
// objects of these types.
constexpr uint32_t kColouredType = 12;
// Type 12 is here as well as in kColouredType. ReleaseHighlights splits its objects: the first one
// gets the message, the further ones lose their colour.
constexpr uint32_t kNotifiedTypes[] = {4, 10, 12, 17, 21};
constexpr uint8_t kHighlightOff = 1;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

bool Notified(uint32_t type)
{
    return std::find(std::begin(kNotifiedTypes), std::end(kNotifiedTypes), type) != std::end(kNotifiedTypes);
}

} // namespace

VantorWebRushSelector::GhostMarker::GhostMarker()
{
    Reset();
}

// Leaves hMarker alone, so InitGhost can store the copied model first and reset the record
// afterwards.
void VantorWebRushSelector::GhostMarker::Reset()
{
    eGhostType = kNoGhostType;
    bFXActive = 0;
    std::fill(std::begin(ahHighlighted), std::end(ahHighlighted), kNoGameObjHandle);
    uiHighlightedCount = 0;
    fTimer = 0.0f;
}

// --- Set-up -----------------------------------------------------------------------------------

void VantorWebRushSelector::InitGhost()
{
    const GameObjHandle model =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, ContextualGhostManager::kMarkerName);
    const ResourceHandle tree =
        GLAPIResource::FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, ContextualGhostManager::kMarkerTreeName);
    // The table has to be loaded before the markers are used, because SetSelected takes its
    // material indices from it. They are looked up on the source model and then applied to the
    // copies.
    LoadTypeTable();
    // Without a ghost block mSwapMaterial keeps the value it had.
    if (mpGhostParams != nullptr)
        mSwapMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(
            model, nullptr, mpGhostParams->ReadField<uint32_t>(kSwapMaterialOffset, 0));
    mhSelectedOverlay = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kSelectedOverlayName);
    // The overlay starts switched off; SetSelected turns it on when a marker is first selected.
    GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOffUnregister);
    // Emptied first, so that a second set-up does not pile new helpers on those of the old
    // markers.
    mMarkerAnimTrees.Clear();
    for (GhostMarker& marker : mMarkers) {
        // Each slot owns a copy with its children, so position, scale and swapped material can
        // differ from marker to marker.
        marker.hMarker = GLAPIGameObj::Copy(model, nullptr, nullptr, GLAPIGameObj::kCopyChildren);
        gpAPI3dObj->SetCamVelocityMaskObj(model, nullptr, true);
        marker.Reset();
        GLAPIGameObj::Activate(marker.hMarker, nullptr, GLAPIGameObj::kActivateOffUnregister);
        gpAPIAnimation->TreeInitializeFromResourceID(marker.hMarker, nullptr, tree);
        GLAPIGameObj::SetGroupId(marker.hMarker, nullptr, ContextualGhostManager::kMarkerGroupId);
        mMarkerAnimTrees.PushBack(AnimTreeHelper(kMarkerTree, marker.hMarker));
    }
}

// The materials of each ghost type. Elements too short for the fields read
// end the table; elements of a type past the table are skipped.
void VantorWebRushSelector::LoadTypeTable()
{
    const GameObjHandle model =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, ContextualGhostManager::kMarkerName);
    // Both tables are cleared before the null test, so a missing ghost block leaves them empty and
    // not filled from an earlier load.
    std::fill(std::begin(mTypeMaterials), std::end(mTypeMaterials), TypeMaterial{});
    std::fill(std::begin(mTypeMatAnims), std::end(mTypeMatAnims), kNoMaterialAnimHandle);
    if (mpGhostParams == nullptr)
        return;
    const auto* table = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpGhostParams) + kTypeTableOffset);
    // The count lies inside the table header, so the block must reach past that header before
    // GetCount may read it. A shorter block counts as having no elements.
    const unsigned count =
        mpGhostParams->Covers(kTypeTableOffset, sizeof(*table)) ? table->GetCount(*mpGhostParams) : 0;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = table->Get(i);
        if (!entry->Covers(0, kEntryEnd))
            break;
        const uint32_t type = entry->ReadField<uint32_t>(kEntryType, kNoGhostType);
        if (type >= kGhostTypeCount)
            continue;
        // Elements are stored by type, so when two elements name the same type the later one wins.
        TypeMaterial& materials = mTypeMaterials[type];
        materials.Normal =
            gpAPI3dObj->FindMaterialIndexFromCRC(model, nullptr, entry->ReadField<uint32_t>(kEntryNormal, 0));
        materials.Selected =
            gpAPI3dObj->FindMaterialIndexFromCRC(model, nullptr, entry->ReadField<uint32_t>(kEntrySelected, 0));
        // The animation belongs to the selected material, so that index must be found first.
        // SetSelected plays the result on the swapped slot.
        mTypeMatAnims[type] = gpAPI3dObj->FindMaterialAnimHandleFromCRC(model, nullptr, materials.Selected,
                                                                         entry->ReadField<uint32_t>(kEntryAnim, 0));
    }
}

// Sizes the emitter pool for the most demanding type rather than for the sum of all types. The
// table walk follows the same rules as LoadTypeTable: a short element ends it, and a type past the
// table is skipped.
void VantorWebRushSelector::InitSelectionEmmiter()
{
    uint32_t largest = 0;
    if (mpGhostParams != nullptr) {
        const auto* table = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
            reinterpret_cast<const uint8_t*>(mpGhostParams) + kTypeTableOffset);
        const unsigned count =
            mpGhostParams->Covers(kTypeTableOffset, sizeof(*table)) ? table->GetCount(*mpGhostParams) : 0;
        for (unsigned i = 0; i < count; ++i) {
            const BaseArgs* entry = table->Get(i);
            if (!entry->Covers(0, kEntryEnd))
                break;
            if (entry->ReadField<uint32_t>(kEntryType, kNoGhostType) >= kGhostTypeCount)
                continue;
            largest = std::max<uint32_t>(largest, entry->ReadField<uint16_t>(kEntryEmitterCount, 0));
        }
    }
    // With counts of 2, 5 and 3 in the table this makes 10 * 5 = 50 slots; with no usable element
    // it makes none.
    mEmitters.Initialize(kEmittersPerCount * largest);
    // KillGhostFX tells an empty slot by this handle, so the slots must hold it before the first
    // call.
    std::fill(mEmitters.begin(), mEmitters.end(), kNoGameObjHandle);
}

// --- Per frame --------------------------------------------------------------------------------

void VantorWebRushSelector::UpdateGhost()
{
    // All markers go off first and only those with a candidate come back on below, so a marker
    // whose candidate has gone cannot linger on screen.
    for (const GhostMarker& marker : mMarkers)
        GLAPIGameObj::Activate(marker.hMarker, nullptr, GLAPIGameObj::kActivateOffUnregister);
    // shSelectedGhost is not forgotten here. If the same marker is selected again later, its
    // animation goes on from the stored time and SetSelected wakes the overlay.
    if (miSelected == -1) {
        GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOffUnregister);
        KillGhostFX();
    }
    const BXVector3 heroPos = PlayerData::GetHeroPos().GetTranslation();
    const float t = RealDeltaTime();
    for (uint32_t i = 0; i < kCandidateCount; ++i) {
        GhostMarker& marker = mMarkers[i];
        // Markers and candidates are paired by index, so a slot at or past the candidate count has
        // nothing to show and gives up what it had highlighted.
        if (i >= mCandidates.GetCount()) {
            ReleaseHighlights(marker, true);
            continue;
        }
        // Adds up the time for which this slot has held a candidate; ReleaseHighlights sets it
        // back to zero when the slot runs empty.
        marker.fTimer += t;
        GLAPIGameObj::LeaveParent(marker.hMarker, nullptr);
        // Works on the stored candidate and may rewrite its landing orientation, not just the
        // marker's place.
        SetGhostPos(i, heroPos);
        WebRushGhost& ghost = mCandidates[i];
        // Measured from the camera position in mCameraFrame, which RequestGhosts reads anew before
        // it calls this method.
        const float distance = std::sqrt((ghost.AimPos.GetPos() - mCameraFrame[3]).SquaredLength());
        float scale = kfBaseScale;
        if (ghost.Type == kFreeCentreType || ghost.Type == kNoGhostType ||
            (ghost.Register.Flags & kRegisterScaled) != 0)
            scale = kfSmallScale * std::max(1.0f, 1.0f + (distance - kfScaleFrom) * kfScaleRate);
        const bool selected = static_cast<int32_t>(i) == miSelected;
        // Must come before the overlay is scaled below: it may make this marker the selected one,
        // and the comparison with shSelectedGhost then already holds in the same frame.
        SetSelected(marker.hMarker, ghost, selected);
        GLAPIGameObj::Activate(marker.hMarker, nullptr, GLAPIGameObj::kActivateOn);
        if (selected && ghost.BoundObject != kNoGameObjHandle) {
            BUVector3 centre(0.0f, 0.0f, 0.0f);
            float radius = 0.0f;
            gpAPI3dObj->GetBSphere(ghost.BoundObject, nullptr, &centre, &radius);
            // The marker takes the object's radius, but no more than the distance allows and no
            // less than the scale found above. With a radius of 2 and a base of 1, 10 m gives
            // min(2.89, 2) = 2, while 3 m gives 0.87, which the base lifts to 1.
            scale = std::max(std::min(distance * kfBoundScale, radius), scale);
        } else if (ghost.MarkerScale != 0.0f) {
            // A candidate's own factor multiplies the distance scale; zero means it has none. The
            // selected marker of a bound object takes the branch above and ignores this factor.
            scale *= ghost.MarkerScale;
        }
        const BUVector3 uniform(scale, scale, scale);
        GLAPIGameObj::Scale(marker.hMarker, nullptr, uniform);
        if (marker.hMarker == shSelectedGhost)
            GLAPIGameObj::Scale(mhSelectedOverlay, nullptr, uniform);
    }
}

// Releases what the marker highlighted; the record forgets it unless asked
// to keep it.
void VantorWebRushSelector::ReleaseHighlights(GhostMarker& marker, bool clear) const
{
    // The count is cut to the size of the array, so the loop stays inside it whatever the record
    // says.
    const uint32_t count = std::min<uint32_t>(marker.uiHighlightedCount, kMaxHighlighted);
    for (uint32_t k = 0; k < count; ++k) {
        const GameObjHandle object = marker.ahHighlighted[k];
        if (object == kNoGameObjHandle)
            continue;
        // Passing false writes the all-zero colour. The first object of this type is left out
        // because it gets the message below instead.
        if (marker.eGhostType == kColouredType && k > 0)
            ApplyMatSetColor(object, false, marker.eGhostType);
        if (Notified(marker.eGhostType) && (marker.eGhostType != kColouredType || k == 0) && gpAPILogic != nullptr) {
            uint8_t off = kHighlightOff;
            gpAPILogic->SendMessage(object, nullptr, ContextualGhostManager::kMsgHighlight, &off);
        }
        if (clear)
            marker.ahHighlighted[k] = kNoGameObjHandle;
    }
    // A record that is kept still names its objects, so the next call releases them again.
    if (!clear)
        return;
    // Ghost type and effect flag stay as they are; only handles, count and timer are wiped.
    marker.uiHighlightedCount = 0;
    marker.fTimer = 0.0f;
}

// Picks a front direction by the kind of land and rebuilds the candidate's landing orientation
// around it. The up axis of the old orientation serves as the surface normal, so LandOri must
// already hold a usable one.
void VantorWebRushSelector::RebuildOrientation(WebRushGhost& ghost, const BXVector3& heroPos)
{
    const BXVector3 p = ghost.AimPos.GetPos();
    const BXVector3 normal = ghost.LandOri.GetUp();
    switch (ghost.Land) {
    case WEBRUSHLAND_WALL_A:
    case WEBRUSHLAND_WALL_B: {
        // World up with its part along the normal removed, which is the steepest way up the wall.
        // For a normal of (0.6, 0.8, 0) this gives (-0.48, 0.36, 0), normalised to (-0.8, 0.6, 0);
        // for an upright wall it is straight up.
        BXVector3 front = kWorldUp - normal * (kWorldUp * normal);
        front.TryNormalize();
        ghost.LandOri.FromAtAndWantedUp(front, normal);
        return;
    }
    case WEBRUSHLAND_CEILING: {
        BXVector3 front = p - heroPos;
        // The direction from the hero is flattened into the ceiling's plane, so the front stays at
        // right angles to the normal.
        front = front - normal * (front * normal);
        front.TryNormalize();
        ghost.LandOri.FromAtAndWantedUp(front, normal);
        return;
    }
    // These lands keep the orientation they came with.
    case 3:
    case WEBRUSHLAND_WALL_NEAR:
        return;
    default: {
        // For the remaining lands the old normal is not used: the ghost stands upright and faces
        // away from the hero along the horizontal.
        BXVector3 front = p - heroPos;
        front.y = 0.0f;
        ghost.LandOri.FromAtAndWantedUp(front, kWorldUp);
        return;
    }
    }
}

void VantorWebRushSelector::SetGhostPos(uint32_t index, BXVector3 heroPos)
{
    WebRushGhost& ghost = mCandidates[index];
    // Taken before the orientation is rebuilt, which changes only LandOri and leaves this point
    // valid.
    BXVector3 p = ghost.AimPos.GetPos();
    if (ghost.Type == kFreeCentreType || (ghost.Register.Flags & kRegisterOriented) != 0)
        RebuildOrientation(ghost, heroPos);
    if (ghost.BoundObject != kNoGameObjHandle) {
        BUVector3 centre(0.0f, 0.0f, 0.0f);
        float radius = 0.0f;
        gpAPI3dObj->GetBSphere(ghost.BoundObject, nullptr, &centre, &radius);
        const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
        // The marker moves to the middle of a bound object only while that middle is in view;
        // otherwise it stays on the aim point.
        if (MathUtil::IsInFrustum(camera, camera, BXVector3(centre)))
            p = BXVector3(centre);
    }
    // Points from the camera to the marker. Together with the camera's own up axis it makes the
    // marker face the view squarely, even when the camera is tilted.
    BXVector3 dir = p - mCameraFrame[3];
    if (dir.SquaredLength() > kfMinDirSquared)
        dir.Normalize();
    const BUVector3 up = mCameraFrame[1];
    const BUVector3 at = dir;
    const BUVector3 position = p;
    GameObjHandle marker = mMarkers[index].hMarker;
    GLAPIGameObj::SetPosAt(marker, nullptr, &up, &at, &position);
    if (marker == shSelectedGhost)
        GLAPIGameObj::SetPosAt(mhSelectedOverlay, nullptr, &up, &at, &position);
}

// Puts the normal or the selected material of the ghost's type into the marker's swap slot. For
// the selected marker it also drives two material animations, its own and the overlay's, from two
// clocks that are shared because one marker at a time is selected.
void VantorWebRushSelector::SetSelected(GameObjHandle marker, const WebRushGhost& ghost, bool selected)
{
    // A type past the table has no materials, so the marker keeps its present look and the overlay
    // and clocks are not touched.
    if (ghost.Type >= kGhostTypeCount)
        return;
    const TypeMaterial& materials = mTypeMaterials[ghost.Type];
    if (!selected) {
        gpAPI3dObj->MaterialSwap(marker, nullptr, mSwapMaterial, materials.Normal);
        return;
    }
    // Compares markers, not ghosts: if the selection moves to another slot, the animations start
    // over even when the ghost is the same.
    const bool wasSelected = shSelectedGhost == marker;
    if (!wasSelected) {
        sfMatAnimTime = 0.0f;
        sfSelectedMatAnimTime = 0.0f;
        shSelectedGhost = marker;
        GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOn);
        const uint32_t overlayMaterial =
            gpAPI3dObj->FindMaterialIndexFromCRC(mhSelectedOverlay, nullptr, kOverlayMaterial);
        const MaterialAnimHandle overlayAnim =
            gpAPI3dObj->FindMaterialAnimHandleFromCRC(mhSelectedOverlay, nullptr, overlayMaterial, kOverlayAnim);
        // Started once per change of marker. After that only its time is moved on, by the call at
        // the end.
        gpAPI3dObj->MaterialAnimPlay(mhSelectedOverlay, nullptr, overlayMaterial, overlayAnim, kLoopFlag,
                                     mhSelectedOverlay, nullptr);
    }
    gpAPI3dObj->MaterialSwap(marker, nullptr, mSwapMaterial, materials.Selected);
    // Runs on each call for the selected marker. The time set at the end places the animation
    // where sfMatAnimTime stands, so its progress does not hang on this call.
    gpAPI3dObj->MaterialAnimPlay(marker, nullptr, mSwapMaterial, mTypeMatAnims[ghost.Type], kLoopFlag, marker,
                                 nullptr);
    const uint32_t overlayMaterial =
        gpAPI3dObj->FindMaterialIndexFromCRC(mhSelectedOverlay, nullptr, kOverlayMaterial);
    if (wasSelected) {
        const float t = RealDeltaTime();
        sfMatAnimTime += t;
        sfSelectedMatAnimTime += t;
        // The overshoot is dropped: with a duration of 2.0 s, a step from 1.99 to 2.02 goes to 0
        // and not to 0.02.
        if (sfMatAnimTime > gpAPI3dObj->MaterialAnimGetDuration(marker, nullptr, mSwapMaterial))
            sfMatAnimTime = 0.0f;
        if (sfSelectedMatAnimTime > gpAPI3dObj->MaterialAnimGetDuration(mhSelectedOverlay, nullptr, overlayMaterial))
            sfSelectedMatAnimTime = 0.0f;
        // UpdateGhost, ClearCandidateMarkers and ResetGhosts can switch the overlay off while
        // shSelectedGhost still names this marker, so it may need waking here.
        if (!GLAPIGameObj::IsActive(mhSelectedOverlay, nullptr))
            GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOn);
    }
    gpAPI3dObj->MaterialAnimSetTime(marker, nullptr, mSwapMaterial, sfMatAnimTime);
    gpAPI3dObj->MaterialAnimSetTime(mhSelectedOverlay, nullptr, overlayMaterial, sfSelectedMatAnimTime);
}

// The colour of the last table element of the type; none for a type past
// the table.
void VantorWebRushSelector::ApplyMatSetColor(GameObjHandle object, bool on, uint32_t type) const
{
    if (smbMatSwapDisabled || type >= kGhostTypeCount)
        return;
    // All zeros is the uncoloured state. It is written when switching off, and also when switching
    // on finds no element of the type.
    BUVector4 colour(0.0f, 0.0f, 0.0f, 0.0f);
    if (on && mpGhostParams != nullptr) {
        const auto* table = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
            reinterpret_cast<const uint8_t*>(mpGhostParams) + kTypeTableOffset);
        const unsigned count =
            mpGhostParams->Covers(kTypeTableOffset, sizeof(*table)) ? table->GetCount(*mpGhostParams) : 0;
        for (unsigned i = 0; i < count; ++i) {
            const BaseArgs* entry = table->Get(i);
            if (!entry->Covers(0, kEntryEnd))
                break;
            if (entry->ReadField<uint32_t>(kEntryType, kNoGhostType) != type)
                continue;
            // Four floats at 0x18, 0x1C, 0x20 and 0x24, ending before the emitter count. The loop
            // runs on after a match, which is why the last element decides.
            colour = BUVector4(entry->ReadField<float>(kEntryColour, 0.0f),
                               entry->ReadField<float>(kEntryColour + sizeof(float), 0.0f),
                               entry->ReadField<float>(kEntryColour + 2 * sizeof(float), 0.0f),
                               entry->ReadField<float>(kEntryColour + 3 * sizeof(float), 0.0f));
        }
    }
    gpAPI3dObj->SetMaterialColor(object, nullptr, colour);
}

// The markers of the candidates go off, and the objects of each
// candidate other than a free centre ghost lose their colour.
void VantorWebRushSelector::ClearCandidateMarkers()
{
    // Candidates and markers are matched by index, so this has to run while mCandidates still
    // holds the list the markers were placed for.
    for (uint32_t i = 0; i < mCandidates.GetCount(); ++i) {
        const GameObjHandle marker = mMarkers[i].hMarker;
        GLAPIGameObj::Activate(marker, nullptr, GLAPIGameObj::kActivateOffUnregister);
        if (marker == shSelectedGhost)
            GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOffUnregister);
        const WebRushGhost& ghost = mCandidates[i];
        if (ghost.Type == kFreeCentreType)
            continue;
        const uint32_t count =
            std::min<uint32_t>(ghost.Register.InteractCount, WebRushDynamicGhostRegister::kMaxInteractObjs);
        // Set directly and not through ApplyMatSetColor, so smbMatSwapDisabled does not hold it
        // back.
        for (uint32_t k = 0; k < count; ++k)
            gpAPI3dObj->SetMaterialColor(ghost.Register.InteractObjs[k], nullptr, BUVector4(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void VantorWebRushSelector::RemoveAppliedMat()
{
    // The records are kept, so the markers still know their objects after the highlight has been
    // taken off.
    for (GhostMarker& marker : mMarkers)
        ReleaseHighlights(marker, false);
}

void VantorWebRushSelector::KillGhostFX()
{
    for (GhostMarker& marker : mMarkers)
        marker.bFXActive = 0;
    for (GameObjHandle& emitter : mEmitters) {
        // UpdateGhost calls this on each update without a selection, so slots with nothing left to
        // kill are passed over.
        if (emitter == kNoGameObjHandle || GLAPIGameObj::IsKilled(emitter, nullptr))
            continue;
        GLAPIGameObj::LeaveParent(emitter, nullptr);
        GLAPIGameObj::Kill(emitter, nullptr);
        // Forgetting the handle keeps a later call from killing the same emitter twice.
        emitter = kNoGameObjHandle;
    }
}

void VantorWebRushSelector::ResetGhosts()
{
    // Goes through all markers whether or not they have a candidate, so it does not depend on the
    // state of the candidate list.
    for (const GhostMarker& marker : mMarkers) {
        gpAPI3dObj->HierarchyReset(marker.hMarker, nullptr, true);
        GLAPIGameObj::Activate(marker.hMarker, nullptr, GLAPIGameObj::kActivateOffUnregister);
        if (marker.hMarker == shSelectedGhost)
            GLAPIGameObj::Activate(mhSelectedOverlay, nullptr, GLAPIGameObj::kActivateOffUnregister);
    }
}
