// Platform layer: windows and their texts, with the semantics of the Win32
// window calls. The set-up calls create, retitle and destroy windows so that
// a test or a portable tool can arrange what the library reads.
// Part of plinth/platform/platform.h; include that header rather than this one.
#pragma once

#include <cstdint>

namespace plinth::platform {

struct WindowObject;
// A window; null is never a window.
using WindowHandle = WindowObject*;

inline constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;

// Nonzero when `window` is a window that exists.
int32_t isWindow(WindowHandle window);

// Copies at most maxCount - 1 bytes of the window's text and a terminator into
// `buffer`; returns the bytes copied. Returns 0 both for an empty text (the
// last error untouched) and on failure (last error set, 1400 for a handle that
// is not a window).
int32_t getWindowText(WindowHandle window, char* buffer, int32_t maxCount);

// --- Set-up ---------------------------------------------------------------

// A new window titled `text` (null for none); null when memory runs out.
WindowHandle createWindow(const char* text);
// Replaces the text; 0 for a non-window or when memory runs out (text kept).
int32_t setWindowText(WindowHandle window, const char* text);
// 0 for a non-window.
int32_t destroyWindow(WindowHandle window);

// The reads of a window's text since it was created or its text was set: how
// many getWindowText calls, and the maxCount of the first and of the last.
struct WindowTextReads {
    int32_t count;
    int32_t firstSize;
    int32_t lastSize;
};
// All zero for a non-window.
WindowTextReads windowTextReads(WindowHandle window);

// Makes every later read of this window's text fail with `code` as the last
// error; code 0 lets reads succeed again. 0 for a non-window.
int32_t failWindowTextReads(WindowHandle window, uint32_t code);

}  // namespace plinth::platform
