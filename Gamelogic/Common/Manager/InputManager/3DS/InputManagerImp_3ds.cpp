/*
 * Binds the logic inputs to the hardware of pad 0 and picks the glyphs that show them. Init fills
 * the input pool in two layers: the base bindings first, then the control preset, which a later
 * load replaces while the base layer stays. The inherited UpdateInput reads its raw values through
 * CheckHWInputValue here. SetFontTagValues works from the finished bindings and asks GetFont for
 * each glyph, so it has to run after a binding change. The overlay handler stands apart from this
 * and holds one pause flag and one bit in the package masks.
 */
#include "Gamelogic/Common/Manager/InputManager/3DS/InputManagerImp.h"


#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace {

using Imp = InputManagerImp;

constexpr uint16_t kDeadZone = HWInputData::kFlagDeadZone;
constexpr uint16_t kNegative = HWInputData::kFlagNegativeOnly;
constexpr uint16_t kPositive = HWInputData::kFlagPositiveOnly;
constexpr uint16_t kInvert = HWInputData::kFlagInvert;
constexpr uint16_t kAdditive = HWInputData::kFlagAdditive;
constexpr uint16_t kBlocker = HWInputData::kFlagBlocker;
// Dead zones of the menu and direction inputs.
constexpr float kMenuDeadZone = 0.65f;
constexpr float kDirectionDeadZone = 0.75f;
// No magnitude is below 0, so with this threshold the dead-zone flag changes nothing.
constexpr float kNoDeadZone = 0.0f;
// The one binding of two inputs among the base inputs.
constexpr uint32_t kMenuAltStart = 18;
// Glyphs of the D-pad halves.
constexpr uint16_t kGlyphDPadUp = 0x30A;
constexpr uint16_t kGlyphDPadLeft = 0x30B;
constexpr uint16_t kGlyphDPadDown = 0x30C;
constexpr uint16_t kGlyphDPadRight = 0x30D;
constexpr uint16_t kGlyphDPad = 0x309;

// Makes a game pad record whose threshold, scale and window limits stay 0, so only flags that need
// none of those numbers are of use here. With flags 0 the raw value passes unshaped.
constexpr HWInputData Pad(uint32_t id, uint16_t flags = 0)
{
    HWInputData input;
    input.mucMedium = INPUTMEDIA_GAMEPAD;
    input.muiId = id;
    input.muiFlags = flags;
    return input;
}

// A single input has to go in the first slot. ApplyInputMap counts the filled slots and binds that
// many from the start, so a gap before the second input would bind the empty record instead.
constexpr InputMapItem Item(HWInputData first = {}, HWInputData second = {})
{
    InputMapItem item;
    item.maInputs[0] = first;
    item.maInputs[1] = second;
    return item;
}

// One base binding of one hardware input.
struct BaseBinding {
    // Several rows may name the same logic input, and each becomes a binding of its own: input 9
    // gets four, so A, B, X or Y alone is enough to drive it.
    uint8_t mucLogicInput;
    uint32_t muiId;
    uint16_t muiFlags;
    // Read only together with the dead-zone flag, so the rows without flags carry 0.
    float mfThreshold;
};

