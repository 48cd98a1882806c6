/*
 * Runs one point on the map screen: its icon, its description windows and its registration. Init
 * reads the nested argument blocks, sets up the windows hidden and finds the map screen;
 * PostRegister then announces the point, either from Init or on request. After that the map's
 * calls change the detected, revealed and selected flags and swap textures, sizes and visibility
 * to match. The resting icon size and position saved in Init are the base for highlighting. The
 * destructor withdraws the registration and releases the picture.
 */
#include "Gamelogic/BaseGameplay/Objects/MapPOI.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kMapPOIHalf = 0.5f;
constexpr uint32_t kMapPOIFirstElement = 0;

// The holder is the block that contains the array field, while the element itself is resolved
// against the record's head. Nested lookups therefore change the holder but keep passing the same
// record. Null in gives null out, so lookups can be chained without checks in between.
const BaseArgs* MapPOIFirstElement(const BaseArgs* record, const BaseArgs* holder, uint32_t offset)
{
    if (record == nullptr || holder == nullptr)
        return nullptr;
    return GLArgBlockArray<BaseArgs>::At(*holder, offset).Get(*record, kMapPOIFirstElement);
}

ResourceHandle MapPOIFindResource(CMResourceTypes_e type, uint32_t name)
{
    if (gpAPIResource == nullptr || name == MapPOI::kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(type, name);
}

} // namespace

MapPOI::MapPOI(uint32_t stateCount, const BaseArgs* args) : BaseLogic(stateCount, args) {}

// The map forgets the point at once: a point destroyed before the map (a
// section unload) must not stay in its list.
MapPOI::~MapPOI()
{
    MapPOIMessages::MapPoi_MsgData unregister{this};
    // Sent, not posted as the registration is: the message carries this object's address, which
    // must not be used once the destructor is done.
    SendToMap(MapPOIMessages::kMsgUnregister, &unregister);
    // The flag tells that LoadResource ran, not that it found a picture, so the handle is checked
    // again before unloading.
    if (mbPictureLoaded && gpAPIResource != nullptr) {
        const ResourceHandle picture = PictureTexture();
        if (picture != kNoResourceHandle)
            gpAPIResource->UnloadDiscardableData(picture);
    }
}

GameObjHandle MapPOI::Self() const
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

uint32_t MapPOI::SendToMap(uint32_t id, void* data) const
{
    if (mhMapScreen == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(mhMapScreen, nullptr, id, data);
}

void MapPOI::FireList(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args != nullptr)
        TriggerUtil::SendActions(*args, GLArgBlockArray<GLActionArgs>::At(*args, offset), nullptr, TriggerDebugInfo{});
}

uint32_t MapPOI::IconField(uint32_t offset) const
{
    const BaseArgs* icon = MapPOIFirstElement(GetArgs(), GetArgs(), kArgIconBlock);
    return icon != nullptr ? icon->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

const BaseArgs* MapPOI::DescriptionElement() const
{
    return MapPOIFirstElement(GetArgs(), GetArgs(), kArgDescriptionBlock);
}

uint32_t MapPOI::PartField(uint32_t part, uint32_t field) const
{
    // Two blocks are crossed here. For the caption's content, the record's field at 24 leads to
    // the description element, that element's field at 20 leads to the caption part, and the
    // part's field at 16 holds the name.
    const BaseArgs* element = MapPOIFirstElement(GetArgs(), DescriptionElement(), part);
    return element != nullptr ? element->ReadField<uint32_t>(field, kNoName) : kNoName;
}

ResourceHandle MapPOI::PictureTexture() const
{
    return MapPOIFindResource(CM_RESOURCE_TEXTURE, PartField(kDescriptionPicture, kPartContent));
}

uint32_t MapPOI::GetNameString() const
{
    return PartField(kDescriptionCaption, kPartContent);
}

uint32_t MapPOI::NormalTexture() const
{
    return IconField(kIconNormalTexture);
}

uint32_t MapPOI::HighlightTexture() const
{
    return IconField(kIconHighlightTexture);
}

void MapPOI::SetIconTexture(uint32_t name)
{
    mIcon.SetTexture(MapPOIFindResource(CM_RESOURCE_TEXTURE, name));
}

void MapPOI::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    mbRevealed = args != nullptr && args->ReadField<uint32_t>(kArgStartRevealed, 0) != 0;
    // A point that starts revealed also counts as detected from the start.
    mbDetected = mbRevealed;

    mIcon.Init(IconField(kIconWindow));
    SetIconTexture(NormalTexture());
    mIcon.SetVisible(false);
    // Saved before any highlight changes the icon, since Highlight and UnHighlight both work from
    // these values.
    mvIconPos = mIcon.GetPos();
    mvIconSize = mIcon.GetSize();

    const BaseArgs* description = DescriptionElement();
    const uint32_t panel =
        description != nullptr ? description->ReadField<uint32_t>(kDescriptionPanel, kNoName) : kNoName;
    const struct {
        HUD& window;
        uint32_t name;
    } windows[] = {{mPanel, panel},
                   {mCaption, PartField(kDescriptionCaption, kPartWindow)},
                   {mBody, PartField(kDescriptionBody, kPartWindow)},
                   {mPicture, PartField(kDescriptionPicture, kPartWindow)}};
    for (const auto& it : windows) {
        // A window without a name is never initialised; the IsValid checks in ShowDescription and
        // HideDescription then pass over it.
        if (it.name == kNoName)
            continue;
        it.window.Init(it.name);
        it.window.SetVisible(false);
    }

    // Must come before PostRegister, which sends nothing without this handle.
    mhMapScreen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kMapScreenName);
    if (args != nullptr && args->ReadField<uint32_t>(kArgRegisterAtInit, 0) != 0)
        PostRegister();
}

