/* Printing a window the way a tester would read it off the screen: a message box as its
   caption, text, buttons, default button and icon; any other window as its caption and every
   control with its id, class, state and text. */
#include <string.h>
#include "driver.h"

/* A message box keeps its text in a static control with this id, in Windows and in Wine. */
#define BOX_TEXT_ID 0xFFFF
#define TEXT_SIZE 4096

void StripAmpersands(const char *from, char *to, int size)
{
    int n = 0;
    for (; *from && n < size - 1; from++)
        if (*from != '&') to[n++] = *from;
    to[n] = 0;
}

static BOOL IsClass(HWND window, const char *name)
{
    char className[64];
    GetClassNameA(window, className, sizeof className);
    return lstrcmpiA(className, name) == 0;
}

static BOOL IsPushButton(HWND control)
{
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return IsClass(control, "Button") && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

static BOOL IsCheckable(HWND control)
{
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return IsClass(control, "Button") &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
            type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

/* A dialog made of nothing but statics and push buttons, with the box text control: a dialog
   of our own with an edit field or a check box never passes for one. */
BOOL IsMessageBox(HWND window)
{
    if (!IsClass(window, "#32770")) return FALSE;
    BOOL hasText = FALSE;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsClass(child, "Static")) {
            if (GetDlgCtrlID(child) == BOX_TEXT_ID) hasText = TRUE;
        } else if (!IsPushButton(child)) {
            return FALSE;
        }
    }
    return hasText;
}

/* By its style: Wine's message box marks its default button so but leaves DM_GETDEFID at
   the template's OK, even when that button is gone. */
static BOOL IsDefaultButton(HWND control)
{
    return IsClass(control, "Button") && (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

/* Buttons in the order the box lays them out, without their mnemonic marks. */
static void ReportBox(HWND box)
{
    char text[TEXT_SIZE], label[256], buttons[1024] = "", defaultLabel[256] = "";

    ControlText(box, text, sizeof text);
    OutText("box: caption=", text);
    ControlText(GetDlgItem(box, BOX_TEXT_ID), text, sizeof text);
    OutText("text=", text);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsPushButton(child) || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
        ControlText(child, text, sizeof text);
        StripAmpersands(text, label, sizeof label);
        if (buttons[0]) lstrcatA(buttons, ",");
        if (lstrlenA(buttons) + lstrlenA(label) < (int)sizeof buttons - 1) lstrcatA(buttons, label);
        if (IsDefaultButton(child)) lstrcpyA(defaultLabel, label);
    }
    OutText("buttons=", buttons);
    OutText("default=", defaultLabel);
    Out("icon=%s", IconName(box));
}

static void ReportControl(HWND control, HWND focus)
{
    char className[64], state[128], text[TEXT_SIZE], line[256];
    LONG style = GetWindowLongA(control, GWL_STYLE);
    int id = GetDlgCtrlID(control) & 0xFFFF;

    GetClassNameA(control, className, sizeof className);
    lstrcpyA(state, style & WS_VISIBLE ? "visible" : "hidden");
    lstrcatA(state, style & WS_DISABLED ? ",disabled" : ",enabled");
    if (IsCheckable(control))
        lstrcatA(state, SendTo(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? ",checked" : ",unchecked");
    if (IsDefaultButton(control)) lstrcatA(state, ",default");
    if (control == focus) lstrcatA(state, ",focused");
    ControlText(control, text, sizeof text);
    wsprintfA(line, "control: id=%d class=%s state=%s text=", id, className, state);
    OutText(line, text);
}

static void ReportDialog(HWND window)
{
    char className[64], caption[TEXT_SIZE];
    HWND focus = FocusedWindow();

    GetClassNameA(window, className, sizeof className);
    ControlText(window, caption, sizeof caption);
    if (lstrcmpA(className, "#32770") == 0) {
        OutText("dialog: caption=", caption);
    } else {
        char line[128];
        wsprintfA(line, "window: class=%s caption=", className);
        OutText(line, caption);
    }
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ReportControl(child, focus);
}

void ReportWindow(HWND window)
{
    if (IsMessageBox(window)) ReportBox(window);
    else ReportDialog(window);
}

static BOOL CALLBACK DumpOne(HWND window, LPARAM count)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == ProgramId && IsWindowVisible(window)) {
        ReportWindow(window);
        ++*(int *)count;
    }
    return TRUE;
}

/* What is on screen when a step fails, topmost window first. */
void DumpWindows(void)
{
    int count = 0;
    Out("windows on screen:");
    EnumWindows(DumpOne, (LPARAM)&count);
    if (!count) Out("(none)");
}
