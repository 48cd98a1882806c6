/*
 * Turns raw pad values into one float per logic input and keeps the bindings and button texts
 * behind them. A binding is only a start index and a count into smHWInputDataBuffer, a pool all
 * logic inputs share and that is filled from front to back. Work arrives through HandleMessage: an
 * update message runs UpdateInput, which takes each value from a forced input or from the
 * bindings, while a map message flushes the game-specific inputs, binds them anew, restores their
 * context masks and rebuilds the tag texts. That order matters, since each step uses or undoes
 * what the one before it left.
 */
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// ANDed with the engine's input mask this gives 0 whatever is active, so UpdateInput does not
// calculate such an input.
constexpr uint32_t kNoContext = 0;
// Pads the connected-pad bits can name.
constexpr uint32_t kMaxPads = 32;

// What one hardware input does to its binding after shaping.
enum class InputOutcome {
    Use,  // its value takes part
    Skip, // a held required input: go on without its value
    Void, // the binding counts for nothing
};

// Shapes the raw value by the input flags, in their fixed order.
InputOutcome ShapeInput(const HWInputData& input, float& value)
{
    const uint16_t flags = input.muiFlags;
    // Without flags the threshold, window limits and scale are ignored and the raw value counts.
    if (flags == 0)
        return InputOutcome::Use;
    if ((flags & HWInputData::kFlagDeadZone) != 0 && std::fabs(value) < input.mfThreshold)
        value = 0.0f;
    if ((flags & HWInputData::kFlagWindow) != 0 && (value < input.mfWindowMin || value > input.mfWindowMax))
        value = 0.0f;
    // The side tests see the sign before inversion. With negative-only and invert together, a raw
    // -1 is kept and becomes 1, while a raw 1 is cut to 0.
    if ((flags & HWInputData::kFlagNegativeOnly) != 0 && value > 0.0f)
        value = 0.0f;
    if ((flags & HWInputData::kFlagPositiveOnly) != 0 && value < 0.0f)
        value = 0.0f;
    if ((flags & HWInputData::kFlagInvert) != 0)
        value = -value;
    if ((flags & HWInputData::kFlagScale) != 0)
        value *= input.mfScale;
    // Tests the shaped value, so a dead zone on a blocker lets small drift pass. A released
    // blocker goes on as Use with value 0, and the caller must not take that 0 for a released
    // button.
    if ((flags & HWInputData::kFlagBlocker) != 0 && value != 0.0f)
        return InputOutcome::Void;
    if ((flags & HWInputData::kFlagRequired) != 0)
        return value != 0.0f ? InputOutcome::Skip : InputOutcome::Void;
    // Comes after scaling, so the limit holds for the result: 0.75 scaled by 2 gives 1.5 and is
    // cut to 1.
    if ((flags & HWInputData::kFlagClamp) != 0)
        value = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    return InputOutcome::Use;
}

// Puts every field back to its default, the context mask included, so the masks must be set again
// after a flush.
void ClearLogicInput(LogicInput& input)
{
    input = LogicInput{};
}

// Writes units into a tag text, keeping room for the terminator.
class TagWriter {
public:
    explicit TagWriter(char16_t* text) : mpText(text) {}
    void Put(char16_t unit)
    {
        // Units that do not fit are dropped. In a text of 8 units, Put fills at most indexes 0 to
        // 6, and End still has index 7 for the terminator.
        if (muiAt + 1 < InputTag::kTextUnits)
            mpText[muiAt++] = unit;
    }
    void Separator(bool spaced, char16_t separator)
    {
        if (spaced)
            Put(u' ');
        Put(separator);
        if (spaced)
            Put(u' ');
    }
    void End() { mpText[muiAt] = 0; }
    uint32_t Written() const { return muiAt; }

private:
    char16_t* mpText;
    uint32_t muiAt = 0;
};

// Copies the payload into a record of the handler's own, which also makes its alignment
// irrelevant. The sender must supply at least sizeof(T) bytes; only a null pointer is detected.
template <class T>
bool ReadPayload(const void* data, T& out)
{
    if (data == nullptr)
        return false;
    std::memcpy(&out, data, sizeof(out));
    return true;
}

} // namespace

