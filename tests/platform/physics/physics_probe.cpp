/*
 * Registers the PhysicsProbe type through the platform's macro, outside its header.
 */
#include "tests/platform/physics/PhysicsProbe.h"

namespace physicstest {
PLAT_REGISTER(PhysicsProbe);
}
