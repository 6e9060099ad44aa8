#pragma once
// The four pictures of the status bar's buttons: 27 x 13 pixels in B_CMAP8,
// one byte per pixel indexing the kit's palette (Screen.h), rows padded to
// 28 bytes, 364 bytes each. The pixel data are the program's own, drawn on
// the panel grey so that the buttons sit flush in the bar.

#include <SupportDefs.h>

#include <array>

namespace status_images {

inline constexpr int32 kImageWidth = 27;
inline constexpr int32 kImageHeight = 13;
inline constexpr int32 kImageBytesPerRow = 28;
inline constexpr int32 kImageSize = kImageBytesPerRow * kImageHeight;

using Bits = std::array<uint8, kImageSize>;

// The switch at value 0 (on-line: a green lamp, the plug in its socket)
// and at value 1 (off-line: a red lamp, the plug pulled out).
extern const Bits kOnLineImageBits;
extern const Bits kOffLineImageBits;
// The write button at rest and while pressed (sunken, the pencil shifted).
extern const Bits kWritingImage01Bits;
extern const Bits kWritingImage02Bits;

} // namespace status_images