// Map element -> the logic input it binds.
const int32_t InputManager::kiElementToLI[kInputMapElementCount] = {51, 52, 53, 54, 55, 56, 57, 58, 60, 62, 63, 64,
                                                                    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
                                                                    77, 78, 79, 80, 81, 61, 85, 86, 87, 82, 83, 84};

// Each row has a tag name, the logic input it shows and its text. Rows that name a logic input
// start empty and CreateInputTag writes into them, which is why the table is not const. Several
// tags may share one input, as JUMP and VAULTOVER do with 53.
InputTag InputManager::sTagList[kTagCount] = {
    {u"BACKSLASH", InputTag::kFixedText, u"\\"},
    {u"LB", InputTag::kFixedText, u"["},
    {u"RB", InputTag::kFixedText, u"]"},
    {u"MENUX", 10, {}},
    {u"MENUY", 11, {}},
    {u"MENUALTX", 12, {}},
    {u"MENUALTY", 13, {}},
    {u"MENUSELECT", 14, {}},
    {u"MENUBACK", 15, {}},
    {u"MENUCANCEL", 16, {}},
    {u"PRESSSTART", 5, {}},
    {u"MENUSTART", 17, {}},
    {u"MENUALTSTART", 18, {}},
    {u"MENUPREVPAGE", 19, {}},
    {u"MENUNEXTPAGE", 20, {}},
    {u"MENUOPT1", 21, {}},
    {u"MENUOPT2", 22, {}},
    {u"HEROMOVEX", 51, {}},
    {u"HEROMOVEY", 52, {}},
    {u"CAMMOVEX", 67, {}},
    {u"CAMMOVEY", 68, {}},
    {u"PHOTOLOOKAROUND", 74, {}},
    {u"PHOTOPHOTOSTANDBY", 70, {}},
    {u"PHOTOTAKEPHOTO", 76, {}},
    {u"PHOTOACCEPT", 72, {}},
    {u"PHOTOREJECT", 73, {}},
    {u"CAMRESET", 69, {}},
    {u"JUMP", 53, {}},
    {u"DODGEINPUT", 80, {}},
    {u"ATTACK", 79, {}},
    {u"INTERACT", 57, {}},
    {u"FOCUSPOI", 58, {}},
    {u"WEBRUSHBACK", 61, {}},
    {u"WEBATTACK", 81, {}},
    {u"WEBRUSH", 60, {}},
    {u"WEBSWING", 54, {}},
    {u"SIGNATUREMOVE", 81, {}},
    {u"INTERACTX", 44, {}},
    {u"INTERACTA", 46, {}},
    {u"INTERACTB", 47, {}},
    {u"INTERACTY", 45, {}},
    {u"SKIPCUT", 8, {}},
    {u"WEBSWINGUP", 55, {}},
    {u"WEBGRAB", 81, {}},
    {u"VAULTOVER", 53, {}},
    {u"PROMPTHINT", InputTag::kFixedText, {0x804}},
    {u"CAMMOVELEFT", 85, {}},
    {u"CAMMOVERIGHT", 86, {}},
    {u"ACTIVATEGYRO", 87, {}},
    {u"MINIMAPMOVEX", 30, {}},
    {u"MINIMAPMOVEY", 31, {}},
    {u"PHOTOZOOMIN", 77, {}},
    {u"PHOTOZOOMOUT", 78, {}},
};

InputManager::InputManager(const BaseArgs* args) : BaseObject(0, args, false, 1) {}

InputManager::~InputManager()
{
    // The shared handle is cleared only while it still names this object, so a manager that has
    // started since keeps its own.
    if (mhSelf != kNoGameObjHandle && smuiMyObjHandle == mhSelf)
        smuiMyObjHandle = kNoGameObjHandle;
}

