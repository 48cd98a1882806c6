#include "Engine/Physic/PSCollisionWorldBC.h"

void PSCollisionWorldBC::RemovePhysicFromCurrentArray(
    PSCollidable *collidable) {
  const unsigned count = mFrameCollidables.GetCount();
  for (unsigned i = 0; i < count; ++i) {
    if (mFrameCollidables[i] == collidable) {
      mFrameCollidables[i] = mFrameCollidables[count - 1];
      mFrameCollidables.SetCount(count - 1);
      return;
    }
  }
}
