/*
 * Holds one process-wide flag, initially off, behind a getter and setter.
 */
#include "platform/scene/Motion.h"

namespace plat {
namespace {
bool g_reduced = false;
}

bool Motion::Reduced() { return g_reduced; }
void Motion::SetReduced(bool on) { g_reduced = on; }

}  // namespace plat
