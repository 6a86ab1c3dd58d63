#include "tests/unit/core_fixture.h"

#include <stdlib.h>

#include "base/messages.h"
#include "base/state.h"
#include "decode/decode.h"

ExtractRun TestRun;

void PrepareCore() {
  if (TestRun.decoder == nullptr) {
    if (!PrepareRun(&TestRun)) abort();
    Process.wideFiles = true;   // as start-up leaves it on Windows NT, the host's own system
  }
  if (MessageTable == nullptr && !UnpackResources(TestRun.decoder)) abort();
}
