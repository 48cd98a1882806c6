// One driven window of a composite HUD: shown, hidden, faded, moved, rotated,
// resized and given a text, texture or 3D object by message or action. It
// reports to its composite while it changes so the composite updates it.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct ActionContext;
struct BaseArgs;

// Payload of the formatted-text message; it holds a pointer, so senders and
// receivers share this struct instead of byte offsets.
struct CompositeSetFormattedTextMsg {
    const char16_t* mpText;
    uint32_t muiLength;
    uint8_t mbClear;
    uint32_t muiWindowCRC;
};

class CompositeHUDElem {
public:
    using ActionList = GLArgBlockArray<GLActionArgs>;

    static constexpr uint8_t kAnimFade = 0x1;
    static constexpr uint8_t kAnimRotate = 0x2;
    static constexpr uint8_t kAnimMove = 0x4;
    static constexpr uint8_t kAnimResize = 0x8;

    // Messages to the composite.
    static constexpr uint32_t kMsgSignalActive = 0x9BBBEAECu;        // u32 index
    static constexpr uint32_t kMsgSignalInactive = 0x1110B11Cu;      // u32 index
    static constexpr uint32_t kMsgCompositeShowOrHide = 0xBC7770C3u; // 12 u32 show, 16 u32 elements too

    // Element messages.
    static constexpr uint32_t kMsgShow = 0x049B34B5u;
    static constexpr uint32_t kMsgHide = 0x920C269Fu;
    static constexpr uint32_t kMsgShowHUD = 0x28D7AC36u;
    static constexpr uint32_t kMsgFadeHUD = 0xB7FEE092u;
    static constexpr uint32_t kMsgMoveHUD = 0x95D311FAu;
    static constexpr uint32_t kMsgRotateHUD = 0xF0238896u;
    static constexpr uint32_t kMsgResizeHUD = 0xF72796DCu;
    static constexpr uint32_t kMsgScale = 0x67632EA6u;
    static constexpr uint32_t kMsgColor = 0x958AFC21u;
    static constexpr uint32_t kMsgSetText = 0x310D4BEFu;
    static constexpr uint32_t kMsgSetFormattedText = 0xCF5BEF54u;
    static constexpr uint32_t kMsgSetTexture = 0xD48FC25Fu;
    static constexpr uint32_t kMsg3DObject = 0xE2D079BBu;
    static constexpr uint32_t kMsgDoAction = 0x7C40FC59u;

    // Element actions (same argument offsets as the messages).
    static constexpr uint32_t kActVisible = 0x52EB50FAu;
    static constexpr uint32_t kActText = 0x0339B297u;
    static constexpr uint32_t kActTexture = 0x6AA755C4u;
    static constexpr uint32_t kAct3DObject = 0xBC3CB44Cu;
    static constexpr uint32_t kActFade = 0x62C222E8u;
    static constexpr uint32_t kActMove = 0x52B6E9E1u;
    static constexpr uint32_t kActRotate = 0xE46990BBu;
    static constexpr uint32_t kActResize = 0x2FAE2E90u;

    static constexpr uint32_t kNoCRC = 0xFFFFFFFFu;
    static constexpr float kTwoPi = 6.2831855f;

    // record: the parameter data the lists lie in (null: lists built in memory).
    CompositeHUDElem(unsigned int windowCrc, unsigned int index, GameObjHandle owner, const ActionList* show,
                     const ActionList* hide, const BaseArgs* record = nullptr);
    virtual ~CompositeHUDElem() = default;
    CompositeHUDElem(const CompositeHUDElem&) = delete;
    CompositeHUDElem& operator=(const CompositeHUDElem&) = delete;

    virtual uint32_t HandleMessage(unsigned int id, void* payload);
    virtual uint32_t HandleAction(const ActionContext* context);
    virtual void CustomOnShow() {}
    virtual void CustomOnHide() {}
    virtual void Update(float dt);

    void FadeHUD(bool in, float time, bool animate);
    void MoveHUD(float x, float y, float time, bool animate);
    void RotateHUD(float turns, float time, bool animate);
    void ResizeHUD(float width, float height, float time, bool animate);
    void ShowHUD(bool show);
    void SignalActive();
    void SignalInactive();
    uint32_t GetHUDCRC() const;

    HUD& GetHUD() { return mHud; }
    uint8_t GetAnimFlags() const { return mucAnimFlags; }
    uint32_t GetIndex() const { return muiIndex; }
    GameObjHandle GetOwner() const { return mhOwner; }

protected:
    void SendList(const ActionList* list) const;
    // Shows or hides the owning composite (animated), not its other elements.
    void ShowComposite(bool show) const;
    void SetTextContent(uint32_t crc, bool clear);
    void SetTextureContent(uint32_t crc, bool clear);
    void Set3DObjectContent(uint32_t crc, bool clear);

    HUD mHud;
    float mfBaseWidth = 0.0f;
    float mfBaseHeight = 0.0f;
    const ActionList* mpShowActions = nullptr;
    const ActionList* mpHideActions = nullptr;
    bool mbFadeIn = false;
    float mfFadeTimer = 0.0f;
    float mfFullAlpha = 1.0f;
    float mfFadeOutStartAlpha = 0.0f;
    float mfFadeTime = 0.0f;
    float mfMoveTargetX = 0.0f;
    float mfMoveTargetY = 0.0f;
    float mfMoveTime = 0.0f;
    float mfRotationTarget = 0.0f;
    float mfRotationTime = 0.0f;
    float mfResizeTargetW = 0.0f;
    float mfResizeTargetH = 0.0f;
    float mfResizeStartW = 0.0f;
    float mfResizeStartH = 0.0f;
    float mfResizeTime = 0.0f;
    uint8_t mucAnimFlags = 0;
    uint32_t muiIndex = 0;
    GameObjHandle mhOwner = kNoGameObjHandle;
    const BaseArgs* mpRecord = nullptr;

private:
    // The window-addressed messages and actions share one dispatch.
    uint32_t Dispatch(uint32_t id, const uint8_t* args, size_t size);
    void UpdateFade(float dt);
    void UpdateMove(float dt);
    void UpdateRotate(float dt);
    void UpdateResize(float dt);
};
