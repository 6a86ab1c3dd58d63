/* The script: one command per line, its arguments separated by blanks, the last argument
   running to the end of the line. Blank lines and lines starting with '#' are skipped. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include "driver.h"

/* The window that press, click, key, settext, send, post, show and gone act on: the one
   the last window or show command named, or, once that has closed, the latest reported one
   still on screen. */
static HWND Current;
static BOOL ExitReported;

typedef struct {
    const char *name;
    void (*run)(char *arguments);
} Command;

static char *SkipBlanks(char *text)
{
    while (*text == ' ' || *text == '\t') text++;
    return text;
}

/* Cuts the next blank-separated word off the text; returns it, or NULL when there is none. */
static char *NextWord(char **text)
{
    char *word = SkipBlanks(*text);
    if (!*word) return NULL;
    char *end = word;
    while (*end && *end != ' ' && *end != '\t') end++;
    if (*end) *end++ = 0;
    *text = end;
    return word;
}

/* Decimal or 0x hexadecimal; read unsigned, so that message parameters with the top bit set
   (a key's transition state) come through whole. */
static BOOL ParseNumber(const char *text, long *value)
{
    char *end;
    if (!text || !*text) return FALSE;
    *value = (long)strtoul(text, &end, 0);
    return *end == 0;
}

static long NumberArgument(char **arguments, const char *command, const char *what)
{
    long value;
    char *word = NextWord(arguments);
    if (!ParseNumber(word, &value)) Fail("%s: %s expected, found '%s'", command, what, word ? word : "");
    return value;
}

static HWND CurrentWindow(const char *command)
{
    if (!Current || WindowGone(Current)) Current = LatestReported();
    if (!Current) Fail("%s: no window to act on (use 'window' first)", command);
    return Current;
}

/* A control of the current window by id; id 0 is the window itself. */
static HWND Target(long id, const char *command)
{
    HWND window = CurrentWindow(command);
    if (id == 0) return window;
    HWND control = GetDlgItem(window, (int)id);
    if (!control) Fail("%s: the window has no control with id %ld", command, id);
    return control;
}

/* A button by id, or by its text without the mnemonic '&'. */
static HWND FindButton(HWND window, const char *name)
{
    long id;
    if (ParseNumber(name, &id)) return GetDlgItem(window, (int)id);
    char text[256], label[256];
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ControlText(child, text, sizeof text);
        StripAmpersands(text, label, sizeof label);
        if (lstrcmpA(label, name) == 0) return child;
    }
    return NULL;
}

static void ShowWindowCommand(char *pattern, BOOL onlyNew)
{
    pattern = SkipBlanks(pattern);
    Current = WaitForWindow(*pattern ? pattern : NULL, onlyNew);
    MarkReported(Current);
    ReportWindow(Current);
}

static void DoWindow(char *arguments)
{
    ShowWindowCommand(arguments, TRUE);
}

static void DoShow(char *arguments)
{
    if (*SkipBlanks(arguments)) {
        ShowWindowCommand(arguments, FALSE);
        return;
    }
    HWND window = CurrentWindow("show");
    SendTo(window, WM_NULL, 0, 0);
    ReportWindow(window);
}

/* Posted, not sent: a button may start a long run or a modal box, and the driver must stay
   free to watch what follows. A user cannot press what is hidden or disabled, nor can we.
   A message box closes on any of its buttons; waiting for that here means the next command
   cannot catch the box on its way out. */
static void DoPress(char *arguments)
{
    char *name = SkipBlanks(arguments);
    HWND window = CurrentWindow("press");
    HWND button = FindButton(window, name);
    if (!button) Fail("press: no button '%s'", name);
    if (!IsWindowVisible(button)) Fail("press: button '%s' is hidden", name);
    if (!IsWindowEnabled(button)) Fail("press: button '%s' is disabled", name);
    BOOL box = IsMessageBox(window);
    PostMessageA(button, BM_CLICK, 0, 0);
    if (box) WaitUntil(WindowGone, window, "the message box to close", TRUE);
}

