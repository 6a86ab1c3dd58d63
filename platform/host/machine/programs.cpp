// Linux cannot run the Windows program an image names: nothing is started, as when the
// program is not found (the system's reason 2). unsfx names the command instead.
#include "platform/platform.h"

bool SysRunProgram(const char*, const char*, bool, unsigned* exitCode) {
  *exitCode = 2;
  return false;
}