// Base bindings in binding order; the L + R binding of input 18 is made
// in its place.
constexpr BaseBinding kBaseBindings[] = {
    {5, Imp::HWINPUT_START, 0, 0.0f},
    {6, Imp::HWINPUT_A, 0, 0.0f},
    {6, Imp::HWINPUT_START, 0, 0.0f},
    {8, Imp::HWINPUT_A, 0, 0.0f},
    {10, Imp::HWINPUT_STICK_X, kDeadZone, kMenuDeadZone},
    {10, Imp::HWINPUT_DPAD_X, 0, 0.0f},
    {11, Imp::HWINPUT_STICK_Y, kDeadZone, kMenuDeadZone},
    {11, Imp::HWINPUT_DPAD_Y, 0, 0.0f},
    {25, Imp::HWINPUT_STICK_X, kDeadZone, kNoDeadZone},
    {26, Imp::HWINPUT_STICK_Y, kDeadZone, kNoDeadZone},
    {14, Imp::HWINPUT_A, 0, 0.0f},
    {15, Imp::HWINPUT_B, 0, 0.0f},
    {16, Imp::HWINPUT_B, 0, 0.0f},
    {17, Imp::HWINPUT_START, 0, 0.0f},
    {kMenuAltStart, Imp::HWINPUT_L, 0, 0.0f},
    {19, Imp::HWINPUT_L, 0, 0.0f},
    {20, Imp::HWINPUT_R, 0, 0.0f},
    {21, Imp::HWINPUT_Y, 0, 0.0f},
    {22, Imp::HWINPUT_X, 0, 0.0f},
    {23, Imp::HWINPUT_DPAD_Y, kDeadZone | kNegative, kNoDeadZone},
    {24, Imp::HWINPUT_DPAD_Y, kDeadZone | kPositive, kNoDeadZone},
    {28, Imp::HWINPUT_TOUCH, 0, 0.0f},
    {2, Imp::HWINPUT_TOUCH, 0, 0.0f},
    {3, Imp::HWINPUT_TOUCH_X, 0, 0.0f},
    {4, Imp::HWINPUT_TOUCH_Y, 0, 0.0f},
    {30, Imp::HWINPUT_STICK_X, kDeadZone, kMenuDeadZone},
    {31, Imp::HWINPUT_STICK_Y, kDeadZone, kMenuDeadZone},
    {33, Imp::HWINPUT_DPAD_X, kDeadZone, kMenuDeadZone},
    {34, Imp::HWINPUT_DPAD_Y, kDeadZone, kMenuDeadZone},
    {32, Imp::HWINPUT_X, 0, 0.0f},
    {39, Imp::HWINPUT_DPAD_X, kDeadZone | kNegative, kDirectionDeadZone},
    {40, Imp::HWINPUT_DPAD_Y, kDeadZone | kPositive, kDirectionDeadZone},
    {41, Imp::HWINPUT_DPAD_X, kDeadZone | kPositive, kDirectionDeadZone},
    {42, Imp::HWINPUT_DPAD_Y, kDeadZone | kNegative, kDirectionDeadZone},
    {39, Imp::HWINPUT_STICK_X, kDeadZone | kNegative, kDirectionDeadZone},
    {40, Imp::HWINPUT_STICK_Y, kDeadZone | kPositive, kDirectionDeadZone},
    {41, Imp::HWINPUT_STICK_X, kDeadZone | kPositive, kDirectionDeadZone},
    {42, Imp::HWINPUT_STICK_Y, kDeadZone | kNegative, kDirectionDeadZone},
    {48, Imp::HWINPUT_STICK_X, 0, 0.0f},
    {50, Imp::HWINPUT_STICK_Y, 0, 0.0f},
    {49, Imp::HWINPUT_DPAD_Y, 0, 0.0f},
    {9, Imp::HWINPUT_A, 0, 0.0f},
    {9, Imp::HWINPUT_B, 0, 0.0f},
    {9, Imp::HWINPUT_X, 0, 0.0f},
    {9, Imp::HWINPUT_Y, 0, 0.0f},
};

} // namespace

// Element by element, the logic inputs of InputManager::kiElementToLI.
const InputMapItem InputManagerImp::kInputPreset[kPresetCount][kInputMapElementCount] = {{
    Item(Pad(HWINPUT_STICK_X)),                                                            // 51
    Item(Pad(HWINPUT_STICK_Y)),                                                            // 52
    Item(Pad(HWINPUT_B)),                                                                  // 53
    Item(Pad(HWINPUT_B)),                                                                  // 54
    Item(Pad(HWINPUT_Y)),                                                                  // 55
    Item(),                                                                                // 56
    Item(),                                                                                // 57
    Item(),                                                                                // 58
    Item(Pad(HWINPUT_X)),                                                                  // 60
    Item(Pad(HWINPUT_DPAD_X)),                                                             // 62
    Item(Pad(HWINPUT_DPAD_Y)),                                                             // 63
    Item(),                                                                                // 64
    Item(Pad(HWINPUT_STICK_X)),                                                            // 65
    Item(Pad(HWINPUT_STICK_Y)),                                                            // 66
    Item(Pad(HWINPUT_DPAD_X)),                                                             // 67
    Item(Pad(HWINPUT_DPAD_Y)),                                                             // 68
    Item(Pad(HWINPUT_L), Pad(HWINPUT_R)),                                                  // 69
    Item(),                                                                                // 70
    Item(),                                                                                // 71
    Item(Pad(HWINPUT_A)),                                                                  // 72
    Item(Pad(HWINPUT_B)),                                                                  // 73
    Item(Pad(HWINPUT_STICK_X)),                                                            // 74
    Item(Pad(HWINPUT_STICK_Y)),                                                            // 75
    Item(Pad(HWINPUT_R)),                                                                  // 76
    Item(Pad(HWINPUT_X, kAdditive), Pad(HWINPUT_DPAD_Y, kNegative | kInvert | kAdditive)), // 77
    Item(Pad(HWINPUT_Y, kAdditive), Pad(HWINPUT_DPAD_Y, kPositive | kAdditive)),           // 78
    Item(Pad(HWINPUT_Y)),                                                                  // 79
    Item(),                                                                                // 80
    Item(Pad(HWINPUT_A)),                                                                  // 81
    Item(),                                                                                // 61
    Item(Pad(HWINPUT_L), Pad(HWINPUT_R, kBlocker)),                                        // 85
    Item(Pad(HWINPUT_R), Pad(HWINPUT_L, kBlocker)),                                        // 86
    Item(Pad(HWINPUT_L), Pad(HWINPUT_R)),                                                  // 87
    Item(),                                                                                // 82
    Item(),                                                                                // 83
    Item(),                                                                                // 84
}};

