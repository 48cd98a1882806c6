// The object of one queued dialog, copied from a template object: it holds
// the component, the requester and the dialog id, takes the game-state
// flags the component asks for while the dialog is queued, and passes the
// window manager's messages on to the component.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class BaseWindowComponentObj : public BaseObject {
public:
    static constexpr uint32_t kTemplateName = 0xED2025B6u;

    // Messages from the window manager; the payloads follow. The attach
    // payload holds a pointer, so it is only ever sent, never posted.
    static constexpr uint32_t kMsgAttach = 0x2CD484BAu; // Attach_MsgData
    static constexpr uint32_t kMsgShown = 0x65D63767u;  // Shown_MsgData
    static constexpr uint32_t kMsgActive = 0xF742ACF1u; // bool
    static constexpr uint32_t kMsgUpdate = 0x90B7BC2Au; // Update_MsgData
    static constexpr uint32_t kMsgClosed = 0x04E942F1u; // none: send the result
    static constexpr uint32_t kMsgResult = BaseWindowComponent::kMsgResult;
    static constexpr uint32_t kMsgFree = 0x0C6B03D6u;   // none
    // Posted to the requester when the object lets go of the component.
    static constexpr uint32_t kMsgComponentFreed = 0x168D8AB0u;

    // Input mask the dialog applies, at its priority in the mask stack.
    static constexpr unsigned int kDialogInputMask = BaseWindowComponent::kInputMask;
    static constexpr unsigned int kDialogInputPriority = 14;
    static constexpr unsigned int kNotHeld = 0;

    struct Attach_MsgData {
        BaseWindowComponent* mpComponent;
        GameObjHandle mhRequester;
        uint32_t muiId;
    };
    struct Shown_MsgData {
        bool mbShown;
        HUD mContent;
        HUD mCaption;
    };
    struct Update_MsgData {
        float mfDt;
        bool mbDone;
    };

    explicit BaseWindowComponentObj(const BaseArgs* args);
    ~BaseWindowComponentObj() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    BaseWindowComponent* GetComponent() const { return mpComponent; }
    GameObjHandle GetRequester() const { return mhRequester; }
    // The creator deleted the component it keeps: let go of it, and end
    // the dialog at its next update.
    void DropComponent();
    uint32_t GetDialogId() const { return muiDialogId; }

private:
    void Attach(const Attach_MsgData& attach);
    void Show(const Shown_MsgData& shown);
    void Free();
    void ReleaseFlags();
    // Lets go of the component, deleting it when this object owns it.
    void LetGo();

    BaseWindowComponent* mpComponent = nullptr;
    // False for a component its creator keeps (flag 0x10).
    bool mbOwnsComponent = false;
    // The component went before the dialog ended.
    bool mbDropped = false;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiDialogId = 0;
    unsigned int muiPauseFlag = kNotHeld;
    unsigned int muiBusyFlag = kNotHeld;
    unsigned int muiBusyFlag2 = kNotHeld;
    unsigned int muiInputMask = kNotHeld;
};

BaseObject* GLInstanciateBaseWindowComponentObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
