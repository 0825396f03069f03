// Window and drawing utilities for the dialogs of small tools: reading a
// window's text of any length into a StringBuffer, and drawing a bitmap with
// one colour treated as transparent.
#pragma once

#include <cstdint>

#include "plinth/platform/platform.h"
#include "plinth/text/string_buffer.h"

namespace plinth {

// Replaces the buffer's content by the window's text and returns text(buffer)
// (the shared empty string for an empty text). The first read uses about the
// buffer's capacity, at least 32 bytes, and each further read doubles it until
// the text fits with a byte to spare. Null for a null buffer or a handle that
// is not a window (the buffer untouched), and for a failed read or a failed
// growth (the buffer then empty).
const char* windowText(platform::WindowHandle window, StringBuffer* buffer);

// Draws `bitmap` with its top-left corner at (x, y) in the logical
// coordinates of `dc`, leaving the destination as it was wherever the
// bitmap's pixel has the colour `transparent`. The bitmap must not be
// selected into a device context; its pixels are the same afterwards.
// Returns the result of the last clean-up call, nonzero on success; a failed
// drawing call is not checked, it only makes the later ones fail in turn.
int32_t drawTransparentBitmap(platform::DeviceContext dc, platform::Bitmap bitmap, int32_t x,
                              int32_t y, platform::Colour transparent);

}  // namespace plinth