void InputManager::Init()
{
    // Bindings start from an empty pool, so a second start binds the same.
    for (LogicInput& input : smLogicInputs)
        ClearLogicInput(input);
    // Rewinds the pool that the cleared logic inputs pointed into. The start index of the
    // game-specific records is not set here; the derived Init does that once its base bindings are
    // made.
    smuiHWInputDataBufferIndex = 0;
    smuiLogicInputCount = kLogicInputCount;
    smPlayerInputData.maMaps[0].mpLogicInputs = smLogicInputs;
    smPlayerInputData.mucPadLocked = 0;
    smPlayerInputData.muiLockedPad = PlayerInputData::kNoPad;
    smPlayerInputData.muiPlayerFlags = 0;
    smuiPlayerCurrentInputMapIndex = 0;
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smuiMyObjHandle = mhSelf;
    smuiButtonHelperObjHandle = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kButtonHelperName);
    smPadInfo = PadInfo{};
}

void InputManager::PostInit()
{
    // Uses the handle stored by Init, so Init must have run.
    gpAPIInput->SetLogicInputMgr(smuiMyObjHandle, nullptr);
    gpAPIInput->SetNbLogicInput(kLogicInputCount);
}

// Returns 1 for a handled message and 0 when a needed payload is missing. The update and glyph
// messages are worked on in place, because the answer is written into the sender's record; the
// others are read from a copy.
uint32_t InputManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgInputUpdate:
        if (data == nullptr)
            return 0;
        UpdateInput(static_cast<InputUpdate_MsgData*>(data));
        return 1;
    case kMsgConsoleOverlay: {
        ConsoleOverlayUpdate_MsgData overlay{};
        if (!ReadPayload(data, overlay))
            return 0;
        UpdateConsoleOverlay(&overlay);
        return 1;
    }
    case kMsgForceInput: {
        ForceInputData force;
        if (!ReadPayload(data, force))
            return 0;
        ApplyForce(force);
        return 1;
    }
    case kMsgGetFont:
        if (data == nullptr)
            return 0;
        GetFont(static_cast<GetFontData*>(data));
        return 1;
    case kMsgApplyInputMap: {
        ApplyInputMap_MsgData apply{};
        if (!ReadPayload(data, apply))
            return 0;
        ApplyInputMapMessage(apply);
        return 1;
    }
    case kMsgSetFontTagValues:
        SetFontTagValues();
        return 1;
    case kMsgInvalidateLockedPad:
        InvalidateLockedPadEx();
        return 1;
    case kMsgLoadControlPreset: {
        // {u32 player, u8 preset}: read field by field, the record may be
        // five bytes long.
        if (data == nullptr)
            return 0;
        uint32_t player = 0;
        uint8_t preset = 0;
        std::memcpy(&player, data, sizeof(player));
        std::memcpy(&preset, static_cast<const uint8_t*>(data) + sizeof(player), sizeof(preset));
        if (player < kPlayerCount)
            LoadControlPreset(player, static_cast<ControlPresets_e>(preset));
        return 1;
    }
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

void InputManager::InitBaseInputContexts()
{
    static constexpr uint32_t kBaseContexts[kFirstGameSpecificLogicInput] = {
        kAllContexts, kAllContexts, kAllContexts, kAllContexts, kAllContexts, // 0-4
        0x7,          0x7,          0x7,          0x7,          0x7,          // 5-9
        0x1001E,      0x1005E,      0x10016,      0x10016,      0x12016,      // 10-14
        0x10014,      0x10006,      0x4F,         0x7,          0x10004,      // 15-19
        0x10004,      0x10006,      0x10016,      0x6,          0x6,          // 20-24
        0x6,          0x6,          0x6,          0x4,          kAllContexts, // 25-29
        0x6,          0x6,          0x6,          0x6,          0x6,          // 30-34
        kNoContext,   kNoContext,   kNoContext,   kNoContext,   0x4,          // 35-39
        0x4,          0x4,          0x4,          kNoContext,   0x800,        // 40-44
        0x800,        0x800,        0x800,        0x4,          0x4,          // 45-49
        0x4};                                                                 // 50
    // UpdateInput calculates an input only if its mask shares a bit with the engine's. Input 10
    // has 0x1001E: an engine mask of 0x2 lets it through, 0x1 does not. With an engine mask of 0
    // even kAllContexts is skipped.
    for (uint32_t i = 0; i < kFirstGameSpecificLogicInput; ++i)
        smLogicInputs[i].muiContextMask = kBaseContexts[i];
}

