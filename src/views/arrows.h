#pragma once
// The position arrows of the thread list: 16x15 pixels in B_CMAP8 over the
// kit's palette (Screen.h), 16 bytes per row. Pixels around the shape hold
// B_TRANSPARENT_MAGIC_CMAP8.
//   kBlueUpArrow       the thread moved up in the board's ranking
//   kYellowEqaulArrow  it kept its place
//   kRedDownArrow      it moved down
//   kPastLogBox        a grey box: the thread fell and its copy came from
//                      the past-log store (finished, never asked for again)

#include <SupportDefs.h>

inline constexpr int32 kArrowWidth = 16;
inline constexpr int32 kArrowHeight = 15;
inline constexpr int32 kArrowBytesPerRow = 16;
inline constexpr int32 kArrowBytes = kArrowBytesPerRow * kArrowHeight; // 240

extern const uint8 kBlueUpArrow[kArrowBytes];
extern const uint8 kYellowEqaulArrow[kArrowBytes];
extern const uint8 kRedDownArrow[kArrowBytes];
extern const uint8 kPastLogBox[kArrowBytes];