// Indexed by hardware input id. GetFont answers ids 8 and 9, the D-pad axes, before it looks here.
// The two stick axes share one glyph.
const uint16_t InputManagerImp::kuiHWInputToUnicode[kHWInputCount] = {
    0x300,      0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, kGlyphDPad,
    kGlyphDPad, 0x30E, 0x30E, 0x306, 0x306, 0x306, 0x306, 0x306, 0x306};

// Fixed glyph texts, set after the common tags (so some replace theirs).
InputTag InputManagerImp::sFixedTagList[kFixedTagCount] = {
    {u"GYRO", InputTag::kFixedText, {0x30F}},
    {u"PLAYCOIN", InputTag::kFixedText, {0x316}},
    {u"TOGGLECRAWL", InputTag::kFixedText, {0x319}},
    {u"INTERACT", InputTag::kFixedText, {0x319}},
    {u"DODGEINPUT", InputTag::kFixedText, {0x319}},
    {u"WEBRUSHBACK", InputTag::kFixedText, {0x318}},
    {u"PHOTOPHOTOSTANDBY", InputTag::kFixedText, {0x317}},
    {u"DPADUPDOWN", InputTag::kFixedText, {0x31A}},
};

InputManagerImp::InputManagerImp(const BaseArgs* args) : InputManager(args) {}

// The object may go while the overlay is still up. Without this the pause flag would stay in
// GameStateManager after the only holder of its number is gone.
InputManagerImp::~InputManagerImp()
{
    if (muiConsolePauseFlag != kNoPauseFlag)
        GameStateManager::RemovePauseFlag(muiConsolePauseFlag);
    muiConsolePauseFlag = kNoPauseFlag;
}

void InputManagerImp::Init()
{
    // Has to come first: it empties the pool and stores the object handle to which the glyph
    // questions are sent.
    InputManager::Init();
    muiConsolePauseFlag = kNoPauseFlag;
    BindBaseInputs();
    InitBaseInputContexts();
    // Marks where the base records end. The table makes 44 single records and one pair, 46 in all
    // when they fit, and a flush rewinds the pool to this point. Base bindings made after this
    // line would lose their records to the next preset.
    smuiGameSpecificLogicInputStartIndex = smuiHWInputDataBufferIndex;
    // Needed before the load below, which checks the preset number against it.
    smuiPresetCount = kPresetCount;
    LoadControlPreset(0, CONTROLPRESET_0);
}

// Binds the rows in table order, which also decides which binding of a logic input is number 0,
// the one CreateInputTag shows. Input 10 has its stick row first, so its text is the stick glyph
// and not the D-pad one.
void InputManagerImp::BindBaseInputs()
{
    for (const BaseBinding& binding : kBaseBindings) {
        if (binding.mucLogicInput == kMenuAltStart) {
            // Both records go into one binding, so L and R must be held together. Two separate
            // rows would let either of them do.
            const HWInputData both[] = {Pad(HWINPUT_L), Pad(HWINPUT_R)};
            AddBindingMultiInput(0, 0, kMenuAltStart, both, 2, 0);
            continue;
        }
        const bool bound = AddBindingSingleInput(0, 0, binding.mucLogicInput, INPUTMEDIA_GAMEPAD, binding.muiId,
                                                 binding.muiFlags, binding.mfThreshold, 0.0f, 0.0f, 0.0f);
        BU_ASSERT(bound, "a base binding did not fit");
        (void)bound;
    }
}

// Only the HOME button is answered here. All other ids, the per-frame update among them, go on to
// the base class.
uint32_t InputManagerImp::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgHomeButton)
        return InputManager::HandleMessage(id, data);
    uint8_t show = 1;
    const GameObjHandle notice = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kNoHomeMenuNoticeName);
    gpAPILogic->SendMessage(notice, nullptr, kMsgShowHUD, &show);
    return 1;
}

