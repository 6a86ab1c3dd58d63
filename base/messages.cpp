// The message texts and the main dialog template, unpacked once at start-up.
#include "base/messages.h"
#include "base/state.h"
#include "base/text.h"
#include "decode/decode.h"
#include "platform/platform.h"

char* MessageTable;

// Where each text starts, found by walking the unpacked texts: each follows the NUL of the one
// before, and the template follows the last. Cheaper than carrying the table in the stub.
static uint16_t TextOffsets[kMessageCount];

static void FindTextOffsets(const char* table) {
  unsigned at = 0;
  for (int index = 0; index < MSG_MAIN_TEMPLATE; ++index) {
    TextOffsets[index] = uint16_t(at);
    at += TextLength(table + at) + 1;
  }
  TextOffsets[MSG_MAIN_TEMPLATE] = uint16_t(at);
}

// The two last bytes of the table are guards: the decoded block ends well before them.
static const unsigned kGuardAt = kMessageTableSize - 2;

// Where the texts are unpacked: uninitialised data, which takes no room in the file and no call
// to make or give back.
static char unpackedTable[kMessageTableSize];

bool UnpackResources(InflateState* decoder) {
  char* table = unpackedTable;
  table[kGuardAt] = char(0xDE);
  table[kGuardAt + 1] = char(0xAD);
  long unpacked = InflateToMemory(decoder, PackedResources, PackedResourcesSize,
                                  reinterpret_cast<unsigned char*>(table), kGuardAt);
  if (unpacked < 0 || table[kGuardAt] != char(0xDE) || table[kGuardAt + 1] != char(0xAD)) return false;
  FindTextOffsets(table);
  MessageTable = table;
  return true;
}

const char* MessageText(int index) { return MessageTable + TextOffsets[index]; }
