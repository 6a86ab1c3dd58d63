// The message texts and the main dialog template, unpacked once at start-up.
#include "app/abort.h"
#include "app/sfx.h"
#include "decode/decode.h"

char* MessageTable;

// The two last bytes of the table are guards: the decoded block ends well before them.
static const unsigned kGuardAt = kMessageTableSize - 2;

void UnpackResources() {
  char* table = static_cast<char*>(SysAlloc(kMessageTableSize));
  if (table == nullptr) HeaderCorrupt();
  table[kGuardAt] = char(0xDE);
  table[kGuardAt + 1] = char(0xAD);
  long unpacked = InflateToMemory(PackedResources, PackedResourcesSize,
                                  reinterpret_cast<unsigned char*>(table), kGuardAt);
  if (unpacked < 0 || table[kGuardAt] != char(0xDE) || table[kGuardAt + 1] != char(0xAD)) {
    SysFree(table);
    HeaderCorrupt();
  }
  // The texts are stored in the OEM code page; the template after them is UTF-16.
  SysOemToAnsi(table, unsigned(MessageOffsets[MSG_MAIN_TEMPLATE]));
  MessageTable = table;
}

const char* MessageText(int index) { return MessageTable + MessageOffsets[index]; }
