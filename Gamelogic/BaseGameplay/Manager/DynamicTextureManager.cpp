/*
 * Owns a small pool of dynamic textures and tracks which are lent out. Init creates the texture
 * and its record; the lend and release messages then only flip the record's in-use flag, while the
 * texture itself lives until the next Init or the destructor. A lend request is answered by
 * writing into the sender's own record.
 */
#include "Gamelogic/BaseGameplay/Manager/DynamicTextureManager.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateDynamicTextureManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DynamicTextureManager>(args, first, second);
}

DynamicTextureManager::DynamicTextureManager(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    smhDynamicTextureManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

DynamicTextureManager::~DynamicTextureManager()
{
    DestroyTextures();
    smhDynamicTextureManager = kNoGameObjHandle;
}

void DynamicTextureManager::DestroyTextures()
{
    for (const TextureRecord& record : mTextures)
        gpAPIGraphics->DynamicTextureDestroy(record.mhTexture);
    mTextures.Clear();
}

void DynamicTextureManager::Init()
{
    // The list has room for a single record, so a repeated Init must destroy the old texture and
    // clear the list before the new one is pushed.
    DestroyTextures();
    const DynamicTextureHandle texture = gpAPIGraphics->DynamicTextureCreate(kTextureWidth, kTextureHeight);
    mTextures.PushBack({texture, kTextureKind, 0, kTextureWidth, kTextureHeight});
}

uint32_t DynamicTextureManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLend:
        if (data != nullptr)
            Lend(*static_cast<LendRequest*>(data));
        return 1;
    case kMsgRelease:
        if (data != nullptr)
            Release(*static_cast<const DynamicTextureHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void DynamicTextureManager::Lend(LendRequest& request)
{
    // Takes the first free record of the requested kind. If there is none the request is not
    // touched, so a caller can detect failure by presetting mhTexture to kNoTexture.
    for (TextureRecord& record : mTextures) {
        if (record.mbInUse != 0 || record.muiKind != request.muiKind)
            continue;
        request.mhTexture = record.mhTexture;
        request.muiWidth = record.muiWidth;
        request.muiHeight = record.muiHeight;
        record.mbInUse = 1;
        return;
    }
}

void DynamicTextureManager::Release(DynamicTextureHandle texture)
{
    // A handle that is not in the list changes nothing, and releasing the same texture twice has
    // no further effect.
    for (TextureRecord& record : mTextures) {
        if (record.mhTexture == texture)
            record.mbInUse = 0;
    }
}

void DynamicTextureManager::ReleaseDynamicTextureHandle(DynamicTextureHandle texture)
{
    // Without the logic interface no message can be sent, and the record stays marked as in use.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhDynamicTextureManager, nullptr, kMsgRelease, &texture);
}