// Replaces the base lookup, so neither the connected-pad bits nor the pad lock count. The sign of
// the value is kept, because the one-sided bindings of the D-pad and stick tell their directions
// by it.
float InputManagerImp::CheckHWInputValue(unsigned int, InputUpdate_MsgData* message, HWInputData* input, unsigned int)
{
    // Pad 0 at the id, whatever the medium.
    if (message->mppPadValues == nullptr || message->mppPadValues[0] == nullptr ||
        input->muiId >= INInputMgrBase::kPadValueCount)
        return 0.0f;
    return message->mppPadValues[0][input->muiId];
}

// UpdateInput calls UpdateLockedPad only when this is true. No lock is needed here, since
// CheckHWInputValue goes straight to pad 0.
bool InputManagerImp::CanUpdatePads()
{
    return false;
}

void InputManagerImp::UpdateLockedPad(InputUpdate_MsgData*) {}

void InputManagerImp::LoadControlPreset(unsigned int player, ControlPresets_e preset)
{
    if (player >= kPlayerCount)
        return;
    // A preset saved after a custom map (2) or read from a damaged save has
    // no table: the default preset is loaded in its place.
    const uint32_t loaded = preset < smuiPresetCount && preset < kPresetCount ? preset : CONTROLPRESET_0;
    // ApplyInputMap appends and does not replace. Without the flush each load would add another
    // binding to the same logic inputs, and the old preset would go on answering beside the new
    // one.
    FlushAllGameSpecificLogicInput(player);
    smuiPlayerCurrentControlPreset[player] = static_cast<uint8_t>(loaded);
    ApplyInputMap(kInputPreset[loaded], player, 0);
    // The flush put the context masks back to their defaults, so they are set again. The tag texts
    // come last because they are built from the new bindings.
    InitGameInputContexts();
    SetFontTagValues();
}

void InputManagerImp::UpdateConsoleOverlay(ConsoleOverlayUpdate_MsgData* message)
{
    const bool shown = message->mbShown != 0;
    // Only a change is acted on. A second "shown" message would otherwise add another pause flag
    // and overwrite the number needed to remove the first.
    if (shown == mbConsoleOverlayShown)
        return;
    mbConsoleOverlayShown = shown;
    if (shown) {
        muiConsolePauseFlag = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_CONSOLE);
    } else {
        GameStateManager::RemovePauseFlag(muiConsolePauseFlag);
        muiConsolePauseFlag = kNoPauseFlag;
    }
    PausePackages(shown);
}

void InputManagerImp::PausePackages(bool pause)
{
    for (uint32_t package = GameStateManager::kFirstPausedPackage; package <= GameStateManager::kLastPausedPackage;
         ++package) {
        if (!gpAPIPackage->IsLoaded(package))
            continue;
        // The other pause bits are kept: a mask of 0x5 becomes 0x7 when the overlay opens and 0x5
        // again when it closes.
        const uint32_t mask = gpAPIPackage->GetPausedMask(package);
        gpAPIPackage->Pause(package, pause ? mask | kOverlayPackagePauseBit : mask & ~kOverlayPackagePauseBit);
    }
}

void InputManagerImp::SetFontTagValues()
{
    // DODGEINPUT, INTERACT, WEBRUSHBACK and PHOTOPHOTOSTANDBY stand in both lists. In the common
    // one they follow logic inputs 80, 57, 61 and 70, which the preset leaves unbound, so this
    // pass gives them the unbound text and the fixed glyphs must come after it.
    InputManager::SetFontTagValues();
    SetTagValues(sFixedTagList, kFixedTagCount);
}

void InputManagerImp::GetFont(GetFontData* data)
{
    // The binding's flags tell the two halves of a D-pad axis apart; an axis bound without a side
    // flag gets the glyph of the whole D-pad.
    const uint16_t flags = data->muiFlags;
    switch (data->muiId) {
    case HWINPUT_DPAD_X:
        data->muiGlyph = (flags & HWInputData::kFlagPositiveOnly) != 0   ? kGlyphDPadRight
                         : (flags & HWInputData::kFlagNegativeOnly) != 0 ? kGlyphDPadLeft
                                                                         : kGlyphDPad;
        return;
    case HWINPUT_DPAD_Y:
        // The negative side is up on this axis. Logic input 77 binds it negative-only and gets
        // 0x30A, while 78 binds it positive-only and gets 0x30C.
        data->muiGlyph = (flags & HWInputData::kFlagNegativeOnly) != 0   ? kGlyphDPadUp
                         : (flags & HWInputData::kFlagPositiveOnly) != 0 ? kGlyphDPadDown
                                                                         : kGlyphDPad;
        return;
    default:
        // An id past the table gets 0, which means no glyph.
        data->muiGlyph = data->muiId < kHWInputCount ? kuiHWInputToUnicode[data->muiId] : 0;
        return;
    }
}
