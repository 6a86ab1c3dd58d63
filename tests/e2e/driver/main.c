/* sfxdriver [--timeout MS] [--cwd DIR] [--cmdline TEXT] [--env NAME=VALUE]... [-e COMMAND]...
             -- PROGRAM [ARGS...]
   Starts PROGRAM, runs the script (the -e commands, or else the lines of standard input) and
   ends with the program's exit code. Exit status: 0 when every step succeeded, 2 when a step
   failed or timed out (the program is then terminated), 1 for a bad invocation.
   Arguments are taken in UTF-16 and kept in UTF-8, as the script's lines are, and reach the
   program in UTF-16 again: through the ANSI code page, a name that page cannot spell would
   arrive as its best-fit look-alike (Ł as L, a fullwidth ．．＼ as ..\), whatever the program
   does with it. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "driver.h"

#define DEFAULT_WAIT_MS 10000
#define MAX_SCRIPT_COMMANDS 64
#define LINE_SIZE 4096

HANDLE Program;
DWORD ProgramId;
DWORD ProgramThreadId;
DWORD WaitLimit = DEFAULT_WAIT_MS;

typedef struct {
    const char *cwd;
    const char *cmdline;
    char *commands[MAX_SCRIPT_COMMANDS];
    int commandCount;
    char **program;   /* PROGRAM and its arguments, NULL-terminated */
    BOOL limited;     /* --limited: with the standard user's token */
} Options;

static void Usage(void)
{
    fputs("usage: sfxdriver [--timeout MS] [--cwd DIR] [--cmdline TEXT] [--env NAME=VALUE]...\n"
          "                 [--limited] [-e COMMAND]... -- PROGRAM [ARGS...]\n", stderr);
    exit(1);
}

/* UTF-8 (the driver's own text) as UTF-16, for the system; NULL stays NULL. */
static WCHAR *Wide(const char *text)
{
    if (!text) return NULL;
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    WCHAR *wide = units > 0 ? malloc(units * sizeof *wide) : NULL;
    if (!wide || !MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units))
        Fail("cannot convert %s to UTF-16", text);
    return wide;
}

static char *Utf8(const WCHAR *wide)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    char *text = size > 0 ? malloc(size) : NULL;
    if (!text || !WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, NULL, NULL))
        Fail("cannot convert an argument to UTF-8");
    return text;
}

/* Wine builds TMP, TEMP and the like from its registry, whatever the host's environment says;
   the program inherits the driver's, which this sets (NAME= removes the variable). */
static void SetVariable(char *assignment)
{
    char *equals = strchr(assignment, '=');
    if (!equals || equals == assignment) Usage();
    *equals = 0;
    SetEnvironmentVariableW(Wide(assignment), equals[1] ? Wide(equals + 1) : NULL);
}

static void ParseOptions(int argc, char **argv, Options *options)
{
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (i + 1 >= argc) Usage();
        if (strcmp(argv[i], "--limited") == 0) options->limited = TRUE;
        else if (strcmp(argv[i], "--timeout") == 0) WaitLimit = (DWORD)strtoul(argv[++i], NULL, 10);
        else if (strcmp(argv[i], "--cwd") == 0) options->cwd = argv[++i];
        else if (strcmp(argv[i], "--cmdline") == 0) options->cmdline = argv[++i];
        else if (strcmp(argv[i], "--env") == 0) SetVariable(argv[++i]);
        else if (strcmp(argv[i], "-e") == 0 && options->commandCount < MAX_SCRIPT_COMMANDS)
            options->commands[options->commandCount++] = argv[++i];
        else Usage();
    }
    if (i + 1 >= argc || WaitLimit == 0) Usage();
    options->program = &argv[i + 1];
}

/* As a shell or a double-click would: the program's path in quotes, then the arguments
   as they are, one blank apart. --cmdline gives the whole command line instead. */
static char *BuildCommandLine(const Options *options)
{
    if (options->cmdline) return _strdup(options->cmdline);
    size_t size = strlen(options->program[0]) + 3;
    for (char **arg = options->program + 1; *arg; arg++) size += strlen(*arg) + 1;
    char *line = malloc(size);
    if (!line) Fail("out of memory");
    strcpy(line, "\"");
    strcat(line, options->program[0]);
    strcat(line, "\"");
    for (char **arg = options->program + 1; *arg; arg++) {
        strcat(line, " ");
        strcat(line, *arg);
    }
    return line;
}

static void StartProgram(const Options *options)
{
    STARTUPINFOW startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    /* Whatever the program or Wine writes (a crash report, say) goes to stderr, apart from
       the lines that tests compare. */
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    BOOL redirect = errors && errors != INVALID_HANDLE_VALUE &&
                    SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = errors;
        startup.hStdError = errors;
    }
    char *line = BuildCommandLine(options);
    WCHAR *program = Wide(options->program[0]), *wideLine = Wide(line), *cwd = Wide(options->cwd);
    BOOL started = options->limited
        ? CreateProcessAsUserW(LimitedToken(), program, wideLine, NULL, NULL, redirect, 0,
                               NULL, cwd, &startup, &process)
        : CreateProcessW(program, wideLine, NULL, NULL, redirect, 0, NULL, cwd, &startup,
                         &process);
    if (!started)
        Fail("cannot start %s (error %lu)", options->program[0], GetLastError());
    free(line);
    free(program);
    free(wideLine);
    free(cwd);
    Program = process.hProcess;
    ProgramId = process.dwProcessId;
    ProgramThreadId = process.dwThreadId;
    CloseHandle(process.hThread);
}

static void RunScript(const Options *options)
{
    if (options->commandCount) {
        for (int i = 0; i < options->commandCount; i++) RunCommand(options->commands[i]);
        return;
    }
    static char line[LINE_SIZE];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        RunCommand(line);
    }
}

int wmain(int argc, WCHAR **wideArguments)
{
    char **argv = calloc(argc + 1, sizeof *argv);
    if (!argv) Fail("out of memory");
    for (int i = 0; i < argc; i++) argv[i] = Utf8(wideArguments[i]);
    Options options;
    memset(&options, 0, sizeof options);
    /* Tests compare lines byte for byte: no CR before the newlines. */
    _setmode(_fileno(stdout), _O_BINARY);
    ParseOptions(argc, argv, &options);
    StartProgram(&options);
    RunScript(&options);
    FinishRun();
    return 0;
}
