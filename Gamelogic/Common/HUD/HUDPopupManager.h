// Turns an error or message kind into a dialog of the window manager and
// tells the object that asked which answer the player gave. Each kind is a
// fixed row of strings whose shape makes it a message, a yes/no question
// or a choice. Requests that find every record pending, or the dialog queue
// full, wait in a short line and are tried again each frame, so every
// requester gets its answer.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

class BaseWindowComponent;
struct BaseWindowComponentResult;
struct BaseArgs;

// The 33 pop-up kinds; 32 is a message that data defines.
using ErrorMessageType_e = uint32_t;

struct HUDPopupManager_PopupInfo {
    enum Type_e : uint8_t {
        TYPE_TEXT = 0,
        TYPE_YESNO = 1,
        TYPE_CHOICE = 2,
        TYPE_THREECHOICE = 3,
        TYPE_PERMANENT = 4,
    };
    static constexpr uint32_t kFree = 0xFFFFFFFFu;

    uint8_t mucKind = 0;
    uint8_t mucType = TYPE_TEXT;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiDialogId = kFree;
};

// Payload of the request message.
struct HUDPopupManager_PopupMsgData {
    uint8_t mucKind;
    uint8_t maucPadding[3];
    GameObjHandle mhRequester;
};
static_assert(sizeof(HUDPopupManager_PopupMsgData) == 8);

// Payload of the answer to the requester.
struct HUDPopupManager_Answer_MsgData {
    uint8_t mucAnswer;
    uint8_t maucPadding[3];
    uint32_t muiKind;
};

class HUDPopupManager : public BaseLogic {
public:
    static constexpr uint32_t kRecords = 10;
    static constexpr uint32_t kKinds = 33;
    static constexpr uint8_t kDataKind = 32;
    static constexpr uint8_t kPermanentKind = 2;
    // Requests waiting for a record or a dialog place.
    static constexpr uint32_t kWaitingRequests = 16;

    static constexpr uint32_t kMsgShowError = 0xE8596758u;      // HUDPopupManager_PopupMsgData
    static constexpr uint32_t kMsgAnswer = 0xB760215Cu;         // HUDPopupManager_Answer_MsgData
    static constexpr uint32_t kActionShowMessage = 0x174B0885u; // {u32 title name, u32 message name}

    static constexpr uint8_t kPopupPriority = 3;
    static constexpr uint8_t kDataPriority = 1;
    static constexpr float kPermanentLoopDelay = -1.0f;
    static constexpr uint8_t kYesAnswer = 0;
    static constexpr uint8_t kNoAnswer = 1;

    // The black cover behind the permanent message.
    static constexpr uint32_t kCoverPriority = 9000;
    static constexpr uint32_t kCoverFlags = 0x41;

    // Windows of the three-choice pop-up: names of this layout, which the
    // pop-up package provides.
    static constexpr uint32_t kThreeChoiceMainName = 0x7C3E5A11u;
    static constexpr uint32_t kThreeChoiceEntryNames[3] = {0x7C3E5A12u, 0x7C3E5A13u, 0x7C3E5A14u};
    static constexpr uint32_t kThreeChoiceExtraName = 0x7C3E5A15u;

    // Name hashes of a kind's strings: message, title, choices A, B, C.
    struct ErrorPopupInfo {
        uint32_t muiMessage;
        uint32_t muiTitle;
        uint32_t muiChoiceA;
        uint32_t muiChoiceB;
        uint32_t muiChoiceC;
    };
    static const ErrorPopupInfo kErrorPopupInfos[kKinds];

    explicit HUDPopupManager(const BaseArgs* args);
    ~HUDPopupManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Posts the request to the manager; the pop-up appears when it arrives.
    static void ShowError(ErrorMessageType_e kind, GameObjHandle requester);

    // Each frame: the waiting requests, oldest first, while they find room.
    void UpdateWaiting(float dt);

    const HUDPopupManager_PopupInfo& GetRecord(uint32_t index) const { return maRecords[index]; }
    uint32_t GetWaitingCount() const { return muiWaitingCount; }
    const HUD& GetCover() const { return mCover; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    struct Request {
        uint8_t mucKind;
        GameObjHandle mhRequester;
        // The message action's strings; none for a kind's own row.
        StringHandle mhTitle;
        StringHandle mhMessage;
        bool mbFromAction;
    };
    struct Strings {
        StringHandle mhMessage;
        StringHandle mhTitle;
        StringHandle mhChoiceA;
        StringHandle mhChoiceB;
        StringHandle mhChoiceC;
    };

    void Enqueue(const Request& request);
    // False when the request must wait (no free record, the dialog queue full).
    bool DoShowError(const Request& request);
    BaseWindowComponent* Build(const Request& request, const Strings& row, uint8_t& type) const;
    void CoverLowerScreen();
    void Answer(const BaseWindowComponentResult& result);

    GameObjHandle mhSelf = kNoGameObjHandle;
    HUDPopupManager_PopupInfo maRecords[kRecords];
    Strings maRows[kKinds] = {};
    Request maWaiting[kWaitingRequests] = {};
    uint32_t muiWaitingFirst = 0;
    uint32_t muiWaitingCount = 0;
    HUD mCover;
};

BaseObject* GLInstanciateHUDPopupManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
