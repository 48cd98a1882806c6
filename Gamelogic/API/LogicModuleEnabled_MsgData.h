// Payload of message 128: a state slot switched to a module.
#pragma once

class BaseObject;

struct LogicModuleEnabled_MsgData {
    static constexpr unsigned kMsgId = 128;

    BaseObject* mpPreviousModule; // the module the slot ran before; null after a state
};
