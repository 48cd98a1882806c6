/*
 * Fills a page with the photo and collectible counts of the level number carried by the opening
 * message. Open sets the texts before the intro begins. Once the outro has run, the opener is told
 * with kMsgExitMoreInfo, and leaving the state hides the windows and turns the object off.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDMoreInfo.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateHUDMoreInfo(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDMoreInfo>(args, first, second);
}

HUDMoreInfo::HUDMoreInfo(const BaseArgs* args) : HUDInfoPage(args, STATE_WAIT, kRootName, kNoName, false) {}

void HUDMoreInfo::PostInit()
{
    HUDInfoPage::PostInit();
    mPhotos.Init(kPhotosName);
    for (uint32_t i = 0; i < kCollectibleTexts; ++i)
        maCollectibles[i].Init(kCollectibleNames[i]);
}

// Without a level there is nothing to show.
bool HUDMoreInfo::Open(void* data)
{
    if (data == nullptr)
        return false;
    // Copies four bytes whatever the payload's alignment; the sender must supply at least that
    // many.
    std::memcpy(&muiLevel, data, sizeof(muiLevel));
    HUD* const collectibles[kCollectibleTexts] = {&maCollectibles[0], &maCollectibles[1], &maCollectibles[2],
                                                  &maCollectibles[3]};
    FillCounts(muiLevel, mPhotos, collectibles);
    ActivateSelf();
    return true;
}

void HUDMoreInfo::OutroDone()
{
    Send(mhHandBack, kMsgExitMoreInfo, nullptr);
    LeaveToNoState();
}

void HUDMoreInfo::ExitOutro(uint32_t next)
{
    HUDInfoPage::ExitOutro(next);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}
