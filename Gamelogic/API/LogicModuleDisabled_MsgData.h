// Payload of message 129: a state slot switched away from a module.
#pragma once

class BaseObject;

struct LogicModuleDisabled_MsgData {
    static constexpr unsigned kMsgId = 129;

    BaseObject* mpNextModule; // the module the slot runs next; null before a state
};
