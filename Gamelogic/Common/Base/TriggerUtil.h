// Fires action lists: each action goes to its target object as message
// DOACTION with the context, at once, or posted for the next flush when the
// caller runs in a logic constructor, during initialisation or outside the
// engine's single-threaded part of the frame (a posted action carries a
// copy of the context and its properties).
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"

struct ActionContext;
struct BaseArgs;
struct TriggerDebugInfo;

class TriggerUtil {
public:
    // Carries an ActionContext to the logic the trigger names.
    static constexpr uint32_t kMsgDoAction = 0x7C40FC59;

    // A list inside record, as loaded from a package: a list, an action or
    // an action's own record that does not lie inside record is skipped.
    // A null context stands for one with the firing object as sender and no
    // properties. After the call the context names the last action
    // delivered.
    static void SendActions(const BaseArgs& record, const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx,
                            const TriggerDebugInfo& info);
    // A list built in memory; only the element size is checked.
    static void SendActions(const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx,
                            const TriggerDebugInfo& info);

private:
    static void Send(const BaseArgs* record, const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx);
};