void InputManager::InitGameInputContexts()
{
    static constexpr uint32_t kGameContexts[kLogicInputCount - kFirstGameSpecificLogicInput] = {
        0x80, 0x80, 0x80, 0x80, 0x80,  0x80,  0x882, 0x80,  kNoContext, 0x80, // 51-60
        0x80, 0x80, 0x80, 0x80, 0x480, 0x480, 0x4C2, 0x4C0, 0x480,      0xC0, // 61-70
        0xC0, 0x40, 0x40, 0x40, 0x40,  0x40,  0x40,  0x40,  0x80,       0x80, // 71-80
        0x80, 0x80, 0x80, 0x80, 0x480, 0x480, 0x480};                         // 81-87
    // The table starts at the first game-specific input, hence the offset: entry 8 belongs to
    // logic input 59, which has no context and no map element either.
    for (uint32_t i = kFirstGameSpecificLogicInput; i < kLogicInputCount; ++i)
        smLogicInputs[i].muiContextMask = kGameContexts[i - kFirstGameSpecificLogicInput];
}

void InputManager::UpdateSpecificInput(unsigned int, InputUpdate_MsgData*) {}

float InputManager::CheckHWInputValue(unsigned int player, InputUpdate_MsgData* message, HWInputData* input,
                                      unsigned int logicInput)
{
    switch (input->mucMedium) {
    case INPUTMEDIA_GAMEPAD:
    case INPUTMEDIA_5:
    case INPUTMEDIA_6:
    case INPUTMEDIA_7:
    case INPUTMEDIA_11: {
        uint32_t pad = 0;
        // Either all-pads mode reads pad 0, or a pad must have been locked; otherwise pad inputs
        // read as 0.
        if (!mbAllPads) {
            if (smPlayerInputData.mucPadLocked == 0)
                return 0.0f;
            pad = smPlayerInputData.muiLockedPad;
        }
        // The range test has to stay in front, since shifting 1u by 32 or more is undefined.
        if (pad >= kMaxPads || (message->muiConnectedPads & (1u << pad)) == 0 || message->mppPadValues == nullptr ||
            message->mppPadValues[pad] == nullptr || input->muiId >= INInputMgrBase::kPadValueCount)
            return 0.0f;
        const float value = message->mppPadValues[pad][input->muiId];
        return mbAllPads && value < 0.0f ? 0.0f : value;
    }
    case INPUTMEDIA_SHAKE:
        return smPlayerInputData.mucPadLocked != 0 ? CheckHWInputValueMediaShake(player, message, input, logicInput)
                                                   : 0.0f;
    default:
        // No keyboard or mouse values on this platform.
        return 0.0f;
    }
}

float InputManager::CheckHWInputValueMediaShake(unsigned int, InputUpdate_MsgData*, HWInputData*, unsigned int)
{
    return 0.0f;
}

bool InputManager::CanUpdatePads()
{
    return false;
}

// The answer is stored in mbAllPads at the start of each update and decides how CheckHWInputValue
// picks its pad.
bool InputManager::CheckAllPads()
{
    return false;
}

void InputManager::UpdateLockedPad(InputUpdate_MsgData*) {}

bool InputManager::IsInputToLockPad(InputUpdate_MsgData*, unsigned int, unsigned int)
{
    return false;
}

// Afterwards the base CheckHWInputValue reads pad inputs as 0 until a pad is locked again, unless
// all-pads mode is on.
void InputManager::InvalidateLockedPadEx()
{
    smPlayerInputData.mucPadLocked = 0;
    smPlayerInputData.muiLockedPad = PlayerInputData::kNoPad;
    smPadInfo = PadInfo{};
}

void InputManager::OnPadDisconnect(unsigned int, unsigned int, unsigned int) {}

void InputManager::OnPadReconnect(unsigned int, unsigned int, unsigned int) {}

void InputManager::UpdateConsoleOverlay(ConsoleOverlayUpdate_MsgData*) {}

void InputManager::SetFontTagValues()
{
    SetTagValues(sTagList, kTagCount);
}

void InputManager::GetFont(GetFontData* data)
{
    data->muiGlyph = 0;
}

