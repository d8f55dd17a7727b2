#pragma once

// The largest picture the display decodes: 4096 x 4096 pixels. A frame's header may claim up
// to 65535 x 65535 pixels, and the decoder allocates its whole surface, 12 GB of it, before it
// reads a single line; a frame claiming more than this is refused unread.
inline constexpr long maxPicturePixels = 4096L * 4096L;
