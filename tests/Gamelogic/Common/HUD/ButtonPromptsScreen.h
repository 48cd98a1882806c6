// The real button-prompt element for the tests of its requesters: a HUD
// world whose strings are their name hash plus an offset, the element's base
// and text windows (texts set on the text window recorded), and the element
// built on an object the fixture made, registered in the HUD table. Create
// it before the objects and destroy it after them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <utility>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "HUDWorld.h"

class ButtonPromptsScreen {
public:
    // A prompt's two texts as the element holds them.
    using Texts = std::pair<StringHandle, StringHandle>;

    static constexpr StringHandle kNoText = HUDButtonPromptData::kNoText;
    static constexpr Texts kNothing{kNoText, kNoText};

    ButtonPromptsScreen()
    {
        Current() = this;
        mWorld.API().FindStringFromCRC = [](uint32_t crc) -> StringHandle { return StringOf(crc); };
        mWorld.API().TextWndSetTextVA = [](HUDWndHandle window, StringHandle text, va_list args) {
            ButtonPromptsScreen& screen = *Current();
            if (window != screen.mhText)
                return;
            screen.mShown = {text, kNoText};
            // The two-text format carries both texts as its arguments.
            if (text == StringOf(HUDButtonPrompts::kTwoTextFormat)) {
                screen.mShown.first = va_arg(args, unsigned int);
                screen.mShown.second = va_arg(args, unsigned int);
            }
        };
        HUDManager::ResetStatics();
        HUDManager::smuiCurrentState = kPlayState;
        mBase.InitFromHandle(mWorld.Named(HUDButtonPrompts::kBaseWindowName));
        mhText = mWorld.Named(HUDButtonPrompts::kTextWindowName);
    }

    ~ButtonPromptsScreen()
    {
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        HUDManager::ResetStatics();
        Current() = nullptr;
    }

    ButtonPromptsScreen(const ButtonPromptsScreen&) = delete;
    ButtonPromptsScreen& operator=(const ButtonPromptsScreen&) = delete;

    // The string handle of a name: every name has one.
    static StringHandle StringOf(uint32_t name) { return name + kStringOffset; }
    static Texts Prompt(uint32_t textName, uint32_t secondName)
    {
        return {StringOf(textName), secondName != kNoText ? StringOf(secondName) : kNoText};
    }

    // Constructs, initialises and post-initialises the element on the
    // object, made by the fixture for the element's class.
    void Build(GOGameObj* object)
    {
        mpObject = object;
        GLLogicInstance* instance = object->logicInstances;
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        GLLogicMgrBC::PopLogicInstance();
        instance->Init();
        instance->PostInit();
    }

    HUDButtonPrompts& Element() const { return *static_cast<HUDButtonPrompts*>(mpObject->logicInstances->GetLogic()); }

    // The texts the element holds at the priority.
    Texts Held(uint32_t priority) const
    {
        const HUDButtonPromptData& entry = Element().GetEntry(priority);
        return {entry.text, entry.secondText};
    }

    // The element's frame, after the fixture has delivered the posted messages.
    void Update(float step) const
    {
        GLLogicInstance* instance = mpObject->logicInstances;
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdateState(step);
        GLLogicMgrBC::PopLogicInstance();
    }

    // What the screen shows: the texts last set on the text window while the
    // element is visible with a prompt on it, else nothing.
    Texts OnScreen() const { return mBase.IsVisible() && Element().GetCurrentPriority() >= 0 ? mShown : kNothing; }

private:
    static constexpr StringHandle kStringOffset = 0x100000;
    static constexpr uint32_t kPlayState = 1;

    static ButtonPromptsScreen*& Current()
    {
        static ButtonPromptsScreen* current = nullptr;
        return current;
    }

    HUDWorld mWorld;
    HUD mBase;
    HUDWndHandle mhText = HUD::kNoWindow;
    Texts mShown{kNoText, kNoText};
    GOGameObj* mpObject = nullptr;
};