void InputManager::SetTagValues(InputTag* tags, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        InputTag& tag = tags[i];
        // Texts tied to a logic input are rebuilt from its current binding on every call, so a
        // binding change shows in the HUD only after this has run again. Fixed texts are passed on
        // as they stand.
        if (tag.mucLogicInput != InputTag::kFixedText)
            CreateInputTag(tag.maText, tag.mucLogicInput, false, kTagSeparator);
        gpAPIHUD->TextWndSetTagValue(tag.maName, tag.maText);
    }
}

// Posts the record to the manager itself; HandleMessage later copies it and passes it to
// ApplyForce.
void InputManager::ForceInput(ForceInputData& data)
{
    gpAPILogic->PostMessage(smuiMyObjHandle, nullptr, kMsgForceInput, &data, sizeof(data), ENGINE_STATE_CURRENT_PHASE);
}

void InputManager::ApplyForce(const ForceInputData& data)
{
    LogicInput* input = GetLogicInput(data.muiPlayer, data.muiMap, data.muiLogicInput);
    if (input == nullptr)
        return;
    // Any value other than 0 and 1 leaves the flags alone, but the value, frames and timer below
    // are still replaced.
    if (data.mucSet == 1)
        input->muiFlags |= data.muiFlags;
    else if (data.mucSet == 0)
        input->muiFlags &= static_cast<uint16_t>(~data.muiFlags);
    input->mfValue = data.mfValue;
    input->mucForceFrames = data.mucFrames;
    input->mfForceTimer = data.mfTime;
}

// Player and map are only checked for range. Every accepted pair leads to the same smLogicInputs
// entry, so they do not select separate bindings.
LogicInput* InputManager::GetLogicInput(unsigned int player, unsigned int map, unsigned int logicInput)
{
    if (player >= kPlayerCount || map >= PlayerInputData::kMapCount || logicInput >= kLogicInputCount)
        return nullptr;
    return &smLogicInputs[logicInput];
}

// Builds the text from binding 0 only; further bindings of the logic input do not appear. For the
// preset this gives 0x305, '+', 0x304 for input 87 (L and R together) and just 0x305 for input 85,
// where R is a blocker.
void InputManager::CreateInputTag(char16_t* text, unsigned int logicInput, bool spaced, char16_t separator)
{
    TagWriter writer(text);
    const LogicInput* input = GetLogicInput(0, 0, logicInput);
    if (input == nullptr) {
        writer.End();
        return;
    }
    // An unbound input gets a HUD string in place of a glyph, and maBindings[0] is not looked at.
    if (input->mucBindingCount == 0) {
        gpAPIString->FormatWString(text, InputTag::kTextUnits, gpAPIHUD->FindStringFromCRC(kUnboundTextId));
        return;
    }
    const Binding& binding = input->maBindings[0];
    if (binding.mucCount == 1) {
        writer.Put(GetLogicInputFontID(logicInput, 0, 0, 0, 0));
        writer.End();
        return;
    }
    // Plain and additive inputs are gathered apart so that the plain ones come first, whatever
    // their order in the binding. More than four of either kind are left out of the text.
    constexpr uint32_t kMaxListed = 4;
    uint32_t plain[kMaxListed];
    uint32_t additive[kMaxListed];
    uint32_t plainCount = 0;
    uint32_t additiveCount = 0;
    for (uint32_t element = 0; element < binding.mucCount; ++element) {
        BU_ASSERT(binding.muiFirst + element < kHWInputDataBufferSize, "binding runs past the input pool");
        const uint16_t flags = smHWInputDataBuffer[binding.muiFirst + element].muiFlags;
        // A blocker has to be released, so it is not among the buttons to show.
        if ((flags & HWInputData::kFlagBlocker) != 0)
            continue;
        if ((flags & HWInputData::kFlagAdditive) != 0) {
            if (additiveCount < kMaxListed)
                additive[additiveCount++] = element;
        } else if (plainCount < kMaxListed) {
            plain[plainCount++] = element;
        }
    }
    for (uint32_t i = 0; i < plainCount; ++i) {
        if (i != 0) {
            if (spaced)
                writer.Separator(true, separator);
            else
                writer.Put(u'+');
        }
        writer.Put(GetLogicInputFontID(logicInput, 0, 0, 0, plain[i]));
    }
    for (uint32_t i = 0; i < additiveCount; ++i) {
        // The separator only divides the additive group from plain glyphs before it. Input 77 has
        // two additive inputs and no plain one, so its text is 0x302 followed directly by 0x30A.
        if (i == 0 && writer.Written() != 0)
            writer.Separator(spaced, separator);
        writer.Put(GetLogicInputFontID(logicInput, 0, 0, 0, additive[i]));
    }
    writer.End();
}

