#pragma once
// The three row icons of the board outline: 14x14 pixels in B_CMAP8 over
// the kit's palette (Screen.h), rows padded to 16 bytes. Pixels outside
// the ball hold B_TRANSPARENT_MAGIC_CMAP8, so they blend over the row.
//   kRedBall     the board opened last
//   kBlueBall    any other board
//   kYellowBall  a category

#include <SupportDefs.h>

inline constexpr int32 kImageWidth = 14;
inline constexpr int32 kImageHeight = 14;
inline constexpr int32 kImageBytesPerRow = 16;
inline constexpr int32 kImageBytes = kImageBytesPerRow * kImageHeight; // 224

extern const uint8 kRedBall[kImageBytes];
extern const uint8 kBlueBall[kImageBytes];
extern const uint8 kYellowBall[kImageBytes];
