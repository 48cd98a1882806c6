/*
 * Switches the level's HUD on in two stages. Init raises the HUD manager flag, asks for stereo and
 * installs Update; the first update that finds the logic API places the emblem sprite and sends
 * the show messages. Later updates return at once, and the destructor lowers the flag again.
 */
#include "Gamelogic/Sample/SampleHeroHud.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/HUDSprite.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"

namespace {

constexpr uint32_t kShowState = 0;
constexpr uint32_t kSpriteLayer = 0;
constexpr uint32_t kSpriteLayers = 1;

// One sprite over the whole emblem window, showing the whole sprite texture
// untinted; corners from the top-left round.
void PlaceEmblemSprite()
{
    // Eight floats make four x, y pairs. Positions and UVs share them, since both run from 0 to 1
    // across the window and the texture.
    constexpr float kCorners[HUDSprite::kCorners * 2] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    if (gpAPIHUD == nullptr)
        return;
    const HUDWndHandle window = HUD(BUCRCGenerate(samplehero::hud::kEmblemWindow)).GetHandle();
    uint32_t count = 1;
    gpAPIHUD->SpriteSetup(window, kSpriteLayers, &count);
    HUDSprite sprite;
    sprite.hSprite = gpAPIHUD->SpriteCreate(window, kSpriteLayer);
    // The sprite is read back before editing, so fields not set below go back as they were read.
    gpAPIHUD->SpriteGet(window, &sprite, 1);
    for (unsigned i = 0; i < HUDSprite::kCorners * 2; ++i) {
        sprite.afPositions[i] = kCorners[i];
        sprite.afUVs[i] = kCorners[i];
    }
    for (float& channel : sprite.afColours)
        channel = 1.0f;
    gpAPIHUD->SpriteSet(window, &sprite, 1);
}

} // namespace

SampleHeroHud::SampleHeroHud(const BaseArgs* args) : BaseLogic(1, args) {}

SampleHeroHud::~SampleHeroHud()
{
    // An object destroyed before Init has raised no flag, and muiHudFlag would then be just its
    // initial 0.
    if (mbHudFlagRaised)
        GameStateManager::RemoveHUDManagerFlag(muiHudFlag);
}

void SampleHeroHud::Init()
{
    // The returned value must be kept, as the destructor needs it to remove this same flag.
    muiHudFlag = GameStateManager::AddHUDManagerFlag(GlobalLevelController::kHudKindDefault);
    mbHudFlagRaised = true;
    if (gpAPI3DS != nullptr) {
        gpAPI3DS->SetStereoActive(true);
        gpAPI3DS->SetUpperHUDStereo(true);
    }
    SetStateFn(kShowState, static_cast<StepFn>(&SampleHeroHud::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kShowState, kExecutingSlot);
}

// Each element appears with its own transition.
void SampleHeroHud::Update(float)
{
    // While the logic API is absent mbShown stays false, so the next update tries again.
    if (mbShown || gpAPILogic == nullptr)
        return;
    mbShown = true;
    PlaceEmblemSprite();
    for (const char* name : {samplehero::hud::kTitleName, samplehero::hud::kBadgeName}) {
        const GameObjHandle element = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, BUCRCGenerate(name));
        // Declared inside the loop, so each element is handed the address of a fresh true,
        // whatever the previous receiver did with its own.
        bool animate = true;
        gpAPILogic->SendMessage(element, nullptr, BaseHUDElement::kMsgShow, &animate);
    }
}
