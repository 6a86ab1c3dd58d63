// The progress meter: a bar filled in proportion to its position within its range, with the
// current entry's name centred over it, drawn in inverse colours over the filled part. Its
// only state is the two 16-bit words in the window.
#include "base/text.h"
#include "platform/win32/system_text.h"
#include "ui/ui.h"

// Window-word offsets of the two values.
static const int kRangeWord = 0;
static const int kPositionWord = 2;

void RegisterMeterClass(void* instance) {
  WNDCLASSA meterClass = {};
  meterClass.style = CS_HREDRAW | CS_VREDRAW;
  meterClass.lpfnWndProc = MeterWndProc;
  meterClass.cbWndExtra = 4;
  meterClass.hInstance = HINSTANCE(instance);
  meterClass.hCursor = Ui.arrowCursor;
  meterClass.lpszClassName = "Meter";
  RegisterClassA(&meterClass);
}

// The name the last ShowCurrentFile gave, null before the first: the run keeps it current.
static const char* currentFile;
// Room for the label with a long name's last component.
static const unsigned kLabelSize = kUtf8Factor * 256 + 36;
static WCHAR wideLabel[kLabelSize];

// The label in UTF-16, which every Windows draws.
static const WCHAR* WideLabel(const char* label, int* units) {
  *units = lstrlenW(ToWide(label, wideLabel, kLabelSize));
  return wideLabel;
}

void MeterLabel(char* to, unsigned size) {
  FormatText(to, size, MessageText(MSG_UNZIPPING), currentFile != nullptr ? BaseName(currentFile) : "");
}

// Set by each new name, cleared when the label showing it is drawn.
static bool labelChanged;

void ShowCurrentFile(const char* name) {
  currentFile = name;
  labelChanged = true;
  LookAtNextPiece();
  // A shown meter paints the label itself, at its next refresh.
  if (Ui.meterShown) return;
  char label[kLabelSize];
  MeterLabel(label, sizeof label);
  HWND window = HWND(Process.mainWindow);
  SetItemText(window, CTL_STATUS, label);
  InvalidateRect(GetDlgItem(window, CTL_STATUS), nullptr, FALSE);
}

// A refresh comes every 64 KB, and each paint costs several round trips to the server under
// Wine. The meter is painted only when what it shows changes, its whole percentage or the
// current file's name, so a run paints at most once per percent and per file however slow
// its machine is; and at most ten times a second, which moves the bar and the label as
// smoothly as the eye follows them on a fast one. A change held back by the ceiling is drawn
// at a later refresh; the run's end sets the meter itself.
static DWORD lastPaint;
static const DWORD kPaintInterval = 100;   // milliseconds
static unsigned paintedPercent;

// A shown meter repaints itself, label included, when its position is set. While the meter is
// hidden, the dialog is brought up to date for the status line instead.
void RefreshMeter(unsigned percent) {
  HWND window = HWND(Process.mainWindow);
  if (!Ui.meterShown) {
    if (labelChanged) UpdateWindow(window);
    labelChanged = false;
    return;
  }
  if (percent == paintedPercent && !labelChanged) return;
  DWORD now = GetTickCount();
  if (now - lastPaint < kPaintInterval) return;
  lastPaint = now;
  paintedPercent = percent;
  labelChanged = false;
  SendDlgItemMessageA(window, CTL_METER, MTR_SETPOS, percent, 0);
}

void RefreshMeterBeforeQuestion(unsigned percent) {
  if (Ui.meterShown) RefreshMeter(percent);
}

// Selects a new 6-point meter font into the paint context and returns the font it replaced,
// or null when none could be made. The context is the display's, so its resolution serves.
static HFONT SelectMeterFont(HDC dc) {
  HFONT meterFont = CreateFontA(GetDeviceCaps(dc, LOGPIXELSY) * -6 / 72, 0, 0, 0, 0, FALSE,
                                FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return meterFont != nullptr ? HFONT(SelectObject(dc, meterFont)) : nullptr;
}

// Selects `previous` back and deletes the meter font it replaces.
static void RestoreFont(HDC dc, HFONT previous) {
  if (previous != nullptr) DeleteObject(SelectObject(dc, previous));
}

// Fills `part` in the background colour and draws the label clipped to it.
static void PaintPart(HDC dc, POINT at, const RECT& part, COLORREF background, COLORREF text,
                      const WCHAR* label, int units) {
  SetBkColor(dc, background);
  SetTextColor(dc, text);
  ExtTextOutW(dc, at.x, at.y, ETO_CLIPPED | ETO_OPAQUE, &part, label, UINT(units), nullptr);
}

// One label, drawn twice: clipped to the filled part in the highlight colours, and to the
// rest in the inverse ones. Each call fills its rectangle, so together they paint it all.
static void PaintMeter(HWND meter) {
  int range = LOWORD(GetWindowWord(meter, kRangeWord));
  int position = LOWORD(GetWindowWord(meter, kPositionWord));
  if (range == 0) range = 1, position = 0;
  char label[kLabelSize];
  MeterLabel(label, sizeof label);
  int units;
  const WCHAR* wide = WideLabel(label, &units);

  PAINTSTRUCT paint;
  HDC dc = BeginPaint(meter, &paint);
  HFONT previous = SelectMeterFont(dc);
  COLORREF light = GetSysColor(COLOR_HIGHLIGHTTEXT);
  COLORREF dark = GetSysColor(COLOR_HIGHLIGHT);
  SetTextAlign(dc, TA_CENTER);
  RECT client;
  GetClientRect(meter, &client);
  RECT part = {0, 0, client.right * position / range, client.bottom};
  POINT at = {client.right / 2, 0};
  SIZE letter;
  if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
    at.y = (client.bottom - letter.cy) >> 2;   // a quarter of the free height from the top
    PaintPart(dc, at, part, dark, light, wide, units);
  }
  part.left = part.right;
  part.right = client.right;
  PaintPart(dc, at, part, light, dark, wide, units);
  RestoreFont(dc, previous);
  EndPaint(meter, &paint);
}

// Stores one of the two words and redraws the bar at once.
static void SetMeterWord(HWND meter, int offset, WPARAM value) {
  SetWindowWord(meter, offset, WORD(value));
  InvalidateRect(meter, nullptr, FALSE);
  UpdateWindow(meter);
}

LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetMeterWord(meter, kRangeWord, 100);
      SetMeterWord(meter, kPositionWord, 50);
      return 0;
    case WM_PAINT: PaintMeter(meter); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case MTR_SETRANGE: SetMeterWord(meter, kRangeWord, wParam); return 0;
    case MTR_SETPOS: SetMeterWord(meter, kPositionWord, wParam); return 0;
    case MTR_GETRANGE: return LOWORD(GetWindowWord(meter, kRangeWord));
    case MTR_GETPOS: return LOWORD(GetWindowWord(meter, kPositionWord));
  }
  return DefWindowProcA(meter, message, wParam, lParam);
}
