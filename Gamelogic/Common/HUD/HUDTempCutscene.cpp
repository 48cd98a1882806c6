#include "Gamelogic/Common/HUD/HUDTempCutscene.h"

#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kNoPackagePause = 0;

} // namespace

BaseObject* GLInstanciateHUDTempCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDTempCutscene>(args, first, second);
}

void HUDTempCutscene::Init()
{
    SetBaseWindow(HUD(kWindowName).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kNoPackagePause);
}

uint32_t HUDTempCutscene::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetCaption:
        if (data == nullptr || gpAPIHUD == nullptr)
            return 1;
        // The sender's text need not end inside the record; a caption is
        // data, never a format, so a '%' in it is shown as it stands.
        std::memcpy(macCaption, data, kCaptionBytes);
        macCaption[kCaptionBytes - 1] = '\0';
        gpAPIHUD->TextWndSetString(gpAPIHUD->FindHUDWndFromCRC(kTextWindowName), "%s", macCaption);
        return 1;
    case kMsgIgnored:
        return 1;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}
