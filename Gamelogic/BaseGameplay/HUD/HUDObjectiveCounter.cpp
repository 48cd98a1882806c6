/*
 * Fills an icon window and a text window from message payloads and leaves appearing and leaving to
 * the base element. Activate and update messages both refresh the content through Show, and every
 * message then goes on to the base class. The transition used on the way out is kept in muiOutKind
 * and depends on the last activate or respawn message.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDObjectiveCounter.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateHUDObjectiveCounter(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDObjectiveCounter>(args, first, second);
}

void HUDObjectiveCounter::Init()
{
    // The transitions and the base window are set before the base class initialises; the text and
    // icon windows are looked up after it.
    SetTransitions(TRANSITION_FADE, muiOutKind);
    SetBaseWindow(HUD(kBaseWindowName).GetHandle());
    BaseHUDElement::Init();
    mText.Init(kTextWindowName);
    mIcon.Init(kIconWindowName);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
}

uint32_t HUDObjectiveCounter::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        if (data != nullptr) {
            Show(*static_cast<const Counter_MsgData*>(data));
            muiOutKind = TRANSITION_FADE;
        }
        break;
    case kMsgUpdate:
        if (data != nullptr)
            Show(*static_cast<const Counter_MsgData*>(data));
        break;
    case kMsgLevelRespawn:
        // A respawn takes the counter away without a fade; the next activate message with a
        // payload restores the fade.
        muiOutKind = TRANSITION_NONE;
        break;
    default:
        break;
    }
    return BaseHUDElement::HandleMessage(id, data);
}

void HUDObjectiveCounter::Show(const Counter_MsgData& counter)
{
    if (counter.icon != kNoResourceHandle)
        mIcon.SetTexture(counter.icon);
    const StringHandle format =
        gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kCountFormat) : HUDTxtChars::kNoString;
    mText.SetText(format, counter.first, counter.second);
}
