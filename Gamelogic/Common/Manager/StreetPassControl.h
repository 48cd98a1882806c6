// The game's box in the console's pass-by message service. While the
// player has the feature on, the box holds one small outgoing message;
// received messages are only counted (the vigilante mode turns them into
// experience) and then deleted. Requests (write the outgoing message, read
// the count, delete the received messages, delete the box) run one at a
// time as states driven by the results the engine posts for each box and
// message operation.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"

struct BaseArgs;

class StreetPassControl : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_READING_MESSAGE = 1,
        STATE_WRITING_MESSAGE = 2,
        STATE_DELETE_BOX = 3,
        STATE_DELETE_MESSAGES = 4,
        STATE_COUNT = 5,
    };

    enum BoxState_e : uint8_t {
        BOX_UNKNOWN = 0,
        BOX_NONE = 1,
        BOX_CLOSED = 2,
        BOX_OPEN = 3,
    };

    // The control's plain object.
    static constexpr uint32_t kObjectName = 0x0EB12A04u;
    // Requests, no payload: write the outgoing message (the feature turned
    // on), delete the box (turned off), reset scanning then delete the box,
    // read the received count, delete the received messages.
    static constexpr uint32_t kMsgRequestWrite = 0x50B41380u;
    static constexpr uint32_t kMsgRequestDeleteBox = 0xCB19D894u;
    static constexpr uint32_t kMsgResetAndDeleteBox = 0x2DAE81C6u;
    static constexpr uint32_t kMsgRequestRead = 0x5AA4766Fu;
    static constexpr uint32_t kMsgRequestDeleteMessages = 0x7B8866E8u;
    // From the engine: an operation ended (StreetPassOperationResult); the
    // system reports received messages.
    static constexpr uint32_t kMsgOperationEnded = 161;
    static constexpr uint32_t kMsgMessageReceived = 162;
    // To the settings screen that shows the feature, after box changes.
    static constexpr uint32_t kMsgBoxChanged = 0x9058D1AEu;
    static constexpr uint32_t kSettingsScreenName = 0x48F7064Fu;

    // The box description.
    static constexpr uint32_t kBoxId = 1127;
    static constexpr uint32_t kBoxIconName = 0xC9612341u;
    static constexpr const char16_t* kBoxTitle = u"Vantor";
    // The outgoing message.
    static constexpr uint8_t kMessageTypeFlag = 3;
    static constexpr uint8_t kMessageSendMode = 3;
    static constexpr uint8_t kMessageSendCount = 255;
    static constexpr uint8_t kMessagePropagationCount = 1;
    static constexpr uint32_t kMessageBody = 0xDEADBEEFu;
    static constexpr uint32_t kMessageBodySize = sizeof(kMessageBody);
    static constexpr uint32_t kMessageIconName = 0xE50D7387u;
    static constexpr const char16_t* kMessageText = u"Vantor";
    // The boxes named by the bool of the engine's calls.
    static constexpr bool kOutbox = false;
    static constexpr bool kInbox = true;

    // Texts of the messages shown, all under one title.
    static constexpr uint32_t kMessageTitle = 0x03E86434u;
    static constexpr uint32_t kTextTooManyBoxes = 0x3E3B764Au;
    static constexpr uint32_t kTextNoRoom = 0x6E992BF2u;
    static constexpr uint32_t kTextWritten = 0xCF3661A4u;
    static constexpr uint32_t kTextWriteRefused = 0x769ADADAu;
    static constexpr uint32_t kTextWriteFailed = 0xE2FCA7A6u;

    explicit StreetPassControl(const BaseArgs* args);
    ~StreetPassControl() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static bool IsBoxExist() { return smiBoxState != BOX_NONE; }
    static void GetNbMessages(unsigned int& n) { n = smuiNbMessage; }

    void OpenBox();
    // Ends the request of the current state and goes back to state 0.
    void AfterAction();

    bool IsBusy() const { return mbBusy; }
    bool IsProbing() const { return mbProbing; }
    const TextWindowComponent& GetMessageWindow() const { return mMessageWindow; }

    static inline uint8_t smiBoxState = BOX_UNKNOWN;
    static inline uint32_t smuiNbMessage = 0;

private:
    enum Request_e : uint8_t {
        REQUEST_WRITE = 0x1,
        REQUEST_DELETE_BOX = 0x2,
        REQUEST_READ = 0x4,
        REQUEST_DELETE_MESSAGES = 0x8,
    };

    void UpdateActive(float dt);
    void EnterReadingMessage(uint32_t previous);
    void UpdateReadingMessage(float dt);
    void EnterWritingMessage(uint32_t previous);
    void UpdateWritingMessage(float dt);
    void EnterDeleteBox(uint32_t previous);
    void UpdateDeleteBox(float dt);
    void EnterDeleteMessages(uint32_t previous);
    void UpdateDeleteMessages(float dt);

    void EnterRequest();
    void HandleResult(const StreetPassOperationResult& result);
    void HandleCreateResult(uint8_t result);
    void HandleOpenResult(uint8_t result);
    void HandleDeleteBoxResult(uint8_t result);
    void WriteMessageResultHandling(uint8_t result);
    // Starts an engine operation; the result comes back as message 161.
    void Start(uint32_t (*operation)());
    void CloseIfOpen();
    void WriteMessage();
    void ReleaseBody();
    void ShowMessage(uint32_t text);
    static void TellSettingsScreen();
    static uint8_t RequestOf(uint32_t state);

    TextWindowComponent mMessageWindow;
    GameObjHandle mhSelf = kNoGameObjHandle;
    // The body of the write in flight; the engine reads it until the
    // write's result arrives.
    void* mpBody = nullptr;
    uint8_t mucRequests = 0;
    bool mbBusy = false;
    bool mbProbing = false;
};

BaseObject* GLInstanciateStreetPassControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
