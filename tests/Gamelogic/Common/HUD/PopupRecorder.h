// Catches the pop-up requests the code under test makes: each request
// message the pop-up manager would receive goes to the test's function
// instead of being posted. Install it for a test and remove it at the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/HUDPopupManager.h"

class PopupRecorder {
public:
    using Shown = std::function<void(uint32_t kind, GameObjHandle requester)>;

    void Install(Shown shown)
    {
        mShown = std::move(shown);
        mpPrevious = gpAPILogic;
        mLogic = *gpAPILogic;
        smForward = mLogic.PostMessage;
        Current() = this;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, const void* data,
                                uint32_t length, EngineStates_e phase) {
            if (id != HUDPopupManager::kMsgShowError || length != sizeof(HUDPopupManager_PopupMsgData)) {
                smForward(target, params, id, data, length, phase);
                return;
            }
            HUDPopupManager_PopupMsgData request;
            std::memcpy(&request, data, sizeof(request));
            Current()->mShown(request.mucKind, request.mhRequester);
        };
        gpAPILogic = &mLogic;
    }

    void Remove()
    {
        gpAPILogic = mpPrevious;
        Current() = nullptr;
        mShown = nullptr;
    }

private:
    static PopupRecorder*& Current()
    {
        static PopupRecorder* current = nullptr;
        return current;
    }
    static inline decltype(APILogic::PostMessage) smForward = nullptr;

    APILogic mLogic;
    APILogic* mpPrevious = nullptr;
    Shown mShown;
};
