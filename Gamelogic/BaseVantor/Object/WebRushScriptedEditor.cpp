/*
 * Makes a class without overrides creatable through GLInstanciate; BaseLogic, built with zero
 * states, handles whatever the object receives.
 */
#include "Gamelogic/BaseVantor/Object/WebRushScriptedEditor.h"

#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateWebRushScriptedEditor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebRushScriptedEditor>(args, first, second);
}

WebRushScriptedEditor::WebRushScriptedEditor(const BaseArgs* args) : BaseLogic(kStateCount, args) {}
