/*
 * Prepares a pairing mini game whose picture is flipped at random, and translates touch codes to
 * suit. Init binds the two windows, and PrepareMiniGame then draws both flips and applies them to
 * the picture. The same two flags feed Mirror through MapInput, so picture and codes agree until
 * the next preparation.
 */
#include "Gamelogic/BaseGameplay/Objects/FreeHostage_MiniGame.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Hud/HUD2dWndParam.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// (code + 3) & 7 + 1 swaps the halves 1-4 and 5-8.
constexpr unsigned int kFreeHostageSwapShift = 3;
constexpr unsigned int kFreeHostageSwapMask = 7;
// Each half reversed: 5-8 -> 8-5, 1-4 -> 4-1.
constexpr unsigned int kFreeHostageUpperMirror = 13;
constexpr unsigned int kFreeHostageLowerMirror = 5;
} // namespace

BaseObject* GLInstanciateFreeHostage_MiniGame(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FreeHostage_MiniGame>(args, first, second);
}

FreeHostage_MiniGame::FreeHostage_MiniGame(const BaseArgs* args) : PairingMiniGame(args, kBlockName) {}

// Codes run from 1 to 8, and each flip maps that range onto itself, so no two codes collide. With
// both flips code 2 becomes ((2 + 3) & 7) + 1 = 6, then 13 - 6 = 7.
unsigned int FreeHostage_MiniGame::Mirror(unsigned int code, bool flipX, bool flipY)
{
    if (flipX)
        code = ((code + kFreeHostageSwapShift) & kFreeHostageSwapMask) + 1;
    if (flipY)
        code = code > kHalf ? kFreeHostageUpperMirror - code : kFreeHostageLowerMirror - code;
    return code;
}

void FreeHostage_MiniGame::Init()
{
    PairingMiniGame::Init();
    const uint32_t none = HUD::kNoWindow;
    mSpareWindow.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockSpareWindow, none) : none);
    mPicture.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockPicture, none) : none);
}

void FreeHostage_MiniGame::PrepareMiniGame(GameObjHandle* starter)
{
    MiniGame::PrepareMiniGame(starter);
    const BaseArgs* args = GetArgs();
    const uint32_t texture = args != nullptr ? args->ReadField<uint32_t>(kArgTexture, kNoKey) : kNoKey;
    if (gpAPIResource != nullptr)
        mPicture.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, texture));
    // One draw per axis, so the four orientations can all occur.
    mbFlipX = (MathUtil::smRandGen.Rand() & 1u) != 0;
    mbFlipY = (MathUtil::smRandGen.Rand() & 1u) != 0;
    // The window's current parameters are read first and written back whole, so that nothing but
    // the two flip fields changes.
    HUD2dWndParam params;
    if (gpAPIHUD != nullptr && mPicture.IsValid() &&
        gpAPIHUD->WndGetParam(mPicture.GetHandle(), nullptr, &params, nullptr, nullptr)) {
        params.ucFlipH = mbFlipX ? 1 : 0;
        params.ucFlipV = mbFlipY ? 1 : 0;
        gpAPIHUD->WndSetParam(mPicture.GetHandle(), nullptr, &params, nullptr, nullptr);
    }
    FireActions(kArgOnPrepare);
}
