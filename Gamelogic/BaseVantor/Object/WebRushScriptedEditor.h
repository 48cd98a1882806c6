// The logic class of the editor-placed helper objects of scripted web
// rushes: a plain logic object with no behaviour of its own.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class WebRushScriptedEditor : public BaseLogic {
public:
    explicit WebRushScriptedEditor(const BaseArgs* args);
};

BaseObject* GLInstanciateWebRushScriptedEditor(const BaseArgs* args, uint32_t* first, uint32_t* second);
