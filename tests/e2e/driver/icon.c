/* Which of the four standard icons a message box shows. Icon handles belong to the process
   that loaded them (under Wine, STM_GETICON's handle means nothing here), so the icon is
   recognised by its pixels: the box's icon control is read off the screen and compared with
   each standard icon drawn by the driver itself. */
#include "driver.h"

#define MAX_SIDE 64
#define ATTEMPT_MS 50

typedef struct {
    LPCSTR id;
    const char *name;
} StandardIcon;

static const StandardIcon Icons[] = {
    { IDI_HAND, "error" },
    { IDI_QUESTION, "question" },
    { IDI_EXCLAMATION, "warning" },
    { IDI_ASTERISK, "information" },
};

typedef struct {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    DWORD *pixels;
} Canvas;

static BOOL OpenCanvas(Canvas *canvas, int width, int height)
{
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    canvas->dc = CreateCompatibleDC(NULL);
    canvas->bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, (void **)&canvas->pixels, NULL, 0);
    if (!canvas->dc || !canvas->bitmap) return FALSE;
    canvas->previous = SelectObject(canvas->dc, canvas->bitmap);
    return TRUE;
}

static void CloseCanvas(Canvas *canvas)
{
    if (canvas->dc && canvas->bitmap) SelectObject(canvas->dc, canvas->previous);
    if (canvas->bitmap) DeleteObject(canvas->bitmap);
    if (canvas->dc) DeleteDC(canvas->dc);
}

static HWND IconControl(HWND box)
{
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE)) return child;
    }
    return NULL;
}

static void Capture(HWND control, Canvas *screenCopy, int width, int height)
{
    POINT origin = { 0, 0 };
    ClientToScreen(control, &origin);
    HDC screen = GetDC(NULL);
    BitBlt(screenCopy->dc, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(NULL, screen);
    GdiFlush();
}

/* Drawn once on black and once on white: the pixels that agree are the icon's own, the rest
   is transparent or blended and tells nothing. True when at most one in twenty of the icon's
   own pixels differs on screen. */
static BOOL Matches(const StandardIcon *icon, const DWORD *seen, int width, int height)
{
    Canvas onBlack = { 0 }, onWhite = { 0 };
    RECT all = { 0, 0, width, height };
    int own = 0, different = 0;
    HICON handle = LoadIconA(NULL, icon->id);

    if (OpenCanvas(&onBlack, width, height) && OpenCanvas(&onWhite, width, height)) {
        FillRect(onBlack.dc, &all, GetStockObject(BLACK_BRUSH));
        FillRect(onWhite.dc, &all, GetStockObject(WHITE_BRUSH));
        DrawIconEx(onBlack.dc, 0, 0, handle, width, height, 0, NULL, DI_NORMAL);
        DrawIconEx(onWhite.dc, 0, 0, handle, width, height, 0, NULL, DI_NORMAL);
        GdiFlush();
        for (int i = 0; i < width * height; i++) {
            DWORD colour = onBlack.pixels[i] & 0xFFFFFF;
            if (colour != (onWhite.pixels[i] & 0xFFFFFF)) continue;
            own++;
            if ((seen[i] & 0xFFFFFF) != colour) different++;
        }
    }
    CloseCanvas(&onBlack);
    CloseCanvas(&onWhite);
    return own > 0 && different * 20 <= own;
}

static const char *KnownIcon(const DWORD *seen, int width, int height)
{
    for (unsigned i = 0; i < sizeof Icons / sizeof Icons[0]; i++)
        if (Matches(&Icons[i], seen, width, height)) return Icons[i].name;
    return NULL;
}

/* "none" when the box has no icon; "unknown" when it has one that is none of the four, or
   when it does not appear on screen within the wait limit (the box may still be painting,
   hence the retries). */
const char *IconName(HWND box)
{
    HWND control = IconControl(box);
    if (!control || !SendTo(control, STM_GETICON, 0, 0)) return "none";

    RECT area;
    GetClientRect(control, &area);
    int width = area.right < MAX_SIDE ? area.right : MAX_SIDE;
    int height = area.bottom < MAX_SIDE ? area.bottom : MAX_SIDE;
    if (width <= 0 || height <= 0) return "none";

    Canvas screenCopy = { 0 };
    const char *name = NULL;
    if (OpenCanvas(&screenCopy, width, height)) {
        DWORD start = GetTickCount();
        for (;;) {
            Capture(control, &screenCopy, width, height);
            name = KnownIcon(screenCopy.pixels, width, height);
            if (name || GetTickCount() - start >= WaitLimit) break;
            Sleep(ATTEMPT_MS);
        }
    }
    CloseCanvas(&screenCopy);
    return name ? name : "unknown";
}
