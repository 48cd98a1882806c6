/*
 * Builds a magnet target either empty, with an invalid position and no object, or from a place
 * already found.
 */
#include "Gamelogic/BaseVantor/Helper/MagnetTargetInfo.h"

MagnetTargetInfo::MagnetTargetInfo()
    : mhObject(kNoGameObjHandle), mPosition(BXVector3::sInvalid), mAccel(), meType(MAGNET_TARGET_PERCH)
{}

MagnetTargetInfo::MagnetTargetInfo(const PositionHelper& position, MagnetTargetType_e type, GameObjHandle object)
    : mhObject(object), mPosition(position), mAccel(), meType(type)
{}