// Takes the map before the player, the reverse of GetLogicInput. Returns 0 when the binding or
// element does not exist.
uint16_t InputManager::GetLogicInputFontID(unsigned int logicInput, unsigned int map, unsigned int player,
                                           unsigned int binding, unsigned int element)
{
    const LogicInput* input = GetLogicInput(player, map, logicInput);
    if (input == nullptr || binding >= input->mucBindingCount || element >= input->maBindings[binding].mucCount)
        return 0;
    const uint32_t record = input->maBindings[binding].muiFirst + element;
    BU_ASSERT(record < kHWInputDataBufferSize, "binding runs past the input pool");
    const HWInputData& hardware = smHWInputDataBuffer[record];
    GetFontData data;
    data.muiPlayer = player;
    data.mucMedium = hardware.mucMedium;
    data.muiId = hardware.muiId;
    data.muiLogicInput = logicInput;
    data.muiFlags = hardware.muiFlags;
    // The glyph is read right after this call, so the question must be sent and not posted. It
    // reaches the GetFont override of the object behind the handle, and the glyph stays 0 if
    // nobody answers.
    gpAPILogic->SendMessage(smuiMyObjHandle, nullptr, kMsgGetFont, &data);
    return data.muiGlyph;
}

// Wraps the arguments in one record. Unlike the multi-input form, it leaves the flags of the logic
// input as they are.
bool InputManager::AddBindingSingleInput(unsigned int player, unsigned int map, unsigned int logicInput,
                                         InputManagerMedia_e medium, unsigned int id, unsigned short flags,
                                         float threshold, float scale, float, float)
{
    HWInputData input;
    input.mucMedium = medium;
    input.muiId = id;
    input.mfThreshold = threshold;
    input.mfScale = scale;
    input.muiFlags = flags;
    return AppendBinding(GetLogicInput(player, map, logicInput), &input, 1);
}

bool InputManager::AddBindingMultiInput(unsigned int player, unsigned int map, unsigned int logicInput,
                                        const HWInputData* inputs, unsigned char count, unsigned short logicInputFlags)
{
    LogicInput* target = GetLogicInput(player, map, logicInput);
    if (!AppendBinding(target, inputs, count))
        return false;
    // Replaces all flags of the logic input, including those of a force in progress. AppendBinding
    // has already refused a null target, so the pointer is valid here.
    target->muiFlags = logicInputFlags;
    return true;
}

bool InputManager::AppendBinding(LogicInput* target, const HWInputData* inputs, uint32_t count)
{
    // Checked before anything is written, so a refused binding leaves the logic input and the pool
    // unchanged. The pool index stays within the pool size, so the subtraction cannot wrap.
    if (target == nullptr || inputs == nullptr || target->mucBindingCount >= LogicInput::kMaxBindings ||
        count > kHWInputDataBufferSize - smuiHWInputDataBufferIndex)
        return false;
    Binding& binding = target->maBindings[target->mucBindingCount++];
    // The records of a binding lie side by side, so a start and a count are enough. In the base
    // table 14 single records come before input 18, which gets start 14 and count 2; input 19 then
    // starts at 16.
    binding.muiFirst = static_cast<uint16_t>(smuiHWInputDataBufferIndex);
    binding.mucCount = static_cast<uint8_t>(count);
    for (uint32_t i = 0; i < count; ++i)
        smHWInputDataBuffer[smuiHWInputDataBufferIndex++] = inputs[i];
    return true;
}

