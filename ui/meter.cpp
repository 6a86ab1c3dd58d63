// The progress meter: a bar filled in proportion to its position within its range, with the
// current entry's name centred over it, drawn in inverse colours over the filled part. Its
// only state is the two 16-bit words in the window.
#include "ui/ui.h"
#include "app/text.h"

// Window-word offsets of the two values.
static const int kRangeWord = 0;
static const int kPositionWord = 2;

void RegisterMeterClass(void* instance) {
  WNDCLASSA meterClass = {};
  meterClass.style = CS_HREDRAW | CS_VREDRAW;
  meterClass.lpfnWndProc = MeterWndProc;
  meterClass.cbWndExtra = 4;
  meterClass.hInstance = HINSTANCE(instance);
  meterClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  meterClass.lpszClassName = "Meter";
  RegisterClassA(&meterClass);
}

void MeterLabel(char* to, unsigned size) {
  FormatText(to, size, MessageText(MSG_UNZIPPING), BaseName(Context.DisplayName));
}

void ShowCurrentFile() {
  // A shown meter paints the label itself.
  if (MeterShown) return;
  char label[292];
  MeterLabel(label, sizeof label);
  HWND window = HWND(MainWindow);
  SetDlgItemTextA(window, CTL_STATUS, label);
  InvalidateRect(GetDlgItem(window, CTL_STATUS), nullptr, FALSE);
}

void RefreshMeter(unsigned percent) {
  HWND window = HWND(MainWindow);
  if (MeterShown) SendDlgItemMessageA(window, CTL_METER, MTR_SETPOS, percent, 0);
  InvalidateRect(GetDlgItem(window, CTL_METER), nullptr, FALSE);
  UpdateWindow(window);
}

// With `create`, selects a new 6-point meter font and returns the font it replaced (null when
// none could be made); without, selects `font` back and deletes the meter font.
HFONT SelectMeterFont(HDC dc, HFONT font, bool create) {
  if (!create) {
    if (font != nullptr) DeleteObject(SelectObject(dc, font));
    return nullptr;
  }
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // 6 points as a character height; everything else left to the font mapper.
  HFONT meterFont = CreateFontA(GetDeviceCaps(display, LOGPIXELSY) * -6 / 72, 0, 0, 0, 0, FALSE,
                                FALSE, FALSE, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  DeleteDC(display);
  return meterFont != nullptr ? HFONT(SelectObject(dc, meterFont)) : nullptr;
}

// One label, drawn twice: clipped to the filled part in the highlight colours, and to the
// rest in the inverse ones. Each call fills its rectangle, so together they paint it all.
static void PaintMeter(HWND meter) {
  int range = LOWORD(SendMessageA(meter, MTR_GETRANGE, 0, 0));
  int position = LOWORD(SendMessageA(meter, MTR_GETPOS, 0, 0));
  if (range == 0) range = 1, position = 0;
  char label[100];
  MeterLabel(label, sizeof label);
  int length = int(TextLength(label));

  PAINTSTRUCT paint;
  HDC dc = BeginPaint(meter, &paint);
  HFONT previous = SelectMeterFont(dc, nullptr, true);
  COLORREF light = GetSysColor(COLOR_HIGHLIGHTTEXT);
  COLORREF dark = GetSysColor(COLOR_HIGHLIGHT);
  SetTextAlign(dc, TA_CENTER);
  RECT client;
  GetClientRect(meter, &client);
  RECT part = {0, 0, client.right * position / range, client.bottom};
  int x = client.right / 2;
  int y = 0;
  SIZE letter;
  if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
    y = (client.bottom - letter.cy) >> 2;   // a quarter of the free height from the top
    SetBkColor(dc, dark);
    SetTextColor(dc, light);
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &part, label, length, nullptr);
  }
  part.left = part.right;
  part.right = client.right;
  SetBkColor(dc, light);
  SetTextColor(dc, dark);
  ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &part, label, length, nullptr);
  SelectMeterFont(dc, previous, false);
  EndPaint(meter, &paint);
}

LRESULT CALLBACK MeterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SendMessageA(meter, MTR_SETRANGE, 100, 0);
      SendMessageA(meter, MTR_SETPOS, 50, 0);
      return 0;
    case WM_PAINT: PaintMeter(meter); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case MTR_SETRANGE:
    case MTR_SETPOS:
      SetWindowWord(meter, message == MTR_SETRANGE ? kRangeWord : kPositionWord, WORD(wParam));
      InvalidateRect(meter, nullptr, FALSE);
      UpdateWindow(meter);
      return 0;
    case MTR_GETRANGE: return LOWORD(GetWindowWord(meter, kRangeWord));
    case MTR_GETPOS: return LOWORD(GetWindowWord(meter, kPositionWord));
  }
  return DefWindowProcA(meter, message, wParam, lParam);
}
