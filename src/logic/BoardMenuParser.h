#pragma once
// The board menu parser: turns the UTF-8 text of a board menu page into
// its categories and their boards, in page order, reported to a sink.
//
// A category header is "<BR><BR><B>name"; a board link is
// "<A HREF=" followed by seven skipped bytes (normally "http://"), the
// board URI up to '>' or a space, and the link text. Boards are reported
// only when the next accepted header is reached, so the boards after the
// last header are dropped. Both tags must be upper case.

#include <SupportDefs.h>

#include <cstddef>
#include <string_view>

// Names and URIs are kept in buffers of this size (255 bytes of text).
constexpr size_t kMenuTextSize = 256;

// Receives what the parser finds. The board pane implements it by adding
// items to its outline with the window locked, one item per lock.
class BoardMenuSink {
public:
	virtual ~BoardMenuSink();
	// Asked between steps; true ends the parse at once.
	virtual bool StopRequested() { return false; }
	// An accepted category; the boards reported next belong to it.
	// Answer false to end the parse (for example: the window is gone).
	virtual bool CategoryStarted(const char* name) = 0;
	// A board of the current category, in page order. uri is HOST/DIR/.
	// Both point into the parsed text (already cut to kMenuTextSize - 1
	// bytes at a character boundary, holding no NUL) and live only for the
	// call: a sink that keeps them copies them.
	virtual bool BoardFound(std::string_view name, std::string_view uri) = 0;
};

enum class MenuParseEnd {
	kEndOfText, // the whole text was read
	kEndCategory, // the end category was met (it is not reported)
	kStopped, // StopRequested answered true
	kSinkRefused, // the sink answered false
};

// Copies a name from src into name (a kMenuTextSize buffer) until a NUL,
// a '<', a byte followed by '/' (not copied) or the end of the text. A
// longer name is cut at a character boundary. Answers the bytes passed.
size_t getGroupName(const char* src, size_t length, char* name);

// Reads "URL>NAME" or "URL attributes>NAME": the URL up to '>' or a space,
// then NAME after the next '>' (ended as for getGroupName). Answers the
// bytes passed up to where NAME ended. url is left empty when it is too
// long for its buffer or holds a NUL byte: such a link is no board.
size_t getBoardInfo(const char* src, size_t length, char* name, char* url);

// startcat: the first category kept (null: from the first header on);
// endcat: the category that ends the list (null: none). Both are compared
// byte for byte.
MenuParseEnd ParseBoardMenu(
	const char* text, size_t length, const char* startcat, const char* endcat, BoardMenuSink& sink);