// Adds to the bindings already there, so callers flush first. Element 16 maps to logic input 69,
// and with L and R filled it makes one binding of two records.
void InputManager::ApplyInputMap(const InputMapItem* items, unsigned int player, unsigned int map)
{
    if (items == nullptr || player >= kPlayerCount || map >= PlayerInputData::kMapCount)
        return;
    for (uint32_t element = 0; element < kInputMapElementCount; ++element) {
        // Taken as a copy because items may be smCurrentInputMap itself, the array written on the
        // next line.
        const InputMapItem item = items[element];
        smCurrentInputMap[element] = item;
        unsigned char used = 0;
        for (const HWInputData& input : item.maInputs)
            used += input.mucMedium != INPUTMEDIA_NONE ? 1 : 0;
        // An element with no filled input makes no binding, which is what brings up the unbound
        // text in its tag.
        if (used != 0)
            AddBindingMultiInput(player, map, static_cast<uint32_t>(kiElementToLI[element]), item.maInputs, used, 0);
    }
}

// Drops the game-specific bindings in one go by rewinding the pool. This works because their
// records all lie behind the base ones, whose bindings stay valid. The player is only
// range-checked; the same logic inputs are cleared for each.
void InputManager::FlushAllGameSpecificLogicInput(unsigned int player)
{
    if (player >= kPlayerCount)
        return;
    for (uint32_t i = kFirstGameSpecificLogicInput; i < kLogicInputCount; ++i)
        ClearLogicInput(smLogicInputs[i]);
    smuiHWInputDataBufferIndex = smuiGameSpecificLogicInputStartIndex;
}

void InputManager::ApplyInputMapMessage(const ApplyInputMap_MsgData& data)
{
    // Refused before the flush, so a bad message does not cost the player the present bindings.
    if (data.muiPlayer >= kPlayerCount || (data.muiUseCurrentMap == 0 && data.mpMap == nullptr))
        return;
    FlushAllGameSpecificLogicInput(data.muiPlayer);
    smuiPlayerCurrentControlPreset[data.muiPlayer] = CONTROLPRESET_CUSTOM;
    // Applying the current copy onto itself leaves it as it is.
    const InputMapItem* map = data.muiUseCurrentMap != 0 ? smCurrentInputMap : data.mpMap;
    ApplyInputMap(map, data.muiPlayer, smuiPlayerCurrentInputMapIndex);
    // Restores the masks the flush cleared; without them UpdateInput would not run these inputs in
    // their proper contexts.
    InitGameInputContexts();
    SetFontTagValues();
}

void InputManager::UpdateInput(InputUpdate_MsgData* message)
{
    mbAllPads = CheckAllPads();
    if (CanUpdatePads())
        UpdateLockedPad(message);
    // Returns before any output is written, so while suspended the caller's values stay as they
    // came in. The pad lock above is still kept up.
    if ((smPlayerInputData.muiPlayerFlags & PlayerInputData::kFlagSuspend) != 0)
        return;
    UpdateSpecificInput(0, message);
    if (message->mpLogicInputs == nullptr)
        return;
    const uint32_t applied = gpAPIInput->GetInputMask();
    // The smaller count wins, so neither the caller's array nor smLogicInputs is overrun.
    const uint32_t count =
        message->muiLogicInputCount < kLogicInputCount ? message->muiLogicInputCount : kLogicInputCount;
    for (uint32_t i = 0; i < count; ++i) {
        LogicInput& input = smLogicInputs[i];
        float& out = message->mpLogicInputs[i];
        // Outside its contexts an input writes nothing unless it is latched, in which case it
        // repeats its stored value. Forced inputs wait here too: their frames and timer do not run
        // down.
        if ((input.muiContextMask & applied) == 0) {
            if ((input.muiFlags & LogicInput::kFlagLatch) != 0)
                out = input.mfValue;
            continue;
        }
        // Forces are tried in a fixed order: once, timed, constant. Only an input with none of
        // them set reads its bindings.
        if ((input.muiFlags & LogicInput::kFlagForcedOnce) != 0) {
            out = input.mfValue;
            input.mfValue = 0.0f;
            input.muiFlags &= static_cast<uint16_t>(~LogicInput::kFlagForcedOnce);
        } else if ((input.muiFlags & LogicInput::kFlagForcedTimed) != 0) {
            out = input.mfValue;
            const float step = gpAPIEngine->GetDeltaTime(DELTA_REAL);
            // Subtracts at most what is left, so the timer stops at 0: with 0.25 left and a step
            // of 0.5 it becomes 0, not -0.25.
            input.mfForceTimer -= step < input.mfForceTimer ? step : input.mfForceTimer;
            // The force ends only when both the frames and the time have run out. With 2 frames
            // and no time, the first two updates count the frames down and the third clears the
            // flag, so the value goes out three times.
            if (input.mucForceFrames != 0) {
                --input.mucForceFrames;
            } else if (input.mfForceTimer <= 0.0f) {
                input.muiFlags &= static_cast<uint16_t>(~LogicInput::kFlagForcedTimed);
                input.mfValue = 0.0f;
                input.mfForceTimer = 0.0f;
            }
        } else if ((input.muiFlags & LogicInput::kFlagConstant) != 0) {
            out = input.mfValue;
        } else {
            out = CalculateLIValueFromBindings(0, message, i);
            // Stores the latest result for the branch above that repeats it once the context is
            // gone.
            if ((input.muiFlags & LogicInput::kFlagLatch) != 0)
                input.mfValue = out;
        }
    }
}

