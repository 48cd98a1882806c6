/*
 * Runs the plug board of a pairing game: it records where the plug windows start, moves them when
 * a pair is shown, and blinks a window after a wrong touch. Init must come first, since the home
 * positions it stores serve both the reset in PutPointsHome and the swap in ShowConnection.
 * ShowWrongTouch only starts the blinking; UpdateWarning then carries it on with each call until
 * the count is reached.
 */
#include "Gamelogic/BaseGameplay/Objects/Antenna_MiniGame.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateAntenna_MiniGame(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Antenna_MiniGame>(args, first, second);
}

Antenna_MiniGame::Antenna_MiniGame(const BaseArgs* args) : PairingMiniGame(args, kBlockName) {}

void Antenna_MiniGame::Init()
{
    PairingMiniGame::Init();
    mBoard.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockBoard, HUD::kNoWindow) : HUD::kNoWindow);
    // Homes are read here, before any connection moves a plug; read later, they would hold shifted
    // places.
    for (uint32_t i = 0; i < kPlugCount; ++i) {
        maPlugs[i].Init(kPlugNames[i]);
        mavPlugHome[i] = maPlugs[i].GetPos();
    }
    mBlink.Init(kBlinkWindowName);
    mSuccessWindow.Init(kSuccessWindowName);
    muiBlinkCount = 0;
    mbBlinking = false;
}

void Antenna_MiniGame::PrepareMiniGame(GameObjHandle* starter)
{
    MiniGame::PrepareMiniGame(starter);
    mUpperWindow.Init(kUpperWindowName);
    HUD board;
    board.Init(kBoardTextureWindowName);
    const BaseArgs* args = GetArgs();
    const uint32_t texture = args != nullptr ? args->ReadField<uint32_t>(kArgTexture, kNoKey) : kNoKey;
    if (gpAPIResource != nullptr)
        board.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, texture));
    PutPointsHome();
    FireActions(kArgOnPrepare);
}

void Antenna_MiniGame::PutPointsHome()
{
    for (uint32_t i = 0; i < kPlugCount; ++i)
        maPlugs[i].SetPos(mavPlugHome[i]);
}

// The first plug moves onto its partner; a partner still on the first side
// goes to the first plug's home.
void Antenna_MiniGame::ShowConnection(const Pair& pair)
{
    const uint32_t first = pair.mucFirst - 1u;
    const uint32_t second = pair.mucSecond - 1u;
    BU_ASSERT(first < kPlugsPerSide && second >= kPlugsPerSide && second < kPlugCount, "pair off the plug board");
    maPlugs[first].SetPos(maPlugs[second].GetPos());
    // Codes four apart are partners by number, so nothing needs swapping: 2 and 6 stop here, while
    // 1 and 6 go on, as 6 - 4 is 2.
    if (pair.mucSecond - kPlugsPerSide == pair.mucFirst)
        return;
    const BXVector2 at = maPlugs[second].GetPos();
    for (uint32_t i = 0; i < kPlugsPerSide; ++i) {
        if (at.x == mavPlugHome[i].x && at.y == mavPlugHome[i].y) {
            maPlugs[second].SetPos(mavPlugHome[first]);
            return;
        }
    }
}

void Antenna_MiniGame::ShowWrongTouch()
{
    mBlink.SetFlags(0);
    mBlink.SetFlags(kBlinkFlags);
    mBlink.AnimSetAlpha(0.0f, 1.0f, kNoResourceHandle);
    mBlink.AnimSetTiming(kBlinkTime, 0.0f);
    mBlink.AnimReset();
    mBlink.SetVisible(true);
    mbBlinking = true;
}

// One blink fades in and out again; it ends when the way back is done.
void Antenna_MiniGame::UpdateWarning(float dt)
{
    if (!mbBlinking)
        return;
    // The direction is sampled before the update, because a finished blink shows only as the
    // reverse flag going from set to clear within one step.
    const bool back = (mBlink.GetFlags() & AnimatedHUD::kFlagReverse) != 0;
    mBlink.AnimUpdate(dt);
    if (!back || (mBlink.GetFlags() & AnimatedHUD::kFlagReverse) != 0)
        return;
    // With kBlinks at 3, the first two ends restart the animation and the third clears the count
    // and hides the window.
    if (++muiBlinkCount < kBlinks) {
        mBlink.AnimReset();
        return;
    }
    muiBlinkCount = 0;
    mbBlinking = false;
    mBlink.SetVisible(false);
}
