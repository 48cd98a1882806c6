/*
 * Binds the 3DS slots of the engine API to small functions that forward to the graphics, engine,
 * input and pass-by managers or to the system's play coin service. The functions that need a
 * manager test its global pointer on each call, so a slot can be called before that manager exists
 * and then does nothing or gives a fallback. The pass-by functions map a bool to a box type and
 * hand the work to the pass-by manager, whose requests answer kRequestRefused when there is no
 * manager. InitAPI stores the function addresses in the table.
 */
#include "Engine/GameLogic/GLAPI3DS.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Input/INInputMgr.h"
#include "nn/pl.h"

API3DS* gpAPI3DS = nullptr;

namespace {

// The stereo settings live in the graphics manager and its device; without
// one, sets do nothing and gets give the device's defaults.
void Set3DSParallax(float a, float b)
{
    // A pair is taken or refused as a whole: (12, 1) exceeds kMaxParallax and changes neither
    // value. Only a has an upper limit; b must just be finite and not negative.
    if (!std::isfinite(a) || !std::isfinite(b) || a < 0.0f || a > GLAPI3DS::kMaxParallax || b < 0.0f)
        return;
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->Set3DSParallax(a, b);
}

void Get3DSParallax(float& a, float& b)
{
    // The defaults go in first, so both outputs are set even when there is no graphics manager to
    // overwrite them.
    a = GRGraphicsMgrImp::kDefaultParallaxDepth;
    b = GRGraphicsMgrImp::kDefaultParallaxLimit;
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->Get3DSParallax(a, b);
}

void SetStereoActive(bool active)
{
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->GetDevice().SetStereoWanted(active);
}

bool IsStereoActive()
{
    // Answers from the kStereoWanted bit alone; other bits in the device's flags do not affect the
    // result.
    return gpGraphicsMgrPtr != nullptr &&
           (gpGraphicsMgrPtr->GetDevice().GetStereoFlags() & GRDeviceMgr::kStereoWanted) != 0;
}

// Values not above 0 (and NaN) become the smallest normal float.
void SetDepthSliderSensibility(float sensibility)
{
    // Written as a negated comparison because each comparison with NaN is false, which sends NaN
    // into this branch as well. Together with the fmin below, 0 becomes FLT_MIN, 0.5 stays 0.5 and
    // 3 becomes 1.
    if (!(sensibility > FLT_MIN))
        sensibility = FLT_MIN;
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->GetDevice().SetDepthSliderSensitivity(
            std::fmin(sensibility, GLAPI3DS::kMaxDepthSliderSensibility));
}

float GetDepthSliderSensibility()
{
    return gpGraphicsMgrPtr != nullptr ? gpGraphicsMgrPtr->GetDevice().GetDepthSliderSensitivity()
                                       : GRDeviceMgr::kDefaultDepthSliderSensitivity;
}

float GetLastFrameClosestObject()
{
    // FLT_MAX reads as nothing near the camera, so a caller taking a minimum needs no special
    // case.
    return gpGraphicsMgrPtr != nullptr ? gpGraphicsMgrPtr->GetLastFrameClosestObject() : FLT_MAX;
}

void AllowHomeMenu(bool allowed)
{
    if (gpEngineMgrPtr)
        gpEngineMgrPtr->SetHomeMenuAllowed(allowed);
}

bool IsHomeMenuAllowed()
{
    return gpEngineMgrPtr && gpEngineMgrPtr->IsHomeMenuAllowed();
}

void AllowSleepAndPower(bool allowed)
{
    if (gpEngineMgrPtr)
        gpEngineMgrPtr->SetSleepHandled(allowed);
}

void SetUpperHUDStereo(bool stereo)
{
    // A static of the renderer, so unlike the other stereo settings it can be set and read without
    // a graphics manager.
    GRRenderHUD::msbUpperHUDStereo = stereo;
}

bool IsUpperHUDStereo()
{
    return GRRenderHUD::msbUpperHUDStereo;
}

bool GetGameCoinCount(uint16_t& count)
{
    return nn::pl::GetGameCoinCount(count);
}

bool UseGameCoin(uint16_t& count, uint16_t use)
{
    return nn::pl::UseGameCoin(count, use);
}

void EnableGyroscope(bool enabled)
{
    if (gpInputMgrPtr)
        gpInputMgrPtr->EnableGyroscope(enabled);
}

GEStreetPassMgr* StreetPass()
{
    return gpStreetPassMgrPtr;
}

// True selects box type 0, false box type 1.
CecBoxType Box(bool flag)
{
    return flag ? nn::cec::CEC_BOXTYPE_INBOX : nn::cec::CEC_BOXTYPE_OUTBOX;
}

void SetLogicStreetPass(GameObjHandle handle, GetObjParams* params)
{
    if (!StreetPass())
        return;
    StreetPass()->SetLogicReceiver(GLFirstObjectHandle(handle, params));
}

// The name and text are copied up to their terminators and zero-filled, so
// a short caller string is never read past its end. The name is the box's
// key: all its bytes count, so it is not cut for a terminator.
void StreetPassSetInfo(uint32_t titleUniqueId, uint32_t privateId, const char* name, ResourceHandle icon,
                       const char16_t* text)
{
    if (!StreetPass())
        return;
    // Zeroed first so that the same short name gives the same 32 bytes each time: "abc" becomes
    // three characters and 29 zeros.
    uint8_t key[GLAPI3DS::kStreetPassNameBytes] = {};
    // strnlen stops at the array's size, so a name of 32 or more characters fills the key
    // completely and leaves no terminator.
    if (name)
        std::memcpy(key, name, strnlen(name, sizeof(key)));
    char16_t boxName[GLAPI3DS::kStreetPassTextBytes / sizeof(char16_t)] = {};
    // The array has 128 / 2 = 64 units and the loop writes at most 63 of them, so the last one
    // stays zero and ends the text. A null text leaves the whole name empty.
    for (unsigned i = 0; text && text[i] != u'\0' && i < std::size(boxName) - 1; ++i)
        boxName[i] = text[i];
    StreetPass()->SetTitleUniqueId(titleUniqueId);
    StreetPass()->SetPrivateId(privateId);
    StreetPass()->SetHmacKey(key);
    StreetPass()->SetBoxName(boxName);
    StreetPass()->SetBoxIcon(icon);
}

// The box slots take no arguments, so the operation is a template argument: each instantiation is
// a separate function whose address fits a slot.
template <StreetPassOperations_e kOperation>
uint32_t BoxOperation()
{
    return StreetPass() ? StreetPass()->ExecuteBoxOperation(kOperation) : GEStreetPassMgr::kRequestRefused;
}

bool StreetPassBoxGetMessageCount(bool box, uint32_t& count)
{
    // Set before the manager is tested, so the caller reads 0 rather than an old value when there
    // is no manager. The id, tag and size queries below leave their output alone in that case.
    count = 0;
    return StreetPass() && StreetPass()->BoxGetMessageCount(Box(box), count);
}

uint32_t StreetPassMessageWrite(bool box, const StreetPassMessage& message, void* body, uint32_t size,
                                ResourceHandle icon, const char16_t* text)
{
    if (!StreetPass())
        return GEStreetPassMgr::kRequestRefused;
    return StreetPass()->ExecuteMessageWriteOperation(Box(box), message, body, size, icon, text);
}

bool StreetPassMessageIndexToMessageID(bool box, uint32_t index, StreetPassMessageID& id)
{
    return StreetPass() && StreetPass()->MessageIndexToMessageID(Box(box), index, id);
}

bool StreetPassMessageGetTag(bool box, uint32_t index, uint16_t& tag)
{
    return StreetPass() && StreetPass()->MessageGetTag(Box(box), index, tag);
}

bool StreetPassMessageGetBodySize(bool box, uint32_t index, uint32_t& size)
{
    return StreetPass() && StreetPass()->MessageGetBodySize(Box(box), index, size);
}

uint32_t StreetPassMessageRead(bool box, StreetPassMessageID id, void* buffer, uint32_t size)
{
    if (!StreetPass())
        return GEStreetPassMgr::kRequestRefused;
    return StreetPass()->ExecuteMessageReadOperation(Box(box), id, buffer, size);
}

uint32_t StreetPassMessageDelete(bool box, StreetPassMessageID id)
{
    if (!StreetPass())
        return GEStreetPassMgr::kRequestRefused;
    return StreetPass()->ExecuteMessageDeleteOperation(Box(box), id);
}

uint32_t StreetPassMessageDeleteAll(bool box)
{
    if (!StreetPass())
        return GEStreetPassMgr::kRequestRefused;
    return StreetPass()->ExecuteMessageDeleteAllOperation(Box(box));
}

} // namespace

