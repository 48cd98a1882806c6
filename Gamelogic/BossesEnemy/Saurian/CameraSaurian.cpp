/*
 * Creates a CameraSaurian through GLInstanciate and hands its arguments to CameraFocusAdvance,
 * from which it takes its behaviour.
 */
#include "Gamelogic/BossesEnemy/Saurian/CameraSaurian.h"

#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraSaurian(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraSaurian>(args, first, second);
}

CameraSaurian::CameraSaurian(const BaseArgs* args) : CameraFocusAdvance(args) {}

CameraSaurian::~CameraSaurian() = default;
