// What the confirmed flow commands share: the object waits, deactivated,
// for Activate from a menu, asks the player in a yes/no window and, once
// the window has closed, carries out the command or gives control back to
// the menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"

struct BaseArgs;

class YesNoFlowCommand : public BaseLogic {
public:
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgWindowAnswer = BaseWindowComponent::kMsgResult;
    static constexpr uint32_t kMsgWindowClosed = 0x168D76B0;
    // To the requester: done, it closes and play resumes.
    static constexpr uint32_t kMsgDone = 0x9B758EA4;
    // The HUD window shown while the question is open.
    static constexpr size_t kArgWindow = 12;

    explicit YesNoFlowCommand(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    const YesNoWindowComponent& GetWindowComponent() const { return mYesNo; }
    GameObjHandle GetRequester() const { return mhRequester; }
    bool IsOpen() const { return mbOpen; }

protected:
    // Asks the command's question; Closed follows with the answer.
    virtual void Open() = 0;
    virtual void Closed(bool yes) = 0;

    // Opens the window with the strings of these name hashes. A window the
    // window manager cannot queue counts as answered no at once.
    void Ask(uint32_t text, uint32_t title);
    void HideWindow() { mWindow.SetVisible(false); }
    // The requester is told that the command is done, or takes control back.
    void SendDone() const;
    void GiveBackControl() const;

private:
    HUD mWindow;
    YesNoWindowComponent mYesNo;
    GameObjHandle mhRequester = kNoGameObjHandle;
    bool mbYes = false;
    bool mbOpen = false;
};
