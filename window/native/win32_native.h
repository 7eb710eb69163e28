// Our own implementation of the Windows USER and GDI calls that the window layer and the editor
// make, for builds without Windows. The names, types and signatures are those of Win32, so one
// source compiles against this header and against <windows.h> alike; include it only through
// "window/win32.h".
//
// What it models: memory drawing surfaces, bitmaps in the display's 32-bit format (0x00RRGGBB) and
// one-bit monochrome bitmaps, `BitBlt` with four raster operations, solid brushes, window classes
// per instance, child windows with a client surface, user data, a window procedure reached through
// `SendMessageA`, mouse capture, modules found by name or by address, and bitmaps loaded from the
// DIB bytes embedded in the module.
//
// The screen is X11, and only for a window made inside a host's X11 window (foreign_window.h): it
// is a real X11 child window, its client surface goes to the screen whenever a surface borrowed
// onto it is given back (and at every paint message), and its events (the left button, pointer
// moves, exposure) come as messages through `PeekMessageA`, read from an X connection of the
// window's own. All other windows live in memory and hear only what `SendMessageA` tells them.
// Handles may be used from several threads, one thread per object at a time, as with GDI.
//
// Handles are the addresses of our own objects. Every call checks the handles it is given, so a
// stale or foreign handle gets the same failure result as on Windows instead of a crash.
#pragma once

#include <cstdint>

namespace quorvane::win32 {
class Window;
class DeviceContext;
class Bitmap;
class Brush;
struct Module;  // never defined: a module handle is the address at which the module is loaded
struct Icon;
struct Cursor;
struct Menu;
}  // namespace quorvane::win32

#define WINAPI
#define CALLBACK

// ---- Basic types --------------------------------------------------------------------------------

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LPSTR = char *;
using LPCSTR = const char *;
using LPVOID = void *;
using HANDLE = void *;
using HGDIOBJ = void *;

using HWND = quorvane::win32::Window *;
using HDC = quorvane::win32::DeviceContext *;
using HBITMAP = quorvane::win32::Bitmap *;
using HBRUSH = quorvane::win32::Brush *;
using HINSTANCE = quorvane::win32::Module *;
using HMODULE = HINSTANCE;
using HICON = quorvane::win32::Icon *;
using HCURSOR = quorvane::win32::Cursor *;
using HMENU = quorvane::win32::Menu *;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// ---- Colours, resources, words ------------------------------------------------------------------

// A COLORREF holds red in its low byte: 0x00BBGGRR. Like the Windows macros, these truncate.
constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF colour) {
    return static_cast<BYTE>(colour & 0xFF);
}
constexpr BYTE GetGValue(COLORREF colour) {
    return static_cast<BYTE>((colour >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF colour) {
    return static_cast<BYTE>((colour >> 16) & 0xFF);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

inline LPSTR MAKEINTRESOURCEA(int id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

constexpr WORD LOWORD(ULONG_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(ULONG_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

// ---- Constants ----------------------------------------------------------------------------------

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;

inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// ---- Structures ---------------------------------------------------------------------------------

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// ---- Modules and resources ----------------------------------------------------------------------

// Null names the main program; otherwise the loaded module whose file name (without its folder)
// matches, ignoring case as Windows does.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// With FROM_ADDRESS, `moduleName` is an address and the module is the one that contains it.
// Without UNCHANGED_REFCOUNT the module gains a reference that keeps it loaded.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module);
// Only the module that carries the embedded bitmaps has bitmaps, named by integer id.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR bitmapName);

// ---- GDI ----------------------------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HANDLE object, int size, LPVOID buffer);
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rasterOperation);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// Reads rows of `bitmap` into `bits`: only as a 32-bit BI_RGB DIB of the bitmap's own size, rows
// bottom-up for a positive height and top-down for a negative one. Answers the rows read.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO *info, UINT usage);

// ---- USER ---------------------------------------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA *windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// For the stand-in of a host's window: the host window's size as the server last told the window
// of ours inside it (0 x 0 before there is one).
BOOL GetClientRect(HWND window, RECT *rect);
// Only the size takes effect: our windows stay at the corner of their parent. A window on the
// screen is resized there too, and the server then asks for the new pixels with a paint message.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// The next message from the screen for `window` (null: any window the calling thread made),
// removed from the queue. Only the whole range of messages (0, 0) and PM_REMOVE are offered.
BOOL PeekMessageA(MSG *message, HWND window, UINT first, UINT last, UINT remove);
LRESULT DispatchMessageA(const MSG *message);