void MapPOI::PostRegister()
{
    if (mhMapScreen != kNoGameObjHandle && gpAPILogic != nullptr) {
        const MapPOIMessages::MapPoi_MsgData registration{this};
        gpAPILogic->PostMessage(mhMapScreen, nullptr, MapPOIMessages::kMsgRegister, &registration, sizeof(registration),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    // Init leaves the icon hidden, so a revealed point first appears here, whether or not a map
    // screen was found.
    if (mbRevealed)
        mIcon.SetVisible(true);
}

uint32_t MapPOI::HandleMessage(uint32_t id, void* data)
{
    if (id == MapPOIMessages::kMsgRegisterRequest) {
        PostRegister();
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}

void MapPOI::Detected(const BXVector2& pos)
{
    // The hook runs before the flags change, so a kind still sees the earlier state; a
    // ClearDetected call inside it would be overwritten below.
    OnDetected(pos);
    const BaseArgs* args = GetArgs();
    // A zero or absent field marks the point revealed for good; a non-zero one leaves it
    // unrevealed after detection, even if it started revealed.
    mbRevealed = args == nullptr || args->ReadField<uint32_t>(kArgKeepDetecting, 0) == 0;
    mbDetected = true;
}

void MapPOI::Undetected(const BXVector2& pos)
{
    OnUndetected(pos);
    mbDetected = false;
}

// The icon grows about its centre.
void MapPOI::Highlight()
{
    const BaseArgs* icon = MapPOIFirstElement(GetArgs(), GetArgs(), kArgIconBlock);
    const float scale = icon != nullptr ? icon->ReadField<float>(kIconHighlightScale, 1.0f) : 1.0f;
    const BXVector2 size = mvIconSize * scale;
    mIcon.SetSize(size);
    // Half the growth is taken off the position. An icon 0.04 wide at scale 1.5 becomes 0.06 wide
    // and moves back by 0.01. Starting from the saved values keeps repeated highlights from adding
    // up.
    mIcon.SetPos(mvIconPos - (size - mvIconSize) * kMapPOIHalf);
    SetIconTexture(HighlightTexture());
}

void MapPOI::UnHighlight()
{
    mIcon.SetSize(mvIconSize);
    mIcon.SetPos(mvIconPos);
    SetIconTexture(NormalTexture());
}

bool MapPOI::Select()
{
    SetIconTexture(HighlightTexture());
    ShowDescription();
    mbSelected = true;
    return true;
}

bool MapPOI::Unselect()
{
    SetIconTexture(NormalTexture());
    HideDescription();
    mbSelected = false;
    // Select and Unselect both return the new selection state, not success or failure.
    return false;
}

bool MapPOI::HasMoreInfo() const
{
    return false;
}

bool MapPOI::HasBeenCompleted() const
{
    return false;
}

void MapPOI::OnDetected(const BXVector2&) {}

void MapPOI::OnUndetected(const BXVector2&) {}

bool MapPOI::OnActivate()
{
    return false;
}

void MapPOI::OnShowMoreInfo() {}

bool MapPOI::Activate()
{
    FireList(kArgOnActivateActions);
    return OnActivate();
}

void MapPOI::ShowMoreInfo()
{
    OnShowMoreInfo();
}

void MapPOI::LoadResource()
{
    if (mbPictureLoaded)
        return;
    // Set before the lookup, so a picture that is not found is not searched for again on the next
    // call.
    mbPictureLoaded = true;
    const ResourceHandle picture = PictureTexture();
    if (picture != kNoResourceHandle && gpAPIResource != nullptr)
        gpAPIResource->LoadDiscardableData(picture);
}

void MapPOI::ShowDescription()
{
    const BaseArgs* description = DescriptionElement();
    if (mPanel.IsValid()) {
        // Positions are compared only between windows under the same parent; otherwise the panel
        // stays where it was laid out. An icon at (0.5, 0.6) and a panel of size (0.2, 0.3) put
        // the panel at (0.3, 0.3), so its far corner touches the icon's position.
        if (mPanel.GetParent().GetHandle() == mIcon.GetParent().GetHandle())
            mPanel.SetPos(mIcon.GetPos() - mPanel.GetSize());
        const uint32_t texture =
            description != nullptr ? description->ReadField<uint32_t>(kDescriptionTexture, kNoName) : kNoName;
        mPanel.SetTexture(MapPOIFindResource(CM_RESOURCE_TEXTURE, texture));
        mPanel.SetVisible(true);
    }
    const struct {
        HUD& window;
        uint32_t part;
    } texts[] = {{mCaption, kDescriptionCaption}, {mBody, kDescriptionBody}};
    for (const auto& it : texts) {
        if (!it.window.IsValid())
            continue;
        const uint32_t content = PartField(it.part, kPartContent);
        // Without a content name the window keeps its present text but is still shown.
        if (gpAPIHUD != nullptr && content != kNoName)
            it.window.SetText(gpAPIHUD->FindStringFromCRC(content));
        it.window.SetVisible(true);
    }
    if (mPicture.IsValid()) {
        mPicture.SetTexture(PictureTexture());
        mPicture.SetVisible(true);
    }
}

void MapPOI::HideDescription()
{
    for (HUD* window : {&mPanel, &mCaption, &mBody, &mPicture})
        if (window->IsValid())
            window->SetVisible(false);
}
