#pragma once
// ServiceRange: which categories of the shared board menu page belong to
// one service. Menus of different years name the same category
// differently ("大人の時間", "おとなの時間", "BBSPINK"), so a range starts
// at the first header that matches any of its start names and ends before
// the first later header that matches any of its end names.

#include "BoardMenuParser.h"

#include <span>

class ServiceRange {
public:
	// An empty starts list means: from the first category of the page. An
	// empty ends list means: up to the end of the page.
	constexpr ServiceRange(std::span<const char* const> starts, std::span<const char* const> ends)
		: fStarts(starts), fEnds(ends)
	{}

	// Names are compared byte for byte.
	bool IsStart(const char* name) const;
	bool IsEnd(const char* name) const;

	std::span<const char* const> Starts() const { return fStarts; }
	std::span<const char* const> Ends() const { return fEnds; }

	// Reports this range's categories and boards to sink; kEndCategory when
	// an end category was met (it is not reported).
	MenuParseEnd Parse(const char* text, size_t length, BoardMenuSink& sink) const;

private:
	std::span<const char* const> fStarts;
	std::span<const char* const> fEnds;
};