// The two debug-only slots answer false through the stubs of the frame.
void GLAPI3DS::InitAPI()
{
    // Each assignment compiles only if the function's signature matches its slot in API3DS_SLOTS,
    // so a changed parameter list has to be changed in both places.
    mAPI.Set3DSParallax = &Set3DSParallax;
    mAPI.SetStereoActive = &SetStereoActive;
    mAPI.SetDepthSliderSensibility = &SetDepthSliderSensibility;
    mAPI.AllowHomeMenu = &AllowHomeMenu;
    mAPI.SetUpperHUDStereo = &SetUpperHUDStereo;
    mAPI.Get3DSParallax = &Get3DSParallax;
    mAPI.IsStereoActive = &IsStereoActive;
    mAPI.GetDepthSliderSensibility = &GetDepthSliderSensibility;
    mAPI.IsHomeMenuAllowed = &IsHomeMenuAllowed;
    mAPI.IsUpperHUDStereo = &IsUpperHUDStereo;
    mAPI.GetGameCoinCount = &GetGameCoinCount;
    mAPI.UseGameCoin = &UseGameCoin;
    mAPI.SetLogicStreetPass = &SetLogicStreetPass;
    mAPI.StreetPassSetInfo = &StreetPassSetInfo;
    mAPI.StreetPassBoxCreate = &BoxOperation<STREETPASS_OP_CREATE_BOX>;
    mAPI.StreetPassBoxOpen = &BoxOperation<STREETPASS_OP_OPEN_BOX>;
    mAPI.StreetPassBoxGetMessageCount = &StreetPassBoxGetMessageCount;
    mAPI.StreetPassBoxClose = &BoxOperation<STREETPASS_OP_CLOSE_BOX>;
    mAPI.StreetPassBoxCommit = &BoxOperation<STREETPASS_OP_COMMIT_BOX>;
    mAPI.StreetPassBoxDelete = &BoxOperation<STREETPASS_OP_DELETE_OPEN_BOX>;
    mAPI.StreetPassBoxDeleteByTitleID = &BoxOperation<STREETPASS_OP_DELETE_BOX_BY_TITLE>;
    mAPI.StreetPassMessageWrite = &StreetPassMessageWrite;
    mAPI.StreetPassMessageIndexToMessageID = &StreetPassMessageIndexToMessageID;
    mAPI.StreetPassMessageGetTag = &StreetPassMessageGetTag;
    mAPI.StreetPassMessageGetBodySize = &StreetPassMessageGetBodySize;
    mAPI.StreetPassMessageRead = &StreetPassMessageRead;
    mAPI.StreetPassMessageDelete = &StreetPassMessageDelete;
    mAPI.EnableGyroscope = &EnableGyroscope;
    mAPI.GetLastFrameClosestObject = &GetLastFrameClosestObject;
    mAPI.StreetPassMessageDeleteAll = &StreetPassMessageDeleteAll;
    mAPI.AllowSleepAndPower = &AllowSleepAndPower;
}
