/*
 * Points a camera at a texture on request, so that a surface can show its picture. Init resolves
 * the camera and texture names and swaps the replaced texture for the render texture once;
 * afterwards messages and actions both end in Render, which attaches the texture to the camera or
 * detaches it. The handles found in Init are what Render relies on, so switching has no effect
 * before it.
 */
#include "Gamelogic/BaseGameplay/Objects/CameraRenderToTexture.h"

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraRenderToTexture(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraRenderToTexture>(args, first, second);
}

CameraRenderToTexture::CameraRenderToTexture(const BaseArgs* args) : BaseLogic(0, args) {}

// The replaced texture's users (a monitor's screen) show the camera's
// picture from here on.
void CameraRenderToTexture::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const uint32_t camera = args->ReadField<uint32_t>(kCameraNameOffset, GameplayObjHelper::kNoName);
    // A missing name skips the lookup and leaves the camera handle at none.
    mhCamera = camera != GameplayObjHelper::kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_CAMERA, camera)
                                                    : kNoGameObjHandle;
    mhRenderTexture = GameplayObjHelper::FindResource(
        CM_RESOURCE_TEXTURE, args->ReadField<uint32_t>(kRenderTextureNameOffset, GameplayObjHelper::kNoName));
    const ResourceHandle replaced = GameplayObjHelper::FindResource(
        CM_RESOURCE_TEXTURE, args->ReadField<uint32_t>(kReplacedTextureNameOffset, GameplayObjHelper::kNoName));
    // The swap needs both textures; without a replaced one the render texture is still kept and
    // can be drawn into.
    if (replaced != kNoResourceHandle && mhRenderTexture != kNoResourceHandle && gpAPIGraphics != nullptr)
        gpAPIGraphics->TextureReplace(replaced, mhRenderTexture);
}

void CameraRenderToTexture::Render(bool on) const
{
    // Guards switching off as well: with no texture there was nothing attached to undo.
    if (mhRenderTexture == kNoResourceHandle || gpAPICamera == nullptr)
        return;
    const BURect viewport(0.0f, 0.0f, 1.0f, 1.0f);
    gpAPICamera->SetRenderToTextureCamera(mhCamera, nullptr, on ? mhRenderTexture : kNoResourceHandle, &viewport);
}

uint32_t CameraRenderToTexture::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Handled messages return 1 even when Render had nothing to do.
    case TriggerHelper::kMsgActivate:
        Render(true);
        return 1;
    case TriggerHelper::kMsgDeActivate:
        Render(false);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t CameraRenderToTexture::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        Render(true);
        return 1;
    case kActionSwitchOff:
        Render(false);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
