// The message table: every text a user can meet, and the main dialog's template behind them,
// packed at build time and unpacked once at start-up.
#pragma once
#include <stdint.h>

// Message indexes in the MessageTable.
enum MessageId {
  MSG_INCOMPLETE = 0, MSG_INSERT_DISK = 1, MSG_BAD_DISK = 4, MSG_NO_PASSWORD = 5,
  MSG_WRONG_PASSWORD = 6, MSG_SETUP = 8, MSG_NEEDS_WIN95 = 10,
  MSG_ASK_ABORT = 11, MSG_ABORTED = 13, MSG_RUN_FAILED = 14, MSG_OVERWRITE = 16, MSG_NO_FOLDER = 17,
  MSG_FILES_DONE = 21, MSG_INTRO = 22, MSG_NO_MANAGER = 27, MSG_CANT_CREATE = 28,
  MSG_BAD_METHOD = 29, MSG_BAD_CRC = 30, MSG_BAD_HEADER = 31, MSG_CANT_CREATE_FOLDER = 32,
  MSG_UNZIPPING = 34, MSG_WRITE_ERROR = 35, MSG_READ_ERROR = 36, MSG_IO_ERROR = 37,
  MSG_HELP = 38, MSG_DAMAGED = 39, MSG_ABOUT = 43, MSG_BAD_DRIVE = 45, MSG_BROWSE_TITLE = 48,
  MSG_TEMP = 49, MSG_NAME_TOO_LONG = 50, MSG_THIS_FILE = 51, MSG_UNSAFE_NAME = 52,
  MSG_UNUSABLE_FOLDER = 53, MSG_MAIN_TEMPLATE = 55,
};
const int kMessageCount = 56;
const unsigned kMessageTableSize = 5619;   // the unpacked block, then two guard bytes

// The packed resources, generated at build time. Start-up finds the texts' offsets itself;
// the packer's table of them stays for the tests to compare.
extern const unsigned char PackedResources[];
extern const unsigned PackedResourcesSize;
extern const int32_t MessageOffsets[kMessageCount];
extern const unsigned char PasswordTemplate[];
extern const unsigned PasswordTemplateSize;

// Decodes with `decoder` (decode.h). False when the block does not unpack, which means the
// stub itself is damaged.
struct InflateState;
bool UnpackResources(InflateState* decoder);
const char* MessageText(int index);
extern char* MessageTable;
