/*
 * Fills the shared viewer with the hero's suits and puts a chosen one on. The base class drives
 * the screen; the overrides here turn a list position into the suit id held in that entry and ask
 * UnlockablesManager about it. Selecting in the view writes the suit to the player data, swaps the
 * model of the backdrop figure, tells the extras menu and puts up a confirmation text. The
 * highlighted position is a static handed to the base and read here, so it outlives the object.
 */
#include "Gamelogic/FrontScreen/HUD/HUDAlternativeSuit_Mid.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SuitTable.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kModes = 2;

// The values are matched to the layout's fields by position, so their order must follow
// FrontScreenViewer::Layout.
constexpr FrontScreenViewer::Layout kLayout = {
    HUDAlternativeSuit_Mid::kListName,
    HUDAlternativeSuit_Mid::kArgEntries,
    HUDAlternativeSuit_Mid::kEntrySuitId,
    HUDAlternativeSuit_Mid::kEntrySize,
    HUDAlternativeSuit_Mid::kArgLockedName,
    HUDAlternativeSuit_Mid::kArgLockedModel,
    HUDAlternativeSuit_Mid::kArgLockedThumbnail,
    {HUDAlternativeSuit_Mid::kAreaNames[0], HUDAlternativeSuit_Mid::kAreaNames[1]},
    HUDAlternativeSuit_Mid::STATE_OUTRO,
    kModes,
};

} // namespace

BaseObject* GLInstanciateHUDAlternativeSuit_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDAlternativeSuit_Mid>(args, first, second);
}

HUDAlternativeSuit_Mid::HUDAlternativeSuit_Mid(const BaseArgs* args)
    : FrontScreenViewer(STATE_COUNT, args, kLayout, smuiCurSelected)
{}

bool HUDAlternativeSuit_Mid::IsItemUnlocked(uint32_t entry) const
{
    return UnlockablesManager::IsSuitUnlocked(EntryField(entry, kEntrySuitId));
}

bool HUDAlternativeSuit_Mid::IsItemViewed(uint32_t entry) const
{
    return UnlockablesManager::IsSuitViewed(EntryField(entry, kEntrySuitId));
}

void HUDAlternativeSuit_Mid::ViewItem(uint32_t entry)
{
    UnlockablesManager::ViewSuit(EntryField(entry, kEntrySuitId));
}

void HUDAlternativeSuit_Mid::HandleViewingSelect()
{
    PlayerDataInfo& player = PlayerData::smPlayerInfo;
    // The selection is tested first because it starts as 0xFFFFFFFF, which is no entry to read.
    // Choosing the suit already worn ends here, without sound or text.
    if (!HasSelection() || player.muiSuitValue == EntryField(smuiCurSelected, kEntrySuitId))
        return;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    // The suit table is looked up by the list position, which the data
    // keeps equal to the suit id.
    player.muiSuitValue = smuiCurSelected;
    const uint32_t model = SuitTable::FindResource(smuiCurSelected);
    // Without a table row the hero keeps the model it has.
    if (model != SuitTable::kNoResource) {
        // Stored before the figure is looked up, so the choice holds even when no figure is found
        // to show it.
        player.muiSuitHash = model;
        player.muiSuitModelHash = model;
        const GameObjHandle hero = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, FrontScreenKit::kBackdropFigureName);
        if (gpAPI3dObj != nullptr && gpAPIResource != nullptr && hero != kNoGameObjHandle)
            gpAPI3dObj->SetGeometry(hero, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, model));
    }
    // Sent once the player data is complete, so the menu can read the new suit from it.
    FrontScreenKit::SendToNamed(FrontScreenKit::kExtrasName, HUDExtras_Mid::kMsgDataChanged, nullptr);
    // Zeroed so that the text is formatted with an empty name when there is no string API.
    char16_t name[kTextUnits] = {};
    if (gpAPIString != nullptr)
        gpAPIString->GetUnformattedWString(name, kTextUnits,
                                           FrontScreenKit::FindString(EntryField(smuiCurSelected, kEntryName)));
    mWornText.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON);
    mWornText.mucPriority = kWornTextPriority;
    mWornText.SetFormattedText(FrontScreenKit::FindString(kWornTextName), name);
    HUDWindowManager::AddComponent(&mWornText);
    RefreshButtons();
}
