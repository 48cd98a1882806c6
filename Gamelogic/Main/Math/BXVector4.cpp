/*
 * Holds the single definition of each shared 4D constant that the header declares; the components
 * run x, y, z, w, so the last one sets sUnitW and sUnitInvW apart from the other unit vectors.
 */
#include "Gamelogic/Main/Math/BXVector4.h"

#include "Gamelogic/Main/Math/MathConstants.h"

const BXVector4 BXVector4::sZero(0.0f, 0.0f, 0.0f, 0.0f);
const BXVector4 BXVector4::sOne(1.0f, 1.0f, 1.0f, 1.0f);
const BXVector4 BXVector4::sInvalid(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);
const BXVector4 BXVector4::sUnitX(1.0f, 0.0f, 0.0f, 0.0f);
const BXVector4 BXVector4::sUnitY(0.0f, 1.0f, 0.0f, 0.0f);
const BXVector4 BXVector4::sUnitZ(0.0f, 0.0f, 1.0f, 0.0f);
const BXVector4 BXVector4::sUnitW(0.0f, 0.0f, 0.0f, 1.0f);
const BXVector4 BXVector4::sUnitInvX(-1.0f, 0.0f, 0.0f, 0.0f);
const BXVector4 BXVector4::sUnitInvY(0.0f, -1.0f, 0.0f, 0.0f);
const BXVector4 BXVector4::sUnitInvZ(0.0f, 0.0f, -1.0f, 0.0f);
const BXVector4 BXVector4::sUnitInvW(0.0f, 0.0f, 0.0f, -1.0f);