// Within a binding the plain inputs must all be non-zero and the largest magnitude counts, with
// additive inputs summed on top. Between bindings the largest magnitude wins: for input 10, a
// stick at 0.7 and a D-pad at -1 give -1. On a tie the earlier binding stays.
float InputManager::CalculateLIValueFromBindings(unsigned int player, InputUpdate_MsgData* message,
                                                 unsigned int logicInput)
{
    BU_ASSERT(logicInput < kLogicInputCount, "logic input out of range");
    const LogicInput& input = smLogicInputs[logicInput];
    BU_ASSERT(input.mucBindingCount <= LogicInput::kMaxBindings, "too many bindings on a logic input");
    // Needs both the player's setting and an input that permits it.
    const bool invert = (smPlayerInputData.muiPlayerFlags & PlayerInputData::kFlagInvert) != 0 &&
                        (input.muiFlags & LogicInput::kFlagInvertible) != 0;
    float result = 0.0f;
    for (uint32_t b = 0; b < input.mucBindingCount; ++b) {
        const Binding& binding = input.maBindings[b];
        BU_ASSERT(binding.muiFirst + binding.mucCount <= kHWInputDataBufferSize, "binding runs past the input pool");
        float best = 0.0f;
        float sum = 0.0f;
        bool isVoid = false;
        for (uint32_t k = 0; k < binding.mucCount && !isVoid; ++k) {
            HWInputData& hardware = smHWInputDataBuffer[binding.muiFirst + k];
            float value = CheckHWInputValue(player, message, &hardware, logicInput);
            const InputOutcome outcome = ShapeInput(hardware, value);
            if (outcome == InputOutcome::Void) {
                isVoid = true;
                continue;
            }
            if (outcome == InputOutcome::Skip)
                continue;
            // Applied after shaping, so dead zones and one-sided flags still refer to the
            // hardware's own direction.
            if (invert)
                value = -value;
            // An additive input at 0 just adds nothing, so either half of input 77 works alone. A
            // plain input at 0 voids the binding, which is what makes L plus R a chord. A released
            // blocker is exempt, or input 85 could not fire while R is up.
            if ((hardware.muiFlags & HWInputData::kFlagAdditive) != 0)
                sum += value;
            else if (value != 0.0f && std::fabs(value) > std::fabs(best))
                best = value;
            else if (value == 0.0f && (hardware.muiFlags & HWInputData::kFlagBlocker) == 0)
                isVoid = true;
        }
        // A void binding gives 0 even if earlier inputs had values, but the remaining bindings are
        // still tried.
        const float bindingValue = isVoid ? 0.0f : best + sum;
        if ((input.muiFlags & LogicInput::kFlagBindingsAdd) != 0)
            result += bindingValue;
        else if (std::fabs(bindingValue) > std::fabs(result))
            result = bindingValue;
    }
    return result;
}
