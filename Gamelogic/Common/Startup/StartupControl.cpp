/*
 * Prepares the game's global services and then waits for one package. The constructor registers
 * the single state and opens the property file, Init applies settings to the engine, and PostInit
 * fills the HUD tags and requests the boot package. The state's update polls that package,
 * activates it and kills the object. Init reads a display value from the property file, so the
 * constructor's work has to come first.
 */
#include "Gamelogic/Common/Startup/StartupControl.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/DisplayParamsStandIn.h"
#include "Gamelogic/Common/Util/StartupStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/CRC32Generator.h"
#include "Gamelogic/Main/Util/PropertyFile.h"

namespace {

constexpr uint32_t kLoadOption = 0;
constexpr uint32_t kMainSlot = 0;

// The f32 at offset of the named parameter block, or fallback.
float BlockFloat(uint32_t name, uint32_t offset, float fallback)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return fallback;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // The four bytes must lie inside the block: at offset 36 the data has to reach through byte
    // 39, or the fallback is used.
    if (data == nullptr || !data->Covers(offset, sizeof(float)))
        return fallback;
    float value;
    // Copying the bytes avoids reading a float through a pointer of another type.
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(data) + offset, sizeof value);
    return value;
}

} // namespace

BaseObject* GLInstanciateStartupControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StartupControl>(args, first, second);
}

// Runs before any other start-up logic of the main package initialises.
StartupControl::StartupControl(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    SetStateFn(STATE_STARTING_UP_GAME, static_cast<StepFn>(&StartupControl::UpdateStartingUpGame),
               static_cast<TransitionFn>(&StartupControl::EnterStartingUpGame), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_STARTING_UP_GAME, kMainSlot);
    CRC32Generator::Initialize();
    // Opened here because Init later asks this file for the display adjustment.
    PropertyFile::sGlobalFile.Init(kDebugPropertyFile);
    for (uint32_t package : kLoadFlagPackages)
        gpAPIPackage->SetLoadFlags(package, kLoadFlag);
    gpAPI3DS->AllowHomeMenu(false);
}

void StartupControl::Init()
{
    gpAPIInput->ToggleMouseLock(false);
    gpAPIEngine->SetGameName(kGameName);
    StartupStandIn::SetDefaultTextStyle(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXT_STYLE, kDefaultTextStyle));
    // Seeding from the hardware clock makes the random sequence differ between runs; the cast
    // keeps no more than the low 32 bits.
    MathUtil::smRandGen.SetSeed(static_cast<uint32_t>(gpAPIEngine->GetCurrentHardwareTime()));
    gpAPIPhysic->SetWorldLowestLimit(kWorldLowestLimit);
    StartupStandIn::SetLODTransitionTime(BlockFloat(kLODBlock, kLODTransitionTimeOffset, 0.0f));
    SetNextState(STATE_STARTING_UP_GAME, kMainSlot);
    DisplayParams display;
    // The current parameters are fetched first and one field is replaced, so the others are
    // written back as they were.
    DisplayParamsStandIn::GetDisplayParameters(display);
    display.mfDisplayValue2 =
        PropertyFile::sGlobalFile.GetFloat(PropertyFile::kuiBootFloatKey, kDefaultDisplayAdjustment);
    DisplayParamsStandIn::SetDisplayParameters(display);
}

void StartupControl::PostInit()
{
    // The family takes non-const texts; it copies them.
    char16_t empty[] = u"";
    // A writable text is built from the one character and a terminator, since the call takes a
    // non-const pointer.
    char16_t space[] = {kNoBreakSpace[0], 0};
    for (const char16_t* tag : kEmptyTags)
        gpAPIHUD->TextWndSetTagValue(const_cast<char16_t*>(tag), empty);
    gpAPIHUD->TextWndSetTagValue(const_cast<char16_t*>(kSpaceTag), space);
    muiPackage = kBootPackage;
    gpAPIPackage->Load(muiPackage, kLoadOption, LOADING_PRIORITY_URGENT);
}

void StartupControl::EnterStartingUpGame(uint32_t) {}

void StartupControl::UpdateStartingUpGame(float)
{
    // Loading goes on across frames, so each update returns here until the package requested in
    // PostInit is ready.
    if (!gpAPIPackage->IsLoaded(muiPackage))
        return;
    gpAPIPackage->Activate(muiPackage, true, false);
    SetNextState(kNoState, kMainSlot);
    GLAPIGameObj::Kill(kSelf, nullptr);
}
