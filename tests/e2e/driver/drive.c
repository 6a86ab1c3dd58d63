/* Drive A: as a floppy drive over a host folder. Wine learns a drive's type and volume label
   (the folder's .windows-label file) when its mount manager defines the drive, normally once
   when the session starts; asking it to define the drive again is how a test inserts the
   next disk while the program runs. */
#include "driver.h"
#include <winioctl.h>

/* Wine's own extension of the mount manager interface (Wine 8 layout). */
#define WINE_DEFINE_UNIX_DRIVE CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)

typedef struct {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
} UnixDrive;

void InsertDisk(const char *hostFolder)
{
    static char request[sizeof(UnixDrive) + MAX_PATH];
    UnixDrive *drive = (UnixDrive *)request;
    int length = lstrlenA(hostFolder);
    if (length == 0 || length >= MAX_PATH) Fail("insert: a host folder path expected");

    ZeroMemory(request, sizeof request);
    drive->size = sizeof(UnixDrive) + length + 1;
    drive->type = DRIVE_REMOVABLE;
    drive->letter = 'a';
    drive->mountPointOffset = sizeof(UnixDrive);
    lstrcpyA(request + sizeof(UnixDrive), hostFolder);

    HANDLE manager = CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (manager == INVALID_HANDLE_VALUE) Fail("insert: no mount manager (error %lu)", GetLastError());
    DWORD returned;
    BOOL done = DeviceIoControl(manager, WINE_DEFINE_UNIX_DRIVE, request, drive->size, NULL, 0, &returned, NULL);
    DWORD error = GetLastError();
    CloseHandle(manager);
    if (!done) Fail("insert: drive A: could not be defined over %s (error %lu)", hostFolder, error);
}
