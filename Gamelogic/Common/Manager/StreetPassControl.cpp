/*
 * Runs the game's StreetPass box as a small state machine with one engine operation in flight at a
 * time. Messages only set request bits; UpdateActive picks one and enters its state, whose enter
 * function gets the box open and whose update function then starts the real work. Results come
 * back as kMsgOperationEnded, and HandleResult records the box state and starts any follow-up. A
 * request normally ends with the box closed, when AfterAction clears its bit and returns to
 * STATE_ACTIVE. mbBusy and smiBoxState tie these steps together.
 */
#include "Gamelogic/Common/Manager/StreetPassControl.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr unsigned int kNeverPaused = 0;

// The box's access value and signing key: given to the engine once, at
// set-up, and nowhere else.
constexpr uint32_t kBoxPrivateId = 0x5A3C9D17u;
constexpr char kBoxHmacKey[] = "80462913577024681359024671358046";

// Write results after which the write is tried again.
constexpr uint8_t kFirstRetryResult = STREETPASS_RESULT_PLATFORM_14;
constexpr uint8_t kLastRetryResult = STREETPASS_RESULT_PLATFORM_18;

ResourceHandle FindTexture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

StringHandle FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : BaseWindowComponent::kNoString;
}

// The wrappers below give Start one plain function type to call. They use gpAPI3DS unchecked,
// since Start has tested it, and Start drops their return value: the outcome is taken from the
// result message.
uint32_t BoxCreate()
{
    return gpAPI3DS->StreetPassBoxCreate();
}

uint32_t BoxOpen()
{
    return gpAPI3DS->StreetPassBoxOpen();
}

uint32_t BoxClose()
{
    return gpAPI3DS->StreetPassBoxClose();
}

uint32_t BoxDelete()
{
    return gpAPI3DS->StreetPassBoxDelete();
}

uint32_t DeleteInbox()
{
    return gpAPI3DS->StreetPassMessageDeleteAll(StreetPassControl::kInbox);
}

} // namespace

BaseObject* GLInstanciateStreetPassControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StreetPassControl>(args, first, second);
}

StreetPassControl::StreetPassControl(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The first open, from PostInit, only finds out whether the box exists; HandleOpenResult
    // closes it again while this is set.
    mbProbing = true;
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&StreetPassControl::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_READING_MESSAGE, static_cast<StepFn>(&StreetPassControl::UpdateReadingMessage),
               static_cast<TransitionFn>(&StreetPassControl::EnterReadingMessage), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WRITING_MESSAGE, static_cast<StepFn>(&StreetPassControl::UpdateWritingMessage),
               static_cast<TransitionFn>(&StreetPassControl::EnterWritingMessage), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DELETE_BOX, static_cast<StepFn>(&StreetPassControl::UpdateDeleteBox),
               static_cast<TransitionFn>(&StreetPassControl::EnterDeleteBox), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DELETE_MESSAGES, static_cast<StepFn>(&StreetPassControl::UpdateDeleteMessages),
               static_cast<TransitionFn>(&StreetPassControl::EnterDeleteMessages), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mMessageWindow.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON2);
}

StreetPassControl::~StreetPassControl()
{
    // The engine is done with a body once the control goes: nothing answers its result any more.
    ReleaseBody();
}

void StreetPassControl::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_ACTIVE, kMainSlot);
}

void StreetPassControl::PostInit()
{
    BaseLogic::PostInit();
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kNeverPaused);
    if (gpAPI3DS == nullptr)
        return;
    // The handle and the box's description are given to the engine before OpenBox starts the first
    // operation, so the probe runs with both in place.
    gpAPI3DS->SetLogicStreetPass(mhSelf, nullptr);
    gpAPI3DS->StreetPassSetInfo(kBoxId, kBoxPrivateId, kBoxHmacKey, FindTexture(kBoxIconName), kBoxTitle);
    OpenBox();
}

