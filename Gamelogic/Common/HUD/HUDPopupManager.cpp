/*
 * Requests arrive as messages carrying a kind, or as an action carrying its own two strings, and
 * both pass through Enqueue, which shows them at once or puts them in a ring. DoShowError claims a
 * free record, lets Build make the window component and hands that to HUDWindowManager, whose
 * dialog id ties the record to the later result message. Answer finds the record by that id, frees
 * it and reports to the requester, and UpdateWaiting then fills the room from the ring. Init must
 * run before ShowError can reach the manager, because it publishes the handle ShowError posts to.
 */
#include "Gamelogic/Common/HUD/HUDPopupManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/ChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Common/HUD/ThreeChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kOneState = 1;
constexpr uint32_t kWaitingState = 0;
constexpr uint32_t kSlot = 0;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr StringHandle kNoString = BaseWindowComponent::kNoString;
constexpr size_t kActionTitle = BaseArgs::kHeaderSize;
constexpr size_t kActionMessage = kActionTitle + sizeof(uint32_t);

// Strings shared by many rows.
constexpr uint32_t kTitleA = 0xFAD19689u;
constexpr uint32_t kTitleB = 0x1A4E1DE5u;
constexpr uint32_t kYes = 0x11F2B7A4u;
constexpr uint32_t kRetry = 0x0AAC64E0u;
constexpr uint32_t kCancel = 0x621D3B9Au;
constexpr uint32_t kOk = 0x3C627B46u;
constexpr uint32_t kOverwrite = 0x490CA265u;
constexpr uint32_t kDefaultChoice = ChoiceWindowComponent::kDefaultChoiceName;

// A name of kNone marks a string the row does not have, and gives kNoString just as a call without
// the HUD API does. Build takes kNoString in a choice as the sign that the choice is absent.
StringHandle FindString(uint32_t name)
{
    if (name == kNone || gpAPIHUD == nullptr)
        return kNoString;
    return gpAPIHUD->FindStringFromCRC(name);
}

} // namespace

// The kind is the index into this table, so rows must keep their places, and choices must be
// filled from A onwards because Build stops at the first empty one. Row 0 has A and B and becomes
// a two-choice window, row 1 has only A and becomes yes/no, row 11 has all three, and row 5 has
// none and is plain text. Row 2 must stay without choices, since only the text branch looks at
// kPermanentKind. The last row, kDataKind, is empty because the action brings its strings.
const HUDPopupManager::ErrorPopupInfo HUDPopupManager::kErrorPopupInfos[kKinds] = {
    {0xD28217C8u, kTitleA, kRetry, kCancel, kNone},
    {0xBC602647u, kTitleA, kYes, kNone, kNone},
    {0x54891973u, kTitleA, kNone, kNone, kNone},
    {0x169C1FA6u, kTitleA, 0x16FC9024u, kDefaultChoice, kNone},
    {0x11C58ED8u, kTitleA, 0x79828718u, kCancel, kNone},
    {0x5A4D3103u, kTitleA, kNone, kNone, kNone},
    {0xD78A6ED4u, kTitleB, kNone, kNone, kNone},
    {0x89A99417u, kTitleB, kRetry, kDefaultChoice, kNone},
    {0xEB1CBF5Du, kTitleA, kNone, kNone, kNone},
    {0xFDCD2C3Au, kTitleB, kRetry, kCancel, kNone},
    {0xFDCD2C3Au, kTitleB, kRetry, kCancel, kNone},
    {0x1475F247u, kTitleB, 0xC9899320u, kRetry, kCancel},
    {0xA2DB9565u, kTitleA, kNone, kNone, kNone},
    {0x61D2B7C4u, kTitleA, kOk, kDefaultChoice, kNone},
    {0xFEA92314u, kTitleA, kNone, kNone, kNone},
    {0x7AD919CCu, kTitleA, kOk, kDefaultChoice, kNone},
    {0xBC1C79EAu, kTitleB, kOk, kDefaultChoice, kNone},
    {0x86FABC55u, kTitleA, kNone, kNone, kNone},
    {0x48A5810Du, kTitleA, kOverwrite, kNone, kNone},
    {0x63B2074Au, kTitleA, kOverwrite, kNone, kNone},
    {0x6F3CC95Du, kTitleA, kOverwrite, kNone, kNone},
    {0x7F0DC380u, kTitleA, kOverwrite, kNone, kNone},
    {0x1A690404u, 0x2D5F2995u, kYes, kNone, kNone},
    {0x266E1F1Eu, kTitleA, kNone, kNone, kNone},
    {0xFA423AA5u, kTitleA, kNone, kNone, kNone},
    {0x6269F059u, kTitleA, kNone, kNone, kNone},
    {0xF7E660C6u, kTitleA, kNone, kNone, kNone},
    {0x097EEEB1u, kTitleA, kNone, kNone, kNone},
    {0xFCEDF20Du, kTitleA, kNone, kNone, kNone},
    {0x5CB3774Du, kTitleA, kNone, kNone, kNone},
    {0x5787FE27u, 0xB114D496u, kYes, kNone, kNone},
    {0x8DF8434Bu, 0x26B4DA65u, kYes, kNone, kNone},
    {kNone, kNone, kNone, kNone, kNone},
};

BaseObject* GLInstanciateHUDPopupManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDPopupManager>(args, first, second);
}

HUDPopupManager::HUDPopupManager(const BaseArgs* args) : BaseLogic(kOneState, args)
{
    SetStateFn(kWaitingState, static_cast<StepFn>(&HUDPopupManager::UpdateWaiting), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(kWaitingState, kSlot);
    // Names are resolved once here and not again, so gpAPIHUD must be set before the manager is
    // constructed. Showing a pop-up later only copies the handles.
    for (uint32_t kind = 0; kind < kKinds; ++kind) {
        const ErrorPopupInfo& info = kErrorPopupInfos[kind];
        maRows[kind] = {FindString(info.muiMessage), FindString(info.muiTitle), FindString(info.muiChoiceA),
                        FindString(info.muiChoiceB), FindString(info.muiChoiceC)};
    }
}

HUDPopupManager::~HUDPopupManager()
{
    // The shared handle is cleared only while it still names this object. If another manager has
    // run Init since, the handle belongs to that one and must survive.
    if (smhMyHandle == mhSelf && mhSelf != kNoGameObjHandle)
        smhMyHandle = kNoGameObjHandle;
}

void HUDPopupManager::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

// Static, so callers need no pointer to the manager. A kind past the table is dropped without an
// answer: 258, for one, would be cut to 2 in the byte and bring up the permanent message.
void HUDPopupManager::ShowError(ErrorMessageType_e kind, GameObjHandle requester)
{
    // The request carries the kind in a byte: larger kinds would turn into others.
    if (kind >= kKinds)
        return;
    HUDPopupManager_PopupMsgData message{static_cast<uint8_t>(kind), {}, requester};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(smhMyHandle, nullptr, kMsgShowError, &message, sizeof(message),
                                ENGINE_STATE_CURRENT_PHASE);
}

uint32_t HUDPopupManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShowError: {
        if (data == nullptr)
            return 1;
        const auto* message = static_cast<const HUDPopupManager_PopupMsgData*>(data);
        // Kinds outside the table come from nowhere we know: refused.
        if (message->mucKind < kKinds)
            Enqueue({message->mucKind, message->mhRequester, kNoString, kNoString, false});
        return 1;
    }
    case BaseWindowComponent::kMsgResult:
        if (data != nullptr)
            Answer(*static_cast<const BaseWindowComponentResult*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDPopupManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionShowMessage)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    // An action names no requester, so Answer later frees its record without sending anything. A
    // field that falls back to kNone ends up as kNoString.
    Enqueue({kDataKind, kNoGameObjHandle, FindString(action.ReadField<uint32_t>(kActionTitle, kNone)),
             FindString(action.ReadField<uint32_t>(kActionMessage, kNone)), true});
    return 1;
}

void HUDPopupManager::Enqueue(const Request& request)
{
    // Waiting requests keep their order: a new one goes behind them.
    if (muiWaitingCount == 0 && DoShowError(request))
        return;
    // With sixteen requests already waiting the new one is dropped, and those in the line keep
    // their places.
    if (muiWaitingCount == kWaitingRequests)
        return;
    // The index wraps round the ring: with the oldest at 14 and three waiting, the new request
    // goes to (14 + 3) % 16 = 1.
    maWaiting[(muiWaitingFirst + muiWaitingCount) % kWaitingRequests] = request;
    ++muiWaitingCount;
}

