/*
 * Runs a level selection map as a state machine: Open shows the windows and starts an opening
 * scroll, the active state reads input, and further states handle dragging, a fling, the hero
 * marker's walk, a confirmation and the details view. MapPOI objects register themselves by
 * message and are kept in a packed array next to a copied icon object. The map's own position is
 * in screen units, while icons and markers are placed in fractions of the map's size, so code
 * crossing between the two multiplies or divides by that size. Update functions read input and
 * move the map through MoveMap, which keeps it within its borders. Selection, go-to marker and
 * request data are shared by the states, so a state's enter function relies on what the previous
 * step left behind. Leave undoes what Open set up, and the destructor calls it when a visit is
 * still running.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDLevelSelectionMap.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Map = HUDLevelSelectionMap;
constexpr uint32_t kMapCurrentSlot = BaseObject::kExecutingSlot;
constexpr uint32_t kMapFirstBlock = 0;
constexpr unsigned int kMapPlainCopy = 0;
constexpr float kMapHalf = 0.5f;
// Screen positions run from 0 to 1 on both axes, so this is the middle whatever the pixel size.
const BXVector2 kMapScreenCentre(0.5f, 0.5f);
// The yes/no component is a member: the window system must not delete it.
constexpr bool kMapOwnsDialog = true;

// Looks a parameter block up by name and hands out its data pointer. A missing resource interface,
// an unknown name, an empty block or a wrong type id all give null; anyType skips the type test,
// and the type argument then has no effect.
const BaseArgs* MapFindBlock(uint32_t name, uint32_t type, bool anyType)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle block = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* params =
        block != kNoResourceHandle ? gpAPIResource->GetParamBlock(block, kMapFirstBlock) : nullptr;
    const BaseArgs* data = params != nullptr ? params->mpData : nullptr;
    return data != nullptr && (anyType || data->muiTypeId == type) ? data : nullptr;
}

// An unset name is answered without a lookup, so optional textures and curves can be passed
// straight through and come back as no handle.
ResourceHandle MapFindResource(CMResourceTypes_e type, uint32_t name)
{
    if (gpAPIResource == nullptr || name == Map::kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(type, name);
}

// Multiplies axis by axis. It is mostly used to turn a fraction of the map into a screen distance:
// 0.5 on a map 3 screens wide is 1.5.
BXVector2 MapTimes(const BXVector2& a, const BXVector2& b)
{
    return BXVector2(a.x * b.x, a.y * b.y);
}

// Moves value towards target by at most step.
float MapApproach(float value, float target, float step)
{
    // The min and max stop the value at the target instead of overshooting: towards 0 with a step
    // of 0.1, 0.25 becomes 0.15, while 0.05 becomes 0.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

BaseObject* GLInstanciateHUDLevelSelectionMap(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDLevelSelectionMap>(args, first, second);
}

// Builds the state table and binds the windows named in the arguments. Looking up other game
// objects is left to Init, and the sound block to PostInit.
HUDLevelSelectionMap::HUDLevelSelectionMap(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    constexpr uint32_t root = BaseObjectStateEntry::kNoParent;
    // A null update means the state does nothing per frame and waits for a message or action, or
    // has already chosen its successor on entry. A new state needs a row here as well as its
    // enumerator.
    const struct {
        uint32_t state;
        StepFn update;
        TransitionFn enter;
        TransitionFn exit;
    } states[] = {
        {STATE_WAIT_FOR_ACTIVATION, nullptr, static_cast<TransitionFn>(&Map::EnterWaitForActivation), nullptr},
        {STATE_MAGIC_SCROLL, static_cast<StepFn>(&Map::UpdateMagicScroll),
         static_cast<TransitionFn>(&Map::EnterMagicScroll), nullptr},
        {STATE_ACTIVE, static_cast<StepFn>(&Map::UpdateActive), static_cast<TransitionFn>(&Map::EnterActive), nullptr},
        {STATE_SCROLLING, static_cast<StepFn>(&Map::UpdateScrolling), static_cast<TransitionFn>(&Map::EnterScrolling),
         nullptr},
        {STATE_STOP_SCROLLING, static_cast<StepFn>(&Map::UpdateStopScrolling),
         static_cast<TransitionFn>(&Map::EnterStopScrolling), nullptr},
        {STATE_LEVEL_SELECTED, static_cast<StepFn>(&Map::UpdateLevelSelected),
         static_cast<TransitionFn>(&Map::EnterLevelSelected), static_cast<TransitionFn>(&Map::ExitLevelSelected)},
        {STATE_GO_TO_VANTOR, static_cast<StepFn>(&Map::UpdateGoToVantor),
         static_cast<TransitionFn>(&Map::EnterGoToVantor), nullptr},
        {STATE_GO_TO_VANTOR_CENTER, static_cast<StepFn>(&Map::UpdateGoToVantorCenter),
         static_cast<TransitionFn>(&Map::EnterGoToVantorCenter), nullptr},
        {STATE_BEFORE_GO_TO, nullptr, static_cast<TransitionFn>(&Map::EnterBeforeGoTo), nullptr},
        {STATE_GO_TO, static_cast<StepFn>(&Map::UpdateGoTo), nullptr, nullptr},
        {STATE_CONFIRM_ACTIVATE_POI, nullptr, static_cast<TransitionFn>(&Map::EnterConfirmActivatePOI), nullptr},
        {STATE_IDLE, nullptr, static_cast<TransitionFn>(&Map::EnterIdle), nullptr},
        {STATE_BEFORE_WEB_RUSH, nullptr, static_cast<TransitionFn>(&Map::EnterBeforeWebRush), nullptr},
        {STATE_WEB_RUSH, static_cast<StepFn>(&Map::UpdateWebRush), static_cast<TransitionFn>(&Map::EnterWebRush),
         nullptr},
        {STATE_MOVE_MAP_SO_VN_IS_AT_POS, static_cast<StepFn>(&Map::UpdateMoveMapSoVNIsAtPos),
         static_cast<TransitionFn>(&Map::EnterMoveMapSoVNIsAtPos), nullptr},
        {STATE_MORE_INFO, nullptr, static_cast<TransitionFn>(&Map::EnterMoreInfo),
         static_cast<TransitionFn>(&Map::ExitMoreInfo)},
    };
    for (const auto& it : states)
        SetStateFn(it.state, it.update, it.enter, it.exit, nullptr, nullptr, nullptr, root);

    mMap.Init(Name(kArgMapWindow));
    mFrame.Init(Name(kArgFrameWindow));
    mInfoText.Init(Name(kArgInfoText));
    // A row without a record in the arguments keeps an uninitialised window, but its index stays
    // reserved, so row numbers still match the kRow constants.
    for (uint32_t row = 0; row < kRowCount; ++row) {
        const BaseArgs* record = LevelMenuRow(row);
        if (record == nullptr)
            continue;
        maRows[row].Init(record->ReadField<uint32_t>(kRowWindow, kNoName));
        maRows[row].SetTexture(MapFindResource(CM_RESOURCE_TEXTURE, record->ReadField<uint32_t>(kRowNormal, kNoName)));
    }
    // The menu's window name sits in the first record of the level menu array; with no such record
    // the menu window is left unbound.
    const BaseArgs* menu =
        args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgLevelMenu).Get(*args, 0) : nullptr;
    if (menu != nullptr)
        mLevelMenu.Init(menu->ReadField<uint32_t>(kMenuWindow, kNoName));
    // The type check is waived for this block, so its fields are read by offset alone. It may be
    // null, and its users fall back to no curve and zero times.
    mpScrollBlock = MapFindBlock(kScrollBlockName, 0, true);
}

// Destruction leaves without a visit's clean-up and lets go of every copy.
HUDLevelSelectionMap::~HUDLevelSelectionMap()
{
    // A visit in progress still holds an input mask and the helper buttons, which Leave gives
    // back. The two excluded states are those in which no visit is running.
    if (GetCurrentState(kMapCurrentSlot) != STATE_WAIT_FOR_ACTIVATION &&
        GetCurrentState(kMapCurrentSlot) != BaseObject::kNoState)
        Leave(true);
    // The icons are copies made by Register, so they belong to this object and have to be killed
    // with it; the points themselves are not touched.
    for (uint32_t i = 0; i < muiPointCount; ++i)
        GLAPIGameObj::Kill(maPoints[i].mhIcon, nullptr);
    for (GameObjHandle& icon : mahRowIcons)
        GLAPIGameObj::Kill(icon, nullptr);
    mMarkerSize.Destroy();
    muiPointCount = 0;
}

// The reference points into the packed array, so a later Unregister can put another point behind
// it. Do not keep it across messages.
const MapPOIEntry& HUDLevelSelectionMap::GetPoint(uint32_t index) const
{
    BU_ASSERT(index < muiPointCount, "map point past the list");
    return maPoints[index];
}

// Reads a float argument, with 0 when there are no arguments. A missing speed therefore means no
// movement rather than a jump.
float HUDLevelSelectionMap::Float(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

// Reads a name or flag argument. A missing one is kNoName, which is not 0, so flag users have to
// test against both values.
uint32_t HUDLevelSelectionMap::Name(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

// Sends the actions listed at the given argument offset, with no context object passed along.
// Without arguments nothing is sent.
void HUDLevelSelectionMap::FireList(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args != nullptr)
        TriggerUtil::SendActions(*args, GLArgBlockArray<GLActionArgs>::At(*args, offset), nullptr, TriggerDebugInfo{});
}

// Accepts an empty target and returns 0 for it, so callers can pass the result of a failed lookup
// or an icon that could not be copied without testing it first.
uint32_t HUDLevelSelectionMap::Send(GameObjHandle to, uint32_t id, void* data) const
{
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

// The field selects which event of the sound block to play. Before PostInit has found the block,
// or when the field is unset, it stays silent.
void HUDLevelSelectionMap::PlaySound(uint32_t field) const
{
    const uint32_t event = mpSoundBlock != nullptr ? mpSoundBlock->ReadField<uint32_t>(field, kNoName) : kNoName;
    if (event != kNoName)
        AudioUtilStandIn::TriggerAudioEvent(event, GLAPIGameObj::GetGameObj(kSelf, nullptr), kSoundKey);
}

bool HUDLevelSelectionMap::Down(uint32_t input) const
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kAllLayers);
}

// Treats the input as analogue: a reading other than exactly zero counts as held.
bool HUDLevelSelectionMap::Held(uint32_t input) const
{
    return Axis(input) != 0.0f;
}

float HUDLevelSelectionMap::Axis(uint32_t input) const
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kAllLayers) : 0.0f;
}

// Converts the touch from pixels to the 0 to 1 range the map position uses. A touch at half the
// lower screen's width gives x = 0.5.
BXVector2 HUDLevelSelectionMap::TouchPos() const
{
    return BXVector2(Axis(kInputTouchX) / static_cast<float>(LowerScreenStandIn::kWidth),
                     Axis(kInputTouchY) / static_cast<float>(LowerScreenStandIn::kHeight));
}

// A missing map texture reads as height 0: the axes then move alike.
float HUDLevelSelectionMap::YScale() const
{
    uint32_t width = 0;
    uint32_t height = 0;
    const ResourceHandle texture = mMap.GetTexture();
    if (gpAPIDebug != nullptr && texture != kNoResourceHandle)
        gpAPIDebug->TextureGetSize(texture, &width, &height);
    // The factor is the texture's width over its height, applied to vertical movement: a 1024 by
    // 512 texture gives 2, a square one 1.
    return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

// Returns null when the arguments or the menu record are absent, so callers have to test the row
// before reading its textures.
const BaseArgs* HUDLevelSelectionMap::LevelMenuRow(uint32_t row) const
{
    const BaseArgs* args = GetArgs();
    const BaseArgs* menu =
        args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kArgLevelMenu).Get(*args, 0) : nullptr;
    // The row array is located inside the menu record, but its elements are fetched through the
    // outer argument block; both pointers are needed here.
    return menu != nullptr ? GLArgBlockArray<BaseArgs>::At(*menu, kMenuRows).Get(*args, row) : nullptr;
}

// Binds what depends on other game objects: the go-to marker, the hero marker and the row icons.
// It then puts the machine into its waiting state.
void HUDLevelSelectionMap::Init()
{
    BaseLogic::Init();
    mhGoToObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kGoToMarkerObjectName);
    // The go-to object owns the window and writes its handle into this local while the message is
    // handled. If nobody answers, it keeps the no-window value.
    uint32_t goToWindow = HUD::kNoWindow;
    Send(mhGoToObject, kMsgGetGoToWindow, &goToWindow);
    mGoToMarker.InitFromHandle(goToWindow);
    mHeroMarker.Init(Name(kArgHeroMarkerWindow));
    mMarkerSize.Init(Name(kArgMarkerSizeWindow));
    mSelectionFrame.Init(Name(kArgSelectionFrame));
    mSelectionFrame.SetVisible(false);
    const GameObjHandle rowTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kRowIconTemplateName);
    // One clickable copy per menu row, compared with the sender in HandleAction. A failed copy is
    // stored as no handle, which HandleAction skips.
    for (GameObjHandle& icon : mahRowIcons)
        icon = rowTemplate != kNoGameObjHandle && gpAPIGameObj != nullptr
                   ? gpAPIGameObj->Copy(rowTemplate, nullptr, nullptr, kMapPlainCopy)
                   : kNoGameObjHandle;
    SetNextState(STATE_WAIT_FOR_ACTIVATION, kMapCurrentSlot);
}

// The set-up object is optional and is told once here. The sound block must match its expected
// type, otherwise the map plays no sounds.
void HUDLevelSelectionMap::PostInit()
{
    const uint32_t setUp = Name(kArgSetUpObject);
    if (setUp != kNoName)
        Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, setUp), kMsgSetUp, nullptr);
    mpSoundBlock = MapFindBlock(kSoundBlockName, kSoundBlockType, false);
}

// ---- points ------------------------------------------------------------------

uint32_t HUDLevelSelectionMap::FindPoint(GameObjHandle icon) const
{
    // An entry whose icon could not be copied stores the no-object handle, so an empty sender has
    // to be rejected or it would match such an entry.
    for (uint32_t i = 0; i < muiPointCount; ++i)
        if (icon != kNoGameObjHandle && maPoints[i].mhIcon == icon)
            return i;
    return kNoPoint;
}

// Searches by object identity; the pointer is compared and not dereferenced, so null is harmless
// and simply not found.
uint32_t HUDLevelSelectionMap::FindPoint(const MapPOI* poi) const
{
    for (uint32_t i = 0; i < muiPointCount; ++i)
        if (maPoints[i].mpPoi == poi)
            return i;
    return kNoPoint;
}

// The list holds fifty: a further point is refused and gets no icon.
void HUDLevelSelectionMap::Register(MapPOI* poi)
{
    // A point registering twice is ignored, which keeps pointers unique in the list and lets
    // Unregister stop at the first match.
    if (poi == nullptr || muiPointCount >= kMaxPoints || FindPoint(poi) != kNoPoint)
        return;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kIconTemplateName);
    // The point is listed even when the icon template is missing; it can then still be selected
    // with the stick, while messages to its icon go nowhere.
    MapPOIEntry& entry = maPoints[muiPointCount++];
    entry.mpPoi = poi;
    entry.mhIcon = source != kNoGameObjHandle && gpAPIGameObj != nullptr
                       ? gpAPIGameObj->Copy(source, nullptr, nullptr, kMapPlainCopy)
                       : kNoGameObjHandle;
}

// The point is going away: forget it and its icon, keeping the indices of
// the selection and of the current map game on the same points.
void HUDLevelSelectionMap::Unregister(const MapPOI* poi)
{
    // A point that was refused by Register is not in the list and leaves it unchanged.
    const uint32_t index = FindPoint(poi);
    if (index == kNoPoint)
        return;
    BU_ASSERT(muiPointCount > 0 && index < muiPointCount, "unregistering a point past the list");
    BU_ASSERT(mpMiniGamePoint == nullptr || (mpMiniGamePoint >= maPoints && mpMiniGamePoint < maPoints + muiPointCount),
              "map game point outside the list");
    GLAPIGameObj::Kill(maPoints[index].mhIcon, nullptr);
    // This has to be settled before the array is shifted: the pointer names a slot, not a point.
    // If it points at slot 5 and slot 2 goes away, its point moves to slot 4 and the pointer steps
    // back with it.
    if (mpMiniGamePoint == &maPoints[index])
        mpMiniGamePoint = nullptr;
    else if (mpMiniGamePoint != nullptr && mpMiniGamePoint > &maPoints[index])
        --mpMiniGamePoint;
    // Same rule for the two indices. Removing 2 turns 5 into 4, leaves 1 alone and turns 2 into no
    // point. A further stored index would have to be added to this list.
    for (uint32_t* kept : {&muiSelected, &muiToConfirm}) {
        if (*kept == index)
            *kept = kNoPoint;
        else if (*kept != kNoPoint && *kept > index)
            --*kept;
    }
    // Closing the gap by shifting keeps the order, which matters because searches take the first
    // match and the first point is the default selection.
    for (uint32_t i = index; i + 1 < muiPointCount; ++i)
        maPoints[i] = maPoints[i + 1];
    --muiPointCount;
    // The last slot still holds a duplicate of the entry moved down; clearing it leaves no second
    // copy of that point and icon handle behind.
    maPoints[muiPointCount] = MapPOIEntry();
}

// Switches the icon objects, not the points. Hiding reaches every icon and ignores onlyDetected;
// showing with onlyDetected passes over points that are neither detected nor revealed and leaves
// their icons as they were.
void HUDLevelSelectionMap::ShowIcons(bool shown, bool onlyDetected)
{
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        MapPOIEntry& entry = maPoints[i];
        if (!shown) {
            Send(entry.mhIcon, kMsgDeactivate, nullptr);
            continue;
        }
        if (!onlyDetected || entry.mpPoi->IsDetected() || entry.mpPoi->IsRevealed()) {
            // The receiver gets a pointer to this local window object, which lives only until the
            // end of the block.
            HUD icon = entry.mpPoi->GetIcon();
            Send(entry.mhIcon, kMsgActivate, &icon);
        }
    }
}

// Rebuilds the button layer from the current selection, so call it after muiSelected has changed.
// Back is offered in either case, select and more info depend on a selected point.
void HUDLevelSelectionMap::SetButtons()
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonBack, HUDBUTTONHELPERLAYER_2);
    if (muiSelected == kNoPoint)
        return;
    BU_ASSERT(muiSelected < muiPointCount, "selection past the list");
    HUDButtonHelper::AddButton(kButtonSelect, HUDBUTTONHELPERLAYER_2);
    if (maPoints[muiSelected].mpPoi->HasMoreInfo())
        HUDButtonHelper::AddButton(kButtonMoreInfo, HUDBUTTONHELPERLAYER_2);
}

// Marks one point as selected and moves marker, frame and buttons to it. It does not release an
// earlier selection; callers run UnselectPoint first where there may be one.
void HUDLevelSelectionMap::SelectPoint(uint32_t index)
{
    BU_ASSERT(index < muiPointCount, "selecting a point past the list");
    FireList(kArgOnSelectActions);
    MapPOI& poi = *maPoints[index].mpPoi;
    poi.Highlight();
    poi.Select();
    muiSelected = index;
    // The rectangle is read after Highlight, so frame and marker take the icon's highlighted size
    // and place. UpdateGoTo later recognises the point by comparing these marker coordinates
    // exactly with the icon's position.
    const BURect icon = poi.GetIcon().GetSizeAndPos();
    mGoToMarker.SetPos(icon.mX, icon.mY);
    mSelectionFrame.SetSizeAndPos(icon);
    mSelectionFrame.SetVisible(true);
    // Tells the next drag or walk that the go-to marker already stands on a chosen point and must
    // not be moved to the finger. Whoever reads the flag clears it, so it protects the marker
    // once.
    mbJustSelected = true;
    SetButtons();
    // Puts the menu cursor back on the activate row, so the select button acts on the new point
    // whatever row was used before.
    HighlightRow(kRowActivate);
}

// Does nothing without a selection, so it can be called freely. The point's icon object is sent
// its window again after the highlight has been taken off.
void HUDLevelSelectionMap::UnselectPoint()
{
    if (muiSelected == kNoPoint)
        return;
    BU_ASSERT(muiSelected < muiPointCount, "unselecting past the list");
    MapPOIEntry& entry = maPoints[muiSelected];
    entry.mpPoi->UnHighlight();
    entry.mpPoi->Unselect();
    HUD icon = entry.mpPoi->GetIcon();
    Send(entry.mhIcon, kMsgActivate, &icon);
    mSelectionFrame.SetVisible(false);
    // Cleared before SetButtons, which would otherwise offer select and more info for the point
    // just released.
    muiSelected = kNoPoint;
    SetButtons();
}

// An index past the list is ignored. The point's answer decides what follows: true returns to the
// active state, false leaves the state to whatever the point started.
void HUDLevelSelectionMap::ActivatePoint(uint32_t index)
{
    if (index >= muiPointCount)
        return;
    FireList(kArgOnActivateActions);
    if (maPoints[index].mpPoi->Activate())
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
}

// The nearest point strictly on that side; with nothing there, or nothing
// to choose from, the selection stays.
void HUDLevelSelectionMap::SelectInDirection(float x, float y)
{
    if (muiPointCount == 0)
        return;
    // Centres: a highlighted icon grows about its centre.
    const auto centre = [this](uint32_t i) {
        const BURect icon = maPoints[i].mpPoi->GetIcon().GetSizeAndPos();
        return BXVector2(icon.mX + icon.mWidth * kMapHalf, icon.mY + icon.mHeight * kMapHalf);
    };
    // Without a selection there is no starting place, so the first point in the list is taken
    // whatever the direction.
    uint32_t best = 0;
    if (muiSelected != kNoPoint) {
        const BXVector2 from = centre(muiSelected);
        // Distances are compared squared, which keeps their order and saves the root; kFarDistance
        // is therefore a squared limit, and points at or beyond it are not chosen.
        float nearest = kFarDistance;
        best = muiSelected;
        for (uint32_t i = 0; i < muiPointCount; ++i) {
            const BXVector2 to = centre(i);
            // One axis decides the side, with x taking precedence. From (0.5, 0.5) with x = 1, a
            // point at (0.4, 0.5) gives -0.1 and is skipped, while points to the right go on to
            // the distance test.
            const float along = x != 0.0f ? to.x - from.x : to.y - from.y;
            const float side = x != 0.0f ? x : y;
            if (along == 0.0f || (along < 0.0f) != (side < 0.0f))
                continue;
            // The full distance counts, not just the part along the axis. From (0.5, 0.5), a point
            // at (0.8, 0.5) scores 0.09 and beats one at (0.6, 0.9), which scores 0.01 + 0.16 =
            // 0.17.
            const float distance = (to - from).SquaredLength();
            if (distance < nearest) {
                nearest = distance;
                best = i;
            }
        }
    }
    if (best == muiSelected)
        return;
    const uint32_t curveX =
        mpScrollBlock != nullptr ? mpScrollBlock->ReadField<uint32_t>(kScrollCurveX, kNoName) : kNoName;
    const uint32_t curveY =
        mpScrollBlock != nullptr ? mpScrollBlock->ReadField<uint32_t>(kScrollCurveY, kNoName) : kNoName;
    // This merely starts the animation; UpdateActive advances it frame by frame, so the state does
    // not change.
    ScrollTo(CenteredOn(centre(best)), kSelectScrollTime, 0.0f, curveX, curveY);
    UnselectPoint();
    SelectPoint(best);
}

// Swaps textures so that one row looks highlighted: the old row gets its normal texture first,
// then the new one its highlighted texture. In this order, choosing the same row again leaves it
// highlighted.
void HUDLevelSelectionMap::HighlightRow(uint32_t row)
{
    if (row >= kRowCount)
        return;
    BU_ASSERT(muiHighlightedRow < kRowCount, "highlighted row past the menu");
    const BaseArgs* old = LevelMenuRow(muiHighlightedRow);
    if (old != nullptr)
        maRows[muiHighlightedRow].SetTexture(
            MapFindResource(CM_RESOURCE_TEXTURE, old->ReadField<uint32_t>(kRowNormal, kNoName)));
    muiHighlightedRow = row;
    const BaseArgs* record = LevelMenuRow(row);
    if (record != nullptr)
        maRows[row].SetTexture(
            MapFindResource(CM_RESOURCE_TEXTURE, record->ReadField<uint32_t>(kRowHighlighted, kNoName)));
}

// Performs a menu row, reached both from the select button and from a confirmed row icon. An
// unknown row does nothing.
void HUDLevelSelectionMap::DoRow(uint32_t row)
{
    switch (row) {
    case kRowActivate:
        ActivatePoint(muiSelected);
        return;
    case kRowBack:
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        UnselectPoint();
        PlaySound(kSoundBack);
        return;
    case kRowMoreInfo:
        SetNextState(STATE_MORE_INFO, kMapCurrentSlot);
        PlaySound(kSoundBack);
        return;
    default:
        return;
    }
}

// Shared by the active and the level-selected state. Select comes first, so pressing it together
// with more info runs the highlighted row and ignores the other button.
void HUDLevelSelectionMap::ReadLevelMenuInput()
{
    if (muiSelected == kNoPoint)
        return;
    if (Down(kInputSelect)) {
        DoRow(muiHighlightedRow);
        return;
    }
    if (Down(kInputMoreInfo) && maPoints[muiSelected].mpPoi->HasMoreInfo()) {
        SetNextState(STATE_MORE_INFO, kMapCurrentSlot);
        PlaySound(kSoundMoreInfo);
    }
}

// ---- map movement ---------------------------------------------------------------

BXVector2 HUDLevelSelectionMap::Clamped(const BXVector2& pos) const
{
    const BURect frame = mFrame.GetSizeAndPos();
    const BURect map = mMap.GetSizeAndPos();
    // The smallest allowed position is where the map's far edge meets the frame's. With a frame
    // from 0 to 1 and a map 2.5 wide, x may run from -1.5 to 0. The min with 0 pins a map smaller
    // than the frame at 0 and keeps the lower bound of std::clamp from exceeding the upper.
    const float minX = std::min(frame.mX + frame.mWidth - map.mWidth, 0.0f);
    const float minY = std::min(frame.mY + frame.mHeight - map.mHeight, 0.0f);
    return BXVector2(std::clamp(pos.x, minX, 0.0f), std::clamp(pos.y, minY, 0.0f));
}

// Moves the map by a screen offset, cut off at the borders. The result is true only when both axes
// changed, so a purely horizontal move reports false; callers that need to know about either axis
// compare positions themselves.
bool HUDLevelSelectionMap::MoveMap(const BXVector2& delta)
{
    const BXVector2 from = mMap.GetPos();
    const BXVector2 to = Clamped(from + delta);
    mMap.SetPos(to);
    return to.x != from.x && to.y != from.y;
}

BXVector2 HUDLevelSelectionMap::CenteredOn(const BXVector2& mapPoint) const
{
    return Clamped(kMapScreenCentre - MapTimes(mapPoint, mMap.GetSize()));
}

// Prepares an animated move from the present position and restarts the animation. It moves nothing
// by itself: the running state has to call AnimUpdate. The target is not clamped here, so callers
// pass a position from CenteredOn.
void HUDLevelSelectionMap::ScrollTo(const BXVector2& pos, float duration, float delay, uint32_t curveX, uint32_t curveY)
{
    mMap.SetFlags(0);
    mMap.AnimSetTranslation(mMap.GetPos(), pos, MapFindResource(CM_RESOURCE_CURVE, curveX),
                            MapFindResource(CM_RESOURCE_CURVE, curveY));
    mMap.AnimSetTiming(duration, delay);
    mMap.AnimReset();
}

// Turns a screen position into a map fraction and centres the marker there. With the map at -1 and
// 2 wide, a touch at 0.5 gives 1.5 / 2 = 0.75, less half the marker's width. A map without size is
// left alone to avoid dividing by zero.
void HUDLevelSelectionMap::PlaceGoToMarker(const BXVector2& screenPos)
{
    const BXVector2 size = mMap.GetSize();
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const BXVector2 local = screenPos - mMap.GetPos();
    mGoToMarker.SetPos(BXVector2(local.x / size.x, local.y / size.y) - mGoToMarker.GetSize() * kMapHalf);
}

// ---- detection and the hero marker -------------------------------------------

BXVector2 HUDLevelSelectionMap::HeroCentre() const
{
    return mHeroMarker.GetPos() + mHeroMarker.GetSize() * kMapHalf;
}

// The size window's width is taken as a multiple of the hero marker's width, and half the product
// is the radius: 3 times 0.04 gives a radius of 0.06 in map fractions.
float HUDLevelSelectionMap::DetectionRadius() const
{
    return mMarkerSize.GetWidth() * mHeroMarker.GetWidth() * kMapHalf;
}

// Updates points against a circle given in map fractions. Both outcomes are reported on each call,
// so a point the circle has left is hidden again; revealed points are exempt and keep their icon.
void HUDLevelSelectionMap::Detect(const BXVector2& centre, float radius, bool miniGameOnly)
{
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        MapPOIEntry& entry = maPoints[i];
        BU_ASSERT(entry.mpPoi != nullptr, "listed point without its object");
        // With miniGameOnly set and no map game running, the pointer is null and matches no entry,
        // so nothing is touched.
        if ((miniGameOnly && &entry != mpMiniGamePoint) || entry.mpPoi->IsRevealed())
            continue;
        const BURect icon = entry.mpPoi->GetIcon().GetSizeAndPos();
        // The icon is treated as a circle whose radius is half its width, also vertically.
        const float half = icon.mWidth * kMapHalf;
        const BXVector2 pointCentre(icon.mX + half, icon.mY + half);
        const bool meets = MathUtil::CircleCircleIntersect(pointCentre, half, centre, radius, nullptr);
        if (meets) {
            entry.mpPoi->Detected(centre);
            HUD window = entry.mpPoi->GetIcon();
            Send(entry.mhIcon, kMsgActivate, &window);
        } else {
            entry.mpPoi->Undetected(centre);
            Send(entry.mhIcon, kMsgDeactivate, nullptr);
        }
    }
}

// Moves the hero marker straight at the target and returns true once it stands there. The position
// compared is the window's corner, not its centre, so targets have to be given the same way.
bool HUDLevelSelectionMap::StepHeroTowards(const BXVector2& target, float step)
{
    const BXVector2 pos = mHeroMarker.GetPos();
    const BXVector2 offset = target - pos;
    const float length = offset.Length();
    // Setting the target exactly when the rest is no longer than a step prevents overshooting and
    // oscillating. The second test covers tiny distances and keeps a zero length out of the
    // division below.
    if (length <= step || length < kMinDirection) {
        mHeroMarker.SetPos(target);
        return true;
    }
    // The offset is scaled to the step's length: at distance 0.5 with step 0.1, a fifth of the way
    // is covered.
    mHeroMarker.SetPos(pos + offset * (step / length));
    return false;
}

// The reply-to object may clear the byte to keep the map idle, or start
// another rush from inside the reply.
void HUDLevelSelectionMap::Reply(uint32_t id)
{
    // Cleared right before sending, because a rush message arriving during Send sets it again. Its
    // request and next state are then already stored, and choosing a state below would overwrite
    // them.
    mbWebRushRestarted = false;
    uint8_t stay = MapPOIMessages::kReplyStayActive;
    Send(mRequest.mhReplyTo, id, &stay);
    if (mbWebRushRestarted)
        return;
    SetNextState(stay != 0 ? STATE_ACTIVE : STATE_IDLE, kMapCurrentSlot);
}

// ---- messages and actions ---------------------------------------------------

uint32_t HUDLevelSelectionMap::HandleMessage(uint32_t id, void* data)
{
    using namespace MapPOIMessages;
    switch (id) {
    case kMsgRegister:
        if (data != nullptr)
            Register(static_cast<const MapPoi_MsgData*>(data)->mpPoi);
        return 1;
    case kMsgUnregister:
        if (data != nullptr)
            Unregister(static_cast<const MapPoi_MsgData*>(data)->mpPoi);
        return 1;
    case kMsgDetectAround:
        if (data != nullptr) {
            const auto* detect = static_cast<const Detect_MsgData*>(data);
            Detect(detect->mvCentre, detect->mfRadius, false);
        }
        return 1;
    case kMsgMoveMapSoHeroIsAtPos:
    case kMsgWebRush:
        if (data == nullptr)
            return 1;
        // The request is copied because the walk goes on over many frames, reading target, speed
        // factor and reply address long after the message has been handled.
        mRequest = *static_cast<const MoveRequest_MsgData*>(data);
        if (id == kMsgWebRush)
            mbWebRushRestarted = true;
        SetNextState(id == kMsgWebRush ? STATE_BEFORE_WEB_RUSH : STATE_MOVE_MAP_SO_VN_IS_AT_POS, kMapCurrentSlot);
        return 1;
    case kMsgGameStarted: {
        const uint32_t index = data != nullptr ? FindPoint(static_cast<const MapPoi_MsgData*>(data)->mpPoi) : kNoPoint;
        // Points into the list; Unregister keeps it on the same point. A point that is not listed
        // gives null, and the state still turns idle.
        mpMiniGamePoint = index != kNoPoint ? &maPoints[index] : nullptr;
        SetNextState(STATE_IDLE, kMapCurrentSlot);
        return 1;
    }
    case kMsgEndMiniGame:
        mpMiniGamePoint = nullptr;
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return 1;
    case kMsgWindowAnswer:
        // The answer is only noted here. It takes effect when the window closes, which is handled
        // below.
        if (data != nullptr)
            mbConfirmed = static_cast<const BaseWindowComponentResult*>(data)->mucAnswer == YesNoWindowComponent::kYes;
        return 1;
    // The window system tells of the close when it lets go of the component.
    case kMsgWindowClosed:
    case BaseWindowComponentObj::kMsgComponentFreed:
        // Closing can be reported by either message. The flag lets the first one act and makes a
        // second one harmless, as well as any that arrives while nothing was asked.
        if (!mbAsking)
            return 1;
        mbAsking = false;
        // The index is tested again because the point may have been unregistered while the
        // question was open; the map then just becomes active.
        if (mbConfirmed && muiToConfirm < muiPointCount) {
            FireList(kArgOnActivateActions);
            // A point that does not hand the map back decides where it goes
            // (a trigger's own actions may close it): the map stays.
            if (!maPoints[muiToConfirm].mpPoi->Activate())
                return 1;
        }
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return 1;
    case kMsgExitMoreInfo:
        // The flag counts as set when it is neither 0 nor absent. The details then lead back to
        // the level menu, otherwise to the plain map.
        SetNextState(Name(kArgLevelMenuFlag) != 0 && Name(kArgLevelMenuFlag) != kNoName ? STATE_LEVEL_SELECTED
                                                                                        : STATE_ACTIVE,
                     kMapCurrentSlot);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDLevelSelectionMap::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionOpen:
        Open(*context);
        return 1;
    case kActionLeave:
        Leave(false);
        return 1;
    case kActionGoTo:
        SetNextState(STATE_GO_TO_VANTOR, kMapCurrentSlot);
        return 1;
    case kActionPointTapped: {
        const uint32_t tapped = FindPoint(context->mhSender);
        if (tapped == kNoPoint)
            return 1;
        // Compared before UnselectPoint clears the selection. A first tap on a point selects it, a
        // second tap on the same point activates it.
        const bool again = tapped == muiSelected;
        UnselectPoint();
        if (again)
            ActivatePoint(tapped);
        else
            SelectPoint(tapped);
        if (Name(kArgLevelMenuFlag) != 0 && Name(kArgLevelMenuFlag) != kNoName)
            SetNextState(STATE_LEVEL_SELECTED, kMapCurrentSlot);
        return 1;
    }
    case kActionHover: {
        const uint32_t hovered = FindPoint(context->mhSender);
        if (hovered == kNoPoint)
            return 1;
        FireList(kArgOnHighlightActions);
        // Hovering highlights the point and shows its name without selecting it, so muiSelected
        // and the buttons stay as they are.
        maPoints[hovered].mpPoi->Highlight();
        if (gpAPIHUD != nullptr)
            mInfoText.SetText(gpAPIHUD->FindStringFromCRC(maPoints[hovered].mpPoi->GetNameString()));
        return 1;
    }
    case kActionHoverEnded: {
        const uint32_t hovered = FindPoint(context->mhSender);
        if (hovered == kNoPoint)
            return 1;
        maPoints[hovered].mpPoi->UnHighlight();
        if (gpAPIHUD != nullptr)
            mInfoText.SetText(gpAPIHUD->FindStringFromCRC(kNoHoverString));
        return 1;
    }
    case kActionRowTouched:
    case kActionRowConfirmed: {
        for (uint32_t row = 0; row < kRowCount; ++row) {
            // Icons that could not be copied hold the no-object handle; skipping them keeps an
            // action without a sender from triggering those rows.
            if (mahRowIcons[row] == kNoGameObjHandle || mahRowIcons[row] != context->mhSender)
                continue;
            if (context->mpAction->muiTypeId == kActionRowTouched)
                HighlightRow(row);
            else
                DoRow(row);
        }
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}

// ---- opening and leaving ----------------------------------------------------

void HUDLevelSelectionMap::Open(const ActionContext& context)
{
    // The action record is kept by pointer and read again when the opening scroll starts and when
    // it ends, so it has to outlive this call.
    mpOpenRecord = context.mpAction;
    mhOpener = context.mhSender;
    for (HUD* window : {static_cast<HUD*>(&mFrame), static_cast<HUD*>(&mMap)}) {
        if (gpAPIHUD == nullptr || !window->IsValid())
            continue;
        gpAPIHUD->Activate(window->GetHandle(), true);
        gpAPIHUD->WndAddFlags(window->GetHandle(), kWindowFlagShown);
    }
    // Opening twice without leaving must not add a second mask: its key would replace the first,
    // which could then no longer be removed.
    if (muiMaskKey == kNoMaskKey)
        muiMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    HUD(kOpenWindowName).SetVisible(true);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(false);
    SetButtons();
    FireList(kArgOnOpenActions);
    SetNextState(STATE_MAGIC_SCROLL, kMapCurrentSlot);
    // Runs from the last point to the first; with an unsigned counter the index is i - 1, so the
    // loop ends cleanly at 0 and an empty list is skipped.
    for (uint32_t i = muiPointCount; i > 0; --i)
        maPoints[i - 1].mpPoi->LoadResource();
}

// Ends a visit. During destruction the selection, the stereo display and the opener are left
// alone, while the input mask, the window and the buttons are released in both cases.
void HUDLevelSelectionMap::Leave(bool forDestruction)
{
    SetNextState(STATE_WAIT_FOR_ACTIVATION, kMapCurrentSlot);
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kHubObjectName), kMsgHubLeave, nullptr);
    FireList(kArgOnLeaveActions);
    if (!forDestruction) {
        UnselectPoint();
        // A selection made by a tap ends with the visit: the next visit's
        // first drag places the go-to marker.
        mbJustSelected = false;
        if (gpAPI3DS != nullptr)
            gpAPI3DS->SetStereoActive(true);
        Send(mhOpener, kMsgUnselected, nullptr);
    }
    // The key doubles as the record of whether a mask is held; resetting it makes a second Leave
    // harmless and lets the next Open add a mask again.
    if (muiMaskKey != kNoMaskKey) {
        GameStateManager::smInputMask.RemoveMask(muiMaskKey);
        muiMaskKey = kNoMaskKey;
    }
    HUD(kOpenWindowName).SetVisible(false);
    // Has to come after UnselectPoint, which rebuilds the layer through SetButtons and would leave
    // the back button on screen.
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

// ---- states -------------------------------------------------------------------

void HUDLevelSelectionMap::EnterWaitForActivation(uint32_t)
{
    // The counterpart of the window loop in Open: both windows are deactivated and lose their
    // shown flag.
    for (HUD* window : {static_cast<HUD*>(&mFrame), static_cast<HUD*>(&mMap)}) {
        if (gpAPIHUD == nullptr || !window->IsValid())
            continue;
        gpAPIHUD->Activate(window->GetHandle(), false);
        gpAPIHUD->WndRemoveFlags(window->GetHandle(), kWindowFlagShown);
    }
    muiSelected = kNoPoint;
}

void HUDLevelSelectionMap::EnterMagicScroll(uint32_t)
{
    mMap.SetFlags(0);
    // Zero timing clears what an earlier scroll may have left, for the paths below that go on
    // without starting a new one.
    mMap.AnimSetTiming(0.0f, 0.0f);
    if (mpOpenRecord == nullptr) {
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return;
    }
    const uint32_t start = mpOpenRecord->ReadField<uint32_t>(kOpenStartWindow, kNoName);
    const uint32_t target = mpOpenRecord->ReadField<uint32_t>(kOpenTargetWindow, kNoName);
    const BXVector2 size = mMap.GetSize();
    const auto centreOf = [&](uint32_t name) {
        const BURect rect = HUD(name).GetSizeAndPos();
        const BXVector2 centre(rect.mX + rect.mWidth * kMapHalf, rect.mY + rect.mHeight * kMapHalf);
        // Divides the window's centre by the map's size to get the fraction CenteredOn takes; a
        // map without size leaves it undivided.
        return size.x != 0.0f && size.y != 0.0f ? BXVector2(centre.x / size.x, centre.y / size.y) : centre;
    };
    // MoveMap takes an offset, so the wanted position less the current one makes this an immediate
    // jump: from -0.2 to -1 it passes -0.8.
    if (start != kNoName)
        MoveMap(CenteredOn(centreOf(start)) - mMap.GetPos());
    if (target == kNoName) {
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return;
    }
    const auto field = [&](uint32_t offset) {
        return mpScrollBlock != nullptr ? mpScrollBlock->ReadField<uint32_t>(offset, kNoName) : kNoName;
    };
    const auto time = [&](uint32_t offset) {
        return mpScrollBlock != nullptr ? mpScrollBlock->ReadField<float>(offset, 0.0f) : 0.0f;
    };
    // Without the scroll block, duration and delay are 0 and the scroll is over as soon as the
    // animation time has passed zero.
    ScrollTo(CenteredOn(centreOf(target)), time(kScrollDuration), time(kScrollDelay), field(kScrollCurveX),
             field(kScrollCurveY));
}

// Plays the opening scroll. Back is tested first, so the visit can be left before the scroll has
// finished.
void HUDLevelSelectionMap::UpdateMagicScroll(float dt)
{
    if (Down(kInputBack)) {
        PlaySound(kSoundBack);
        Leave(false);
        return;
    }
    mMap.AnimUpdate(dt);
    // The time has to exceed the duration, so the frame that lands exactly on the end still counts
    // as scrolling.
    if (mMap.GetTime() <= mMap.GetDuration())
        return;
    const uint32_t target =
        mpOpenRecord != nullptr ? mpOpenRecord->ReadField<uint32_t>(kOpenTargetWindow, kNoName) : kNoName;
    const HUDWndHandle window = HUD(target).GetHandle();
    // The opening record names a window, not a point, so the point is found by comparing window
    // handles. If none fits, the map opens without a selection.
    for (uint32_t i = 0; i < muiPointCount && target != kNoName; ++i)
        if (maPoints[i].mpPoi->GetIcon().GetHandle() == window) {
            SelectPoint(i);
            break;
        }
    SetNextState(STATE_ACTIVE, kMapCurrentSlot);
}

// Also reached when returning from other states, so it brings back what they hid: the go-to
// object, the hub and the icons of points already found.
void HUDLevelSelectionMap::EnterActive(uint32_t)
{
    Send(mhGoToObject, kMsgActivate, nullptr);
    uint8_t on = 1;
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kHubObjectName), kMsgHubActive, &on);
    ShowIcons(true, true);
}

void HUDLevelSelectionMap::UpdateActive(float dt)
{
    // Keeps a scroll started by SelectInDirection moving; the border of the map was already
    // respected when its target was computed.
    mMap.AnimUpdate(dt);
    mfRepeatTimer -= dt;
    const bool touching = Held(kInputTouch);
    // Counts uninterrupted touching and falls back to zero on release, so several short taps do
    // not add up to a drag.
    mfHoldTime = touching ? mfHoldTime + dt : 0.0f;
    if (Down(kInputBack)) {
        PlaySound(kSoundBack);
        Leave(false);
        return;
    }
    if (touching && mfHoldTime >= kScrollHoldTime) {
        // The drag is measured from here. Without this, the first frame of scrolling would move
        // the map by the distance from an old touch.
        mvLastTouch = TouchPos();
        SetNextState(STATE_SCROLLING, kMapCurrentSlot);
        return;
    }
    ReadLevelMenuInput();
    const float speed = Float(kArgStickSpeed);
    // The signs are reversed because the view moves: pushing right slides the map to the left.
    MoveMap(BXVector2(-Axis(kInputMapX) * speed, -Axis(kInputMapY) * speed * YScale()));
    const float x = Axis(kInputSelectX);
    const float y = Axis(kInputSelectY);
    // The timer runs down even while nothing is pushed, so a fresh push after a pause acts at
    // once, while a held one repeats every kRepeatTime.
    if (mfRepeatTimer <= 0.0f && (x != 0.0f || y != 0.0f)) {
        // A diagonal push is reduced to its horizontal part, since SelectInDirection expects a
        // single axis.
        SelectInDirection(x, x != 0.0f ? 0.0f : y);
        mfRepeatTimer = kRepeatTime;
    }
}

void HUDLevelSelectionMap::EnterScrolling(uint32_t)
{
    // A point picked just before already carries the marker; moving it to the finger would lose
    // that destination.
    if (mbJustSelected)
        mbJustSelected = false;
    else
        PlaceGoToMarker(TouchPos());
    mvAccumulated = BXVector2();
    mfAccumulatedTime = 0.0f;
}

// Moves the map with the finger and gathers distance and time of the latest stroke, from which the
// fling speed is computed on release.
void HUDLevelSelectionMap::Scroll()
{
    const BXVector2 touch = TouchPos();
    const BXVector2 delta = touch - mvLastTouch;
    mvLastTouch = touch;
    MoveMap(delta);
    // Zero counts as not positive: a still axis continues a negative stroke but breaks a positive
    // one.
    const auto sameSide = [](float a, float b) { return (a > 0.0f) == (b > 0.0f); };
    if (sameSide(delta.x, mvAccumulated.x) && sameSide(delta.y, mvAccumulated.y)) {
        mvAccumulated = mvAccumulated + delta;
        mfAccumulatedTime += mfFrameTime;
    } else {
        // On a change of direction the stroke starts afresh from this frame, so an earlier
        // movement the other way does not slow the fling.
        mvAccumulated = delta;
        mfAccumulatedTime = mfFrameTime;
    }
}

void HUDLevelSelectionMap::UpdateScrolling(float dt)
{
    // Scroll reads the frame time from the member, so it has to be stored before that call.
    mfFrameTime = dt;
    const bool touching = Held(kInputTouch);
    if (touching)
        mfHoldTime += dt;
    if (Down(kInputBack)) {
        PlaySound(kSoundBack);
        Leave(false);
        return;
    }
    if (!touching) {
        SetNextState(STATE_STOP_SCROLLING, kMapCurrentSlot);
        return;
    }
    if (Down(kInputSelect) && muiSelected != kNoPoint) {
        ActivatePoint(muiSelected);
        return;
    }
    Scroll();
}

void HUDLevelSelectionMap::EnterStopScrolling(uint32_t)
{
    // Speed is distance over time: a stroke of 0.3 in 0.15 seconds gives 2 screens per second.
    // Strokes no longer than the minimum give no fling, and the first update then goes straight to
    // the active state.
    mvFling = mfAccumulatedTime > kFlingMinDuration ? mvAccumulated * (1.0f / mfAccumulatedTime) : BXVector2();
    // A new touch during the fling must last the full hold time before it takes over as a drag.
    mfHoldTime = 0.0f;
}

void HUDLevelSelectionMap::UpdateStopScrolling(float dt)
{
    if (mvFling.x == 0.0f && mvFling.y == 0.0f) {
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return;
    }
    if (Down(kInputBack)) {
        PlaySound(kSoundBack);
        Leave(false);
        return;
    }
    const bool touching = Held(kInputTouch);
    mfHoldTime = touching ? mfHoldTime + dt : 0.0f;
    if (touching && mfHoldTime >= kScrollHoldTime) {
        mvLastTouch = TouchPos();
        SetNextState(STATE_SCROLLING, kMapCurrentSlot);
        return;
    }
    if (Down(kInputSelect) && muiSelected != kNoPoint) {
        ActivatePoint(muiSelected);
        return;
    }
    // The fling slows by a fixed amount each frame and stops at zero.
    mvFling = BXVector2(MapApproach(mvFling.x, 0.0f, kFlingDecay), MapApproach(mvFling.y, 0.0f, kFlingDecay));
    const BXVector2 before = mMap.GetPos();
    MoveMap(BXVector2(mvFling.x * dt, mvFling.y * dt * YScale()));
    // A border stops the fling on that axis.
    const BXVector2 after = mMap.GetPos();
    // Comparing positions per axis lets the map glide on along a border: with x stopped at the
    // edge, y keeps its speed until it has decayed.
    if (after.x == before.x)
        mvFling.x = 0.0f;
    if (after.y == before.y)
        mvFling.y = 0.0f;
}

// Replaces the map's icons and hub display with the level menu. The selection is kept, because the
// menu's rows act on it.
void HUDLevelSelectionMap::EnterLevelSelected(uint32_t)
{
    ShowIcons(false, false);
    Send(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kHubObjectName), kMsgHubLeave, nullptr);
    mLevelMenu.SetVisible(true);
}

void HUDLevelSelectionMap::UpdateLevelSelected(float)
{
    if (Down(kInputBack)) {
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
        return;
    }
    ReadLevelMenuInput();
}

void HUDLevelSelectionMap::ExitLevelSelected(uint32_t next)
{
    mLevelMenu.SetVisible(false);
    // The details view shows the selected point and may lead back to this menu, so the selection
    // survives that one transition.
    if (next != STATE_MORE_INFO)
        UnselectPoint();
}

// First step of sending the hero marker off: fixes the destination, hides the icons and works out
// the direction between the hero and the middle of the view, both in map fractions.
void HUDLevelSelectionMap::EnterGoToVantor(uint32_t)
{
    if (mbJustSelected)
        mbJustSelected = false;
    else
        PlaceGoToMarker(TouchPos());
    ShowIcons(false, false);
    Send(mhGoToObject, kMsgDeactivate, nullptr);
    const BXVector2 size = mMap.GetSize();
    const BXVector2 centre = kMapScreenCentre - mMap.GetPos();
    const BXVector2 mapCentre =
        size.x != 0.0f && size.y != 0.0f ? BXVector2(centre.x / size.x, centre.y / size.y) : BXVector2();
    mvGoToDir = mapCentre - HeroCentre();
    // Very short directions are left as they are, since dividing by a length near zero would blow
    // them up.
    if (mvGoToDir.SquaredLength() >= kMinGoToDirection)
        mvGoToDir = mvGoToDir * (1.0f / mvGoToDir.Length());
}

void HUDLevelSelectionMap::UpdateGoToVantor(float dt)
{
    const BXVector2 size = mMap.GetSize();
    // The test uses the hero marker scaled by kVisibleFraction around its centre, in screen units,
    // and asks whether that box lies fully on the screen.
    const BXVector2 heroSize = MapTimes(mHeroMarker.GetSize(), size) * kVisibleFraction;
    const BXVector2 heroScreen = mMap.GetPos() + MapTimes(HeroCentre(), size) - heroSize * kMapHalf;
    const bool inside = heroScreen.x >= 0.0f && heroScreen.y >= 0.0f && heroScreen.x + heroSize.x <= 1.0f &&
                        heroScreen.y + heroSize.y <= 1.0f;
    if (inside) {
        SetNextState(STATE_GO_TO_VANTOR_CENTER, kMapCurrentSlot);
        return;
    }
    // MoveMap also reports false at a border or when one axis stands still; the centring state
    // then takes over, so the walk cannot get stuck here.
    if (!MoveMap(mvGoToDir * (-Float(kArgCenteringSpeed) * dt)))
        SetNextState(STATE_GO_TO_VANTOR_CENTER, kMapCurrentSlot);
}

void HUDLevelSelectionMap::EnterGoToVantorCenter(uint32_t)
{
    const BXVector2 heroScreen = mMap.GetPos() + MapTimes(HeroCentre(), mMap.GetSize());
    // Unlike the previous state, this direction is in screen units, from the hero's place on
    // screen towards the centre.
    mvGoToDir = kMapScreenCentre - heroScreen;
    if (mvGoToDir.SquaredLength() >= kMinGoToDirection)
        mvGoToDir = mvGoToDir * (1.0f / mvGoToDir.Length());
}

void HUDLevelSelectionMap::UpdateGoToVantorCenter(float dt)
{
    const BXVector2 heroScreen = mMap.GetPos() + MapTimes(HeroCentre(), mMap.GetSize());
    const BXVector2 offset = heroScreen - kMapScreenCentre;
    if (std::fabs(offset.x) < kMinDirection && std::fabs(offset.y) < kMinDirection) {
        SetNextState(STATE_BEFORE_GO_TO, kMapCurrentSlot);
        return;
    }
    const BXVector2 step = mvGoToDir * (Float(kArgCenteringSpeed) * dt);
    const bool moved = MoveMap(step);
    const BXVector2 now = mMap.GetPos() + MapTimes(HeroCentre(), mMap.GetSize()) - kMapScreenCentre;
    // Past the centre, or against a border: snap and walk.
    if (!moved || now * offset <= 0.0f) {
        MoveMap(-now);
        SetNextState(STATE_BEFORE_GO_TO, kMapCurrentSlot);
    }
}

// A walk to where the marker already stands arrives at once.
void HUDLevelSelectionMap::EnterBeforeGoTo(uint32_t)
{
    ShowIcons(true, true);
    mvGoToDir = mGoToMarker.GetPos() - mHeroMarker.GetPos();
    const float length = mvGoToDir.Length();
    // The zero vector is a signal: UpdateGoTo takes it as already arrived. The walk itself aims at
    // the marker anew each frame and does not use the direction.
    mvGoToDir = length >= kMinDirection ? mvGoToDir * (1.0f / length) : BXVector2();
    SetNextState(STATE_GO_TO, kMapCurrentSlot);
}

void HUDLevelSelectionMap::UpdateGoTo(float dt)
{
    // A touch during the walk sets a new destination. Going back through STATE_BEFORE_GO_TO
    // recomputes the direction, which would otherwise still describe the old one.
    if (Down(kInputTouch)) {
        if (mbJustSelected) {
            mbJustSelected = false;
        } else {
            UnselectPoint();
            PlaceGoToMarker(TouchPos());
        }
        SetNextState(STATE_BEFORE_GO_TO, kMapCurrentSlot);
        return;
    }
    const BXVector2 before = mHeroMarker.GetPos();
    const bool arrived =
        mvGoToDir.SquaredLength() == 0.0f || StepHeroTowards(mGoToMarker.GetPos(), Float(kArgHeroMarkerSpeed) * dt);
    if (arrived)
        mHeroMarker.SetPos(mGoToMarker.GetPos());
    const BXVector2 moved = mHeroMarker.GetPos() - before;
    // The map moves against the hero by the same screen distance, so the marker seems to stand
    // still until a border stops the map: 0.01 of a map 2.5 wide is -0.025.
    MoveMap(-MapTimes(moved, mMap.GetSize()));
    Detect(HeroCentre(), DetectionRadius(), false);
    if (!arrived)
        return;
    const BXVector2 target = mGoToMarker.GetPos();
    // Cleared first, so a point left from an earlier walk cannot be confirmed when this one ends
    // on open ground.
    muiToConfirm = kNoPoint;
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        const BXVector2 icon = maPoints[i].mpPoi->GetIcon().GetPos();
        // Exact comparison works for a marker SelectPoint placed on an icon's corner. A marker
        // dropped by touch will hardly match, and the walk then ends in the active state.
        if (icon.x == target.x && icon.y == target.y) {
            muiToConfirm = i;
            break;
        }
    }
    SetNextState(muiToConfirm != kNoPoint ? STATE_CONFIRM_ACTIVATE_POI : STATE_ACTIVE, kMapCurrentSlot);
}

// Asks whether to enter the point the walk ended on, kept in muiToConfirm. The answer comes back
// through HandleMessage, so this state has no update.
void HUDLevelSelectionMap::EnterConfirmActivatePOI(uint32_t)
{
    // Reset before asking, so that a dialogue closed without an answer counts as no.
    mbConfirmed = false;
    mConfirm.Initialize(kMapOwnsDialog);
    mConfirm.Select(YesNoWindowComponent::kYes);
    if (gpAPIHUD != nullptr) {
        mConfirm.mhQuestion = gpAPIHUD->FindStringFromCRC(kQuestionString);
        mConfirm.mahCaptions[0] = gpAPIHUD->FindStringFromCRC(kTitleString);
    }
    ShowIcons(false, false);
    // The flag records whether the window system took the component. If it did not, no closing
    // message is to be waited for, so the map becomes active at once.
    mbAsking = HUDWindowManager::AddComponent(&mConfirm) != HUDWindowManager::kNoDialog;
    if (!mbAsking)
        SetNextState(STATE_ACTIVE, kMapCurrentSlot);
}

// The map waits with hidden icons while something else is in charge; there is no update, so a
// message or action has to end it.
void HUDLevelSelectionMap::EnterIdle(uint32_t)
{
    ShowIcons(false, false);
}

// A rush requested while another is running passes through here, so STATE_WEB_RUSH is entered by a
// change of state and its arrival test applies to the new target.
void HUDLevelSelectionMap::EnterBeforeWebRush(uint32_t)
{
    SetNextState(STATE_WEB_RUSH, kMapCurrentSlot);
}

void HUDLevelSelectionMap::EnterWebRush(uint32_t)
{
    ShowIcons(false, false);
    // A rush to where the marker already stands has arrived.
    if ((mRequest.mvTarget - mHeroMarker.GetPos()).Length() < kMinDirection)
        Reply(MapPOIMessages::kMsgRushArrived);
}

void HUDLevelSelectionMap::UpdateWebRush(float dt)
{
    const float step = Float(kArgHeroMarkerSpeed) * mRequest.mfSpeedFactor * dt;
    const bool arrived = StepHeroTowards(mRequest.mvTarget, step);
    // Runs before the reply, so the map game's point is up to date when the receiver learns of the
    // arrival. The map itself does not follow the marker in this state.
    Detect(HeroCentre(), DetectionRadius(), true);
    if (arrived)
        Reply(MapPOIMessages::kMsgRushArrived);
}

void HUDLevelSelectionMap::EnterMoveMapSoVNIsAtPos(uint32_t)
{
    // As with a rush, a request whose target is already reached is answered on entry instead of
    // waiting for a movement that cannot happen.
    ShowIcons(false, false);
    if ((mRequest.mvTarget - mHeroMarker.GetPos()).Length() < kMinDirection)
        Reply(MapPOIMessages::kMsgMapArrived);
}

// The hero marker walks to the target and the map follows it; against a
// border the map stops and the request ends there.
void HUDLevelSelectionMap::UpdateMoveMapSoVNIsAtPos(float dt)
{
    const BXVector2 before = mHeroMarker.GetPos();
    const float step = Float(kArgHeroMarkerSpeed) * mRequest.mfSpeedFactor * dt;
    const bool arrived = StepHeroTowards(mRequest.mvTarget, step);
    // A move along one axis leaves the other still: the map is stuck only
    // when neither axis moved.
    const BXVector2 mapBefore = mMap.GetPos();
    // The offset is the hero's actual step and not the planned one, so the last, shortened step
    // moves the map by the right amount.
    MoveMap(-MapTimes(mHeroMarker.GetPos() - before, mMap.GetSize()));
    const BXVector2 mapAfter = mMap.GetPos();
    const bool mapMoved = mapAfter.x != mapBefore.x || mapAfter.y != mapBefore.y;
    if (arrived || !mapMoved)
        Reply(MapPOIMessages::kMsgMapArrived);
}

// Shows the selected point's details with back as the sole button. The state has no update and
// ends with kMsgExitMoreInfo.
void HUDLevelSelectionMap::EnterMoreInfo(uint32_t)
{
    ShowIcons(false, false);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonBack, HUDBUTTONHELPERLAYER_2);
    if (muiSelected != kNoPoint) {
        BU_ASSERT(muiSelected < muiPointCount, "more info past the list");
        maPoints[muiSelected].mpPoi->ShowMoreInfo();
    }
}

void HUDLevelSelectionMap::ExitMoreInfo(uint32_t)
{
    // The layer was reduced to the back button on entry; this rebuilds it from the selection,
    // which may still stand.
    SetButtons();
}
