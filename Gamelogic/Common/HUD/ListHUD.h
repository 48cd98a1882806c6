// A touch list of up to 16 clickable windows on the lower screen. It tells
// its owner where the highlight should move and when the highlighted
// element is confirmed; the owner applies moves with SetActiveElement.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class HUD;

class ListHUD {
public:
    static constexpr uint32_t kMaxElements = 16;
    // To the owner, with a pointer to the i32 index delta: a press on
    // another element, or the highlight dragged onto another element.
    static constexpr uint32_t kMsgMoveHighlight = 0x34E99620u;
    static constexpr uint32_t kMsgDragHighlight = 0x048408ABu;
    // To the owner on release after a tap that did not move the highlight.
    static constexpr uint32_t kMsgConfirm = 0x3741C19Eu;
    // Asked of an element: fills a HUDWndHandle with its window.
    static constexpr uint32_t kMsgGetElementWindow = 0x30BC40A4u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    // Name of the list-element template object.
    static constexpr uint32_t kElementTemplate = 0xB98FE187u;
    // Logic input of the first player's touch press, and the hardware touch coordinates in pixels.
    static constexpr uint32_t kInputTouch = 28;
    static constexpr uint32_t kInputTouchX = 3;
    static constexpr uint32_t kInputTouchY = 4;

    ListHUD();
    ~ListHUD();
    ListHUD(const ListHUD&) = delete;
    ListHUD& operator=(const ListHUD&) = delete;

    void SetOwner(GameObjHandle owner) { mhOwner = owner; }
    void AddElement(HUD* window);
    // Active = (active + delta) mod count; nothing with no element.
    void SetActiveElement(int delta);
    void ResetActiveElement() { muiActive = 0; }
    void SetLastElementActive();
    void ClearList();
    void Update();

    uint32_t GetCount() const { return muiCount; }
    uint32_t GetActiveElement() const { return muiActive; }
    GameObjHandle GetElement(uint32_t index) const { return index < muiCount ? mahElements[index] : kNoGameObjHandle; }
    // The template is looked up once per run; tests forget it.
    static void ForgetTemplate() { shTemplate = kNoGameObjHandle; }

private:
    void KillElements();

    static GameObjHandle shTemplate;

    GameObjHandle mhOwner = kNoGameObjHandle;
    GameObjHandle mahElements[kMaxElements];
    uint32_t muiCount = 0;
    uint32_t muiActive = 0;
    bool mbTouching = false;
    bool mbMoved = false;
    bool mbTouched = false;
};