static void DoClick(char *arguments)
{
    long id = 0;
    char *word = NextWord(&arguments);
    if (word && !ParseNumber(word, &id)) Fail("click: control id expected, found '%s'", word);
    HWND target = Target(id, "click");
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

/* A key goes where a typed key would go: the focused control, when it is in this window.
   A single character names its own key; anything else is a virtual-key code. */
static void DoKey(char *arguments)
{
    long key, id = -1;
    char *word = NextWord(&arguments);
    if (word && lstrlenA(word) == 1) key = toupper((unsigned char)word[0]);
    else if (!ParseNumber(word, &key)) Fail("key: virtual-key code or single character expected");
    word = NextWord(&arguments);
    if (word && !ParseNumber(word, &id)) Fail("key: control id expected, found '%s'", word);

    HWND window = CurrentWindow("key"), target = window, focus = FocusedWindow();
    if (id >= 0) target = Target(id, "key");
    else if (focus && (focus == window || IsChild(window, focus))) target = focus;
    PostMessageA(target, WM_KEYDOWN, (WPARAM)key, 1);
    PostMessageA(target, WM_KEYUP, (WPARAM)key, 0xC0000001);
}

/* The whole rest of the line, blanks included, becomes the control's text. */
static void DoSetText(char *arguments)
{
    long id = NumberArgument(&arguments, "settext", "control id");
    if (!SendTo(Target(id, "settext"), WM_SETTEXT, 0, (LPARAM)arguments))
        Fail("settext: control %ld refused the text", id);
}

typedef struct {
    HWND target;
    UINT number;
    long wParam;
    long lParam;
} Message;

/* "ID MESSAGE [WPARAM [LPARAM]]", the parameters 0 when left out. */
static Message MessageArguments(char *arguments, const char *command)
{
    Message message = { NULL, 0, 0, 0 };
    message.target = Target(NumberArgument(&arguments, command, "control id"), command);
    message.number = (UINT)NumberArgument(&arguments, command, "message number");
    char *word = NextWord(&arguments);
    if (word && !ParseNumber(word, &message.wParam)) Fail("%s: wParam expected, found '%s'", command, word);
    word = NextWord(&arguments);
    if (word && !ParseNumber(word, &message.lParam)) Fail("%s: lParam expected, found '%s'", command, word);
    return message;
}

static void DoSend(char *arguments)
{
    Message message = MessageArguments(arguments, "send");
    Out("result=%ld", (long)SendTo(message.target, message.number, (WPARAM)message.wParam,
                                   (LPARAM)message.lParam));
}

static void DoPost(char *arguments)
{
    Message message = MessageArguments(arguments, "post");
    PostMessageA(message.target, message.number, (WPARAM)message.wParam, (LPARAM)message.lParam);
}

/* Waits for the window the script named last, even when it closed before this command came:
   CurrentWindow would then hand over the window behind it, and gone would wait for that. */
static void DoGone(char *arguments)
{
    (void)arguments;
    WaitUntil(WindowGone, Current ? Current : CurrentWindow("gone"), "the window to close", TRUE);
    Current = NULL;
}

static BOOL ProgramEndedCondition(void *unused)
{
    (void)unused;
    return ProgramEnded();
}

static void DoExit(char *arguments)
{
    (void)arguments;
    DWORD code = 0;
    WaitUntil(ProgramEndedCondition, NULL, "the program to end", TRUE);
    GetExitCodeProcess(Program, &code);
    Out("exit=%lu", code);
    ExitReported = TRUE;
}

static BOOL FileExists(void *path)
{
    return GetFileAttributesA((const char *)path) != INVALID_FILE_ATTRIBUTES;
}

/* Lets the test change the world at a known point (alter a file while the program waits at
   a prompt): the driver creates NAME.paused in the folder that SFXDRIVER_SYNC names, and goes
   on once the test has created NAME.resume there. */
static void DoPause(char *arguments)
{
    char folder[MAX_PATH], paused[MAX_PATH + 80], resume[MAX_PATH + 80];
    char *name = NextWord(&arguments);
    if (!name || lstrlenA(name) > 64) Fail("pause: a name of at most 64 characters expected");
    DWORD length = GetEnvironmentVariableA("SFXDRIVER_SYNC", folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) Fail("pause: SFXDRIVER_SYNC names no folder");
    wsprintfA(paused, "%s\\%s.paused", folder, name);
    wsprintfA(resume, "%s\\%s.resume", folder, name);
    HANDLE file = CreateFileA(paused, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) Fail("pause: cannot create %s (error %lu)", paused, GetLastError());
    CloseHandle(file);
    WaitUntil(FileExists, resume, "the test to resume", TRUE);
    DeleteFileA(resume);
    DeleteFileA(paused);
}

static void DoInsert(char *arguments)
{
    InsertDisk(SkipBlanks(arguments));
}

static void DoSleep(char *arguments)
{
    Sleep((DWORD)NumberArgument(&arguments, "sleep", "milliseconds"));
}

static const Command Commands[] = {
    { "window", DoWindow },   { "show", DoShow },   { "press", DoPress },
    { "click", DoClick },     { "key", DoKey },     { "settext", DoSetText },
    { "send", DoSend },       { "post", DoPost },   { "gone", DoGone },
    { "exit", DoExit },       { "insert", DoInsert }, { "pause", DoPause },
    { "sleep", DoSleep },     { "elevation", DoElevation }, { "version", DoVersion },
};

void RunCommand(char *line)
{
    char *rest = SkipBlanks(line);
    if (!*rest || *rest == '#') return;
    char *name = NextWord(&rest);
    for (unsigned i = 0; i < sizeof Commands / sizeof Commands[0]; i++)
        if (lstrcmpA(Commands[i].name, name) == 0) {
            Commands[i].run(rest);
            return;
        }
    Fail("unknown command '%s'", name);
}

/* Every run ends with the program's exit code, whether or not the script asked for it. */
void FinishRun(void)
{
    if (!ExitReported) DoExit("");
}
