#include "Engine/Physic/PSRigidBodyPrim.h"

BUPool<PSRigidBodyPrim, 16> PSRigidBodyPrim::sPool;
