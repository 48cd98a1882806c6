/*
 * Counts collected actions and passes the running count to a composite HUD by message. Init has to
 * run first, as it looks up the HUD object that receives the messages. Each matching action then
 * raises the count, shows the HUD and sends it the newly formatted text.
 */
#include "Gamelogic/BaseGameplay/HUD/CollectibleCounter.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/CompositeHUD.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// The total is part of the text.
constexpr char kCountFormat[] = "%d / 30";

} // namespace

BaseObject* GLInstanciateCollectibleCounter(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CollectibleCounter>(args, first, second);
}

void CollectibleCounter::Init()
{
    BaseLogic::Init();
    mhCounterHUD = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCounterHUDName);
}

uint32_t CollectibleCounter::HandleAction(const ActionContext* context)
{
    // Any other action returns 0 here and is not passed on to BaseLogic.
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionCollected)
        return 0;
    Collected();
    return 1;
}

void CollectibleCounter::Collected()
{
    ++muiCount;
    // Show, children too.
    uint32_t show[5] = {0, 0xFFFFFFFFu, 0, 1, 1};
    gpAPILogic->SendMessage(mhCounterHUD, nullptr, CompositeHUD::kMsgShowOrHide, show);
    if (gpAPIString == nullptr)
        return;
    char16_t text[kTextUnits] = {};
    const uint32_t length = gpAPIString->FormatCharString(text, kTextUnits, kCountFormat, muiCount);
    // A length of 1023 or more means the buffer is full and the text may be cut, so it is not
    // sent.
    if (length >= kTextUnits - 1)
        return;
    // The message refers to the local buffer, which is gone once this method returns.
    CompositeSetFormattedTextMsg message{text, length, 0, kCountWindowName};
    gpAPILogic->SendMessage(mhCounterHUD, nullptr, CompositeHUDElem::kMsgSetFormattedText, &message);
}