void HUDPopupManager::UpdateWaiting(float)
{
    // An entry leaves the ring only after DoShowError has accepted it, so a failed try loses
    // nothing. The first failure ends the loop, which keeps later requests from overtaking the
    // oldest.
    while (muiWaitingCount != 0 && DoShowError(maWaiting[muiWaitingFirst])) {
        muiWaitingFirst = (muiWaitingFirst + 1) % kWaitingRequests;
        --muiWaitingCount;
    }
}

// Nothing is written to a record until the window manager has given an id. A false return
// therefore leaves the manager as it was, and the same request can be tried again.
bool HUDPopupManager::DoShowError(const Request& request)
{
    BU_ASSERT(request.mucKind < kKinds, "a pop-up request of a kind outside the table");
    HUDPopupManager_PopupInfo* record = nullptr;
    for (HUDPopupManager_PopupInfo& candidate : maRecords) {
        if (candidate.muiDialogId == HUDPopupManager_PopupInfo::kFree) {
            record = &candidate;
            break;
        }
    }
    if (record == nullptr)
        return false;
    Strings row = maRows[request.mucKind];
    // The action's strings replace message and title only. The choices of the kDataKind row stay
    // empty, so Build always makes a text window for an action.
    if (request.mbFromAction) {
        row.mhMessage = request.mhMessage;
        row.mhTitle = request.mhTitle;
    }
    uint8_t type = HUDPopupManager_PopupInfo::TYPE_TEXT;
    BaseWindowComponent* component = Build(request, row, type);
    const uint32_t id = HUDWindowManager::AddComponent(component);
    // A refused component has no dialog to delete it, so it is still owned here and would leak
    // without the delete.
    if (id == HUDWindowManager::kNoDialog) {
        delete component;
        return false;
    }
    record->mucKind = request.mucKind;
    record->mucType = type;
    record->mhRequester = request.mhRequester;
    // Storing the id is what marks the record as taken, as kFree in this field is the only sign of
    // a free one.
    record->muiDialogId = id;
    if (type == HUDPopupManager_PopupInfo::TYPE_PERMANENT)
        CoverLowerScreen();
    return true;
}

// Each pop-up gets a component of its own, which its dialog object deletes
// when it lets go of it: two pending pop-ups never share texts.
BaseWindowComponent* HUDPopupManager::Build(const Request& request, const Strings& row, uint8_t& type) const
{
    using Info = HUDPopupManager_PopupInfo;
    // The kind of window follows from how many choices the row has, tested from A to C. The type
    // written here must match the component, because Answer uses it to translate the result.
    if (row.mhChoiceA == kNoString) {
        const bool permanent = request.mucKind == kPermanentKind;
        auto* text = new TextWindowComponent;
        text->Initialize(false, permanent ? TEXTWINDOWCOMPONENT_NOBUTTON : TEXTWINDOWCOMPONENT_BUTTON);
        text->mhText = row.mhMessage;
        text->mahCaptions[0] = row.mhTitle;
        // The permanent message gets no button, so the player cannot dismiss it, and its type
        // makes DoShowError cover the lower screen as well.
        if (permanent) {
            text->mucPriority = kPopupPriority;
            text->mfLoopDelay = kPermanentLoopDelay;
            type = Info::TYPE_PERMANENT;
        } else if (request.mbFromAction) {
            text->mucPriority = kDataPriority;
            type = Info::TYPE_TEXT;
        } else {
            text->mucPriority = kPopupPriority;
            text->mucFlags |= BaseWindowComponent::kFlagBusy2;
            type = Info::TYPE_TEXT;
        }
        return text;
    }
    // Choice A only selects this branch; its string is not handed to the component. In row 1 the
    // kYes entry thus serves as a marker for a yes/no question.
    if (row.mhChoiceB == kNoString) {
        auto* yesNo = new YesNoWindowComponent;
        yesNo->Initialize(false);
        yesNo->mhQuestion = row.mhMessage;
        yesNo->mahCaptions[0] = row.mhTitle;
        yesNo->mucPriority = kPopupPriority;
        yesNo->mucFlags |= BaseWindowComponent::kFlagBusy2;
        type = Info::TYPE_YESNO;
        return yesNo;
    }
    if (row.mhChoiceC == kNoString) {
        auto* choice = new ChoiceWindowComponent;
        choice->Initialize(false);
        choice->mhQuestion = row.mhMessage;
        choice->mahCaptions[0] = row.mhTitle;
        choice->mucPriority = kPopupPriority;
        choice->SetChoice1String(row.mhChoiceA);
        choice->SetChoice2String(row.mhChoiceB);
        // Cancelling is switched off, so a row that wants a way out must offer it as one of its
        // choices, as row 0 does with kCancel.
        choice->mucCancelAnswer = ChoiceWindowComponent::kNoCancel;
        choice->SetSelectedChoice(0);
        choice->mucFlags |= BaseWindowComponent::kFlagBusy2;
        type = Info::TYPE_CHOICE;
        return choice;
    }
    auto* three = new ThreeChoiceWindowComponent;
    // The qualified call runs the base set-up alone, whatever ThreeChoiceWindowComponent defines
    // itself. The windows are therefore bound by hand below, using this class's own names, and the
    // flags are set here too.
    three->BaseWindowComponent::Initialize(false, false);
    three->mMainWindow.Init(kThreeChoiceMainName);
    for (uint32_t i = 0; i < ThreeChoiceWindowComponent::kChoices; ++i)
        three->maChoiceWindows[i].Init(kThreeChoiceEntryNames[i]);
    three->mExtraWindow1.Init(kThreeChoiceExtraName);
    three->mExtraWindow1.SetVisible(false);
    three->mhQuestion = row.mhMessage;
    three->mahCaptions[0] = row.mhTitle;
    three->mahChoices[0] = row.mhChoiceA;
    three->mahChoices[1] = row.mhChoiceB;
    three->mahChoices[2] = row.mhChoiceC;
    three->mucSelected = 0;
    three->mucCancelAnswer = ThreeChoiceWindowComponent::kNoCancel;
    three->mucPriority = kPopupPriority;
    three->mucFlags |= BaseWindowComponent::kFlagPause | BaseWindowComponent::kFlagInputMask |
                       BaseWindowComponent::kFlagBusy | BaseWindowComponent::kFlagBusy2;
    type = Info::TYPE_THREECHOICE;
    return three;
}

