/* Plain-line output; text that spans lines is escaped so that one window property stays one
   line a test can compare. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include "driver.h"

void Out(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fputc('\n', stdout);
    fflush(stdout);
}

/* Control characters become \n, \r, \t or \xNN; everything else, backslashes of paths
   included, is written as it is. */
void OutText(const char *prefix, const char *text)
{
    fputs(prefix, stdout);
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (*c == '\n') fputs("\\n", stdout);
        else if (*c == '\r') fputs("\\r", stdout);
        else if (*c == '\t') fputs("\\t", stdout);
        else if (*c < 0x20) fprintf(stdout, "\\x%02x", *c);
        else fputc(*c, stdout);
    }
    fputc('\n', stdout);
    fflush(stdout);
}

/* A failed step ends the run: say why, show what is on screen, and leave nothing running. */
void Fail(const char *format, ...)
{
    va_list args;
    fputs("error: ", stdout);
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fputc('\n', stdout);
    fflush(stdout);
    if (Program) {
        DumpWindows();
        TerminateProcess(Program, 1);
    }
    exit(2);
}