uint32_t StreetPassControl::HandleMessage(uint32_t id, void* data)
{
    // Requests are bits, so repeated ones merge, and nothing starts here: a request that arrives
    // during an operation waits for UpdateActive.
    switch (id) {
    case kMsgRequestWrite:
        mucRequests |= REQUEST_WRITE;
        return 1;
    case kMsgResetAndDeleteBox:
        if (gpAPI3DS != nullptr)
            gpAPI3DS->StreetPassResetScanningDebugOnly();
        mucRequests |= REQUEST_DELETE_BOX;
        return 1;
    case kMsgRequestDeleteBox:
        mucRequests |= REQUEST_DELETE_BOX;
        return 1;
    case kMsgRequestRead:
    case kMsgMessageReceived:
        mucRequests |= REQUEST_READ;
        return 1;
    case kMsgRequestDeleteMessages:
        mucRequests |= REQUEST_DELETE_MESSAGES;
        return 1;
    case kMsgOperationEnded:
        if (data != nullptr)
            HandleResult(*static_cast<const StreetPassOperationResult*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Gives 0 for STATE_ACTIVE, so when the probe ends there AfterAction clears no bit and requests
// that came in meanwhile survive.
uint8_t StreetPassControl::RequestOf(uint32_t state)
{
    switch (state) {
    case STATE_READING_MESSAGE:
        return REQUEST_READ;
    case STATE_WRITING_MESSAGE:
        return REQUEST_WRITE;
    case STATE_DELETE_BOX:
        return REQUEST_DELETE_BOX;
    case STATE_DELETE_MESSAGES:
        return REQUEST_DELETE_MESSAGES;
    default:
        return 0;
    }
}

void StreetPassControl::Start(uint32_t (*operation)())
{
    BU_ASSERT(!mbBusy, "one pass-by operation at a time");
    if (gpAPI3DS == nullptr)
        return;
    // Raised before the call, so that a result delivered from inside it would clear the flag and
    // not be overwritten.
    mbBusy = true;
    operation();
}

void StreetPassControl::CloseIfOpen()
{
    // smiBoxState stays BOX_OPEN until the close result arrives; until then mbBusy keeps the
    // update functions from acting on the closing box.
    if (smiBoxState == BOX_OPEN)
        Start(&BoxClose);
}

void StreetPassControl::OpenBox()
{
    // Only a write creates a missing box. The other requests have nothing to work on without one
    // and fall through to AfterAction, which ends them at once. The test needs GetCurrentState to
    // name the new state already when its enter function runs.
    if (smiBoxState == BOX_NONE && GetCurrentState(kMainSlot) == STATE_WRITING_MESSAGE) {
        Start(&BoxCreate);
        return;
    }
    if (smiBoxState == BOX_UNKNOWN || smiBoxState == BOX_CLOSED) {
        Start(&BoxOpen);
        return;
    }
    // An open box serves the request as it is.
    if (smiBoxState == BOX_OPEN)
        return;
    AfterAction();
}

void StreetPassControl::AfterAction()
{
    // Only the bit of the current state goes. With a write and a read pending, the write's end
    // clears REQUEST_WRITE and the next UpdateActive enters the read.
    mucRequests &= static_cast<uint8_t>(~RequestOf(GetCurrentState(kMainSlot)));
    SetNextState(STATE_ACTIVE, kMainSlot);
}

void StreetPassControl::UpdateActive(float)
{
    if (mbBusy)
        return;
    // The order is the priority: write, delete box, read, delete messages. Bits passed over stay
    // set for a later round.
    if (mucRequests & REQUEST_WRITE)
        SetNextState(STATE_WRITING_MESSAGE, kMainSlot);
    else if (mucRequests & REQUEST_DELETE_BOX)
        SetNextState(STATE_DELETE_BOX, kMainSlot);
    else if (mucRequests & REQUEST_READ)
        SetNextState(STATE_READING_MESSAGE, kMainSlot);
    else if (mucRequests & REQUEST_DELETE_MESSAGES)
        SetNextState(STATE_DELETE_MESSAGES, kMainSlot);
}

void StreetPassControl::EnterRequest()
{
    OpenBox();
    // From here on an open result belongs to a request, so HandleOpenResult leaves the box open
    // for the state's update function.
    mbProbing = false;
}

void StreetPassControl::EnterReadingMessage(uint32_t)
{
    EnterRequest();
}

void StreetPassControl::UpdateReadingMessage(float)
{
    if (mbBusy || smiBoxState != BOX_OPEN || gpAPI3DS == nullptr)
        return;
    // Only the number of messages is taken. When the call fails the old count stays, and the box
    // is closed either way, which ends the request.
    uint32_t count = 0;
    if (gpAPI3DS->StreetPassBoxGetMessageCount(kInbox, count))
        smuiNbMessage = count;
    CloseIfOpen();
}

void StreetPassControl::EnterWritingMessage(uint32_t)
{
    EnterRequest();
}

void StreetPassControl::UpdateWritingMessage(float)
{
    if (mbBusy || smiBoxState != BOX_OPEN)
        return;
    WriteMessage();
}

void StreetPassControl::WriteMessage()
{
    if (gpAPI3DS == nullptr || gpAPIUtil == nullptr)
        return;
    StreetPassMessage message{};
    message.muiGroupID = 0;
    message.mucMessageTypeFlag = kMessageTypeFlag;
    message.mucSendMode = kMessageSendMode;
    message.mucSendCount = kMessageSendCount;
    message.mucPropagationCount = kMessagePropagationCount;
    // Drawn anew on each call, so a retried write goes out with another session id.
    message.muiSessionID = gpAPIUtil->Rand();
    ReleaseBody();
    // The body must outlive this call, so it is a heap copy held in mpBody until the write's
    // result or the destructor frees it. If the allocation fails mbBusy stays clear, and the next
    // update tries again.
    mpBody = gpAPIUtil->MemoryAlloc(kMessageBodySize);
    if (mpBody == nullptr)
        return;
    std::memcpy(mpBody, &kMessageBody, kMessageBodySize);
    mbBusy = true;
    gpAPI3DS->StreetPassMessageWrite(kOutbox, message, mpBody, kMessageBodySize, FindTexture(kMessageIconName),
                                     kMessageText);
}

void StreetPassControl::ReleaseBody()
{
    if (mpBody == nullptr)
        return;
    if (gpAPIUtil != nullptr)
        gpAPIUtil->MemoryFree(mpBody);
    mpBody = nullptr;
}

void StreetPassControl::EnterDeleteBox(uint32_t)
{
    EnterRequest();
}

void StreetPassControl::UpdateDeleteBox(float)
{
    if (mbBusy || smiBoxState != BOX_OPEN)
        return;
    // The request ends in HandleDeleteBoxResult; no close follows a successful delete.
    Start(&BoxDelete);
}

void StreetPassControl::EnterDeleteMessages(uint32_t)
{
    EnterRequest();
}

void StreetPassControl::UpdateDeleteMessages(float)
{
    if (mbBusy || smiBoxState != BOX_OPEN)
        return;
    Start(&DeleteInbox);
    smuiNbMessage = 0;
}

void StreetPassControl::HandleResult(const StreetPassOperationResult& result)
{
    // Cleared before the handlers run, because several of them start a follow-up operation and
    // Start asserts that none is in flight.
    mbBusy = false;
    switch (result.mucOperation) {
    case STREETPASS_OP_CREATE_BOX:
        HandleCreateResult(result.mucResult);
        TellSettingsScreen();
        return;
    case STREETPASS_OP_OPEN_BOX:
        HandleOpenResult(result.mucResult);
        return;
    case STREETPASS_OP_CLOSE_BOX:
        // Taken as closed whatever the result code; this is the usual end of a request.
        smiBoxState = BOX_CLOSED;
        AfterAction();
        return;
    case STREETPASS_OP_DELETE_OPEN_BOX:
        HandleDeleteBoxResult(result.mucResult);
        return;
    case STREETPASS_OP_WRITE_MESSAGE:
        // The engine no longer reads the body once the write's result is in.
        ReleaseBody();
        if (result.mucResult == STREETPASS_RESULT_SUCCESS)
            ShowMessage(kTextWritten);
        WriteMessageResultHandling(result.mucResult);
        return;
    case STREETPASS_OP_DELETE_ALL_MESSAGES:
        CloseIfOpen();
        return;
    default:
        TellSettingsScreen();
        return;
    }
}

void StreetPassControl::HandleCreateResult(uint8_t result)
{
    switch (result) {
    case STREETPASS_RESULT_SUCCESS:
        // The state is still STATE_WRITING_MESSAGE, so its next update finds the box open and
        // writes.
        smiBoxState = BOX_OPEN;
        return;
    case STREETPASS_RESULT_PLATFORM_8: // the box exists already
        // The open result then carries the write on as if the box had been known.
        Start(&BoxOpen);
        return;
    case STREETPASS_RESULT_PLATFORM_9:
        ShowMessage(kTextTooManyBoxes);
        smiBoxState = BOX_NONE;
        AfterAction();
        return;
    case STREETPASS_RESULT_PLATFORM_7:
    case STREETPASS_RESULT_PLATFORM_10:
        ShowMessage(kTextNoRoom);
        smiBoxState = BOX_NONE;
        AfterAction();
        return;
    default:
        return;
    }
}

void StreetPassControl::HandleOpenResult(uint8_t result)
{
    switch (result) {
    case STREETPASS_RESULT_SUCCESS:
        smiBoxState = BOX_OPEN;
        if (mbProbing) {
            // The probe only checks that the box exists.
            mbProbing = false;
            Start(&BoxClose);
        }
        return;
    case STREETPASS_RESULT_FAILED:
        mbProbing = false;
        smiBoxState = BOX_NONE;
        AfterAction();
        return;
    case STREETPASS_RESULT_PLATFORM_11: // no box
        if (mbProbing)
            smiBoxState = BOX_NONE;
        else if (GetCurrentState(kMainSlot) == STATE_WRITING_MESSAGE)
            Start(&BoxCreate);
        else
            AfterAction();
        return;
    default:
        // Any other failure ends the request instead of leaving it waiting for a box that never opens.
        AfterAction();
        return;
    }
}

void StreetPassControl::HandleDeleteBoxResult(uint8_t result)
{
    if (result == STREETPASS_RESULT_SUCCESS) {
        smiBoxState = BOX_NONE;
        // Reads and message deletions still pending have lost their box. A write that came in
        // during the deletion keeps its bit and will create a new one.
        mucRequests &= static_cast<uint8_t>(~(REQUEST_READ | REQUEST_DELETE_MESSAGES));
    } else {
        // AfterAction below returns to STATE_ACTIVE while this close is still running; mbBusy
        // holds UpdateActive back until its result is in.
        CloseIfOpen();
    }
    TellSettingsScreen();
    AfterAction();
}

void StreetPassControl::WriteMessageResultHandling(uint8_t result)
{
    // Nothing is started and the box stays open, so the next UpdateWritingMessage writes again
    // with a new body. The test relies on the result values from 14 to 18 being consecutive.
    if (result >= kFirstRetryResult && result <= kLastRetryResult)
        return;
    switch (result) {
    case STREETPASS_RESULT_SUCCESS:
        CloseIfOpen();
        return;
    case STREETPASS_RESULT_PLATFORM_19:
    case STREETPASS_RESULT_PLATFORM_20:
        ShowMessage(result == STREETPASS_RESULT_PLATFORM_19 ? kTextWriteRefused : kTextWriteFailed);
        if (smiBoxState == BOX_OPEN)
            Start(&BoxDelete);
        return;
    default:
        CloseIfOpen();
        return;
    }
}

void StreetPassControl::ShowMessage(uint32_t text)
{
    // There is one window for all texts, so a new message replaces the text of the one before.
    mMessageWindow.mhText = FindString(text);
    mMessageWindow.mahCaptions[0] = FindString(kMessageTitle);
    HUDWindowManager::AddComponent(&mMessageWindow);
}

void StreetPassControl::TellSettingsScreen()
{
    if (gpAPILogic == nullptr)
        return;
    // Looked up by name on each call, as the screen may not exist at the moment; then nobody is
    // told.
    const GameObjHandle screen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kSettingsScreenName);
    if (screen != kNoGameObjHandle)
        gpAPILogic->SendMessage(screen, nullptr, kMsgBoxChanged, nullptr);
}
