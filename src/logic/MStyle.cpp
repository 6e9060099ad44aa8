/*
 * Holds the text styles as constants and hands out their addresses, so repeated calls return the
 * same pointer and the caller has nothing to free.
 */
#include "MStyle.h"

// Constant-initialised, so they are usable from any thread at any time.
static constexpr MStyle kPlain{MStyle::FontRole::kPlain, 0, {0, 0, 0, 0}, "PLAIN"};
static constexpr MStyle kLink{MStyle::FontRole::kPlain, 0, {0, 0, 255, 0}, "LINK"};
static constexpr MStyle kBold{MStyle::FontRole::kBold, 0, {0, 0, 0, 0}, "BOLD"};
static constexpr MStyle kAge{MStyle::FontRole::kPlain, 0, {0, 128, 0, 0}, "AGE"};
// Same font and colour as kLink, but a separate object, so comparing pointers still tells the two
// apart.
static constexpr MStyle kSage{MStyle::FontRole::kPlain, 0, {0, 0, 255, 0}, "SAGE"};
static constexpr MStyle kNewMark{MStyle::FontRole::kBold, 0, {204, 0, 0, 0}, "NEWMARK"};

const MStyle* MStyle::PLAIN()
{
	return &kPlain;
}
const MStyle* MStyle::LINK()
{
	return &kLink;
}
const MStyle* MStyle::BOLD()
{
	return &kBold;
}
const MStyle* MStyle::AGE()
{
	return &kAge;
}
const MStyle* MStyle::SAGE()
{
	return &kSage;
}
const MStyle* MStyle::NEWMARK()
{
	return &kNewMark;
}