// The cover window is created on the first call and reused afterwards, while size, colour and
// flags are applied each time. Answer does not hide it again.
void HUDPopupManager::CoverLowerScreen()
{
    if (gpAPIHUD == nullptr)
        return;
    if (!mCover.IsValid()) {
        mCover.InitFromHandle(gpAPIHUD->CreateWnd(HUDWindowBC::kLowerRoot, kCoverPriority));
        gpAPIHUD->WndSetParent(mCover.GetHandle(), HUDWindowBC::kLowerRoot);
    }
    mCover.SetSizeAndPos(BURect(0.0f, 0.0f, 1.0f, 1.0f));
    mCover.SetColor(AnimatedHUD::kOpaqueBlack, false);
    mCover.SetFlag(kCoverFlags);
}

// Matching goes by dialog id and not by kind, since the same kind may be pending several times for
// different requesters.
void HUDPopupManager::Answer(const BaseWindowComponentResult& result)
{
    using Info = HUDPopupManager_PopupInfo;
    // Free records hold this very value, so without the test such a result would match the first
    // free record and answer whoever used it last.
    if (result.muiDialogId == Info::kFree)
        return;
    for (Info& record : maRecords) {
        if (record.muiDialogId != result.muiDialogId)
            continue;
        // The record is released before the requester hears of it, so its place is already
        // available while the requester handles the answer. Kind and requester stay readable, as
        // only the id is reset.
        record.muiDialogId = Info::kFree;
        uint8_t answer = 0;
        // The yes/no component's result is mapped to this class's values: kYes gives 0 and
        // anything else gives 1. Choice windows pass their answer on unchanged, and text windows
        // report 0.
        if (record.mucType == Info::TYPE_YESNO)
            answer = result.mucAnswer == YesNoWindowComponent::kYes ? kYesAnswer : kNoAnswer;
        else if (record.mucType == Info::TYPE_CHOICE || record.mucType == Info::TYPE_THREECHOICE)
            answer = result.mucAnswer;
        if (record.mhRequester != kNoGameObjHandle && gpAPILogic != nullptr) {
            HUDPopupManager_Answer_MsgData message{answer, {}, record.mucKind};
            gpAPILogic->SendMessage(record.mhRequester, nullptr, kMsgAnswer, &message);
        }
        return;
    }
}
