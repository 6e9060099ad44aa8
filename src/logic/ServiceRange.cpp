#include "ServiceRange.h"

#include <cstring>

namespace {

bool Matches(std::span<const char* const> names, const char* name)
{
	for (const char* candidate : names) {
		if (strcmp(candidate, name) == 0)
			return true;
	}
	return false;
}

// Lets the parser see every category and passes on only those of the range.
// The parser reports a category's boards when the next header is reached,
// before that header itself, so the boards of the last category in range
// are through before the end category arrives here.
class RangeFilter : public BoardMenuSink {
public:
	RangeFilter(const ServiceRange& range, BoardMenuSink& sink)
		: fRange(range), fSink(sink), fStarted(range.Starts().empty())
	{}

	bool StopRequested() override { return fSink.StopRequested(); }

	bool CategoryStarted(const char* name) override
	{
		if (!fStarted) {
			if (!fRange.IsStart(name))
				return true;
			fStarted = true;
		} else if (fRange.IsEnd(name)) {
			fEnded = true;
			return false;
		}
		fInside = true;
		return fSink.CategoryStarted(name);
	}

	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		return !fInside || fSink.BoardFound(name, uri);
	}

	bool Ended() const { return fEnded; }

private:
	const ServiceRange& fRange;
	BoardMenuSink& fSink;
	bool fStarted;
	bool fInside = false;
	bool fEnded = false;
};

} // namespace

bool ServiceRange::IsStart(const char* name) const
{
	return Matches(fStarts, name);
}

bool ServiceRange::IsEnd(const char* name) const
{
	return Matches(fEnds, name);
}

MenuParseEnd ServiceRange::Parse(const char* text, size_t length, BoardMenuSink& sink) const
{
	RangeFilter filter(*this, sink);
	MenuParseEnd end = ParseBoardMenu(text, length, nullptr, nullptr, filter);
	if (end == MenuParseEnd::kSinkRefused && filter.Ended())
		return MenuParseEnd::kEndCategory;
	return end;
}
