#pragma once
// The HTTP/1.0 client that talks to the board servers, and the two text
// helpers that go with it (board URI splitting, Shift_JIS form encoding).
//
// Every function is stateless and may be called from several threads at
// once; each call uses its own socket and buffers. A call blocks its thread
// until the server closes the connection, stays silent for longer than
// the idle time-out, or the request's deadline passes.
//
// A host is a name, or "name:port" to reach a server on another port (the
// board simulator, a local mirror). Only a host with a port changes the
// Host line; every other request byte is the same for all servers.

#include <DataIO.h>
#include <String.h>
#include <SupportDefs.h>

#include <cstddef>
#include <functional>

enum {
	HTTP_OK = 200,
	HTTP_PARTIAL_CONTENT = 206,
	HTTP_NOT_MODIFIED = 304,
	HTTP_RANGE_NOT_SATISFIABLE = 416,
	// What get answers besides real statuses.
	HTTP_NO_ANSWER = -1, // no connection, no usable head, or no body
	HTTP_TOO_LARGE = -2, // the answer is (or announces, or inflates to) more than kMaxAnswerSize
	HTTP_NOT_A_PREFIX = -206, // the cached copy no longer ends where the server's continues
	HTTP_BAD_REDIRECT =
		-3 // a redirect not followed: a loop, a sixth hop, https to http, no address
};

// Which redirects (301, 302, 303, 307, 308) get follows.
enum class Redirects {
	kNone, // none: the status is answered
	kSameFile, // only to the same file name elsewhere (a thread file: a move
	// to a past-log page is answered as the status it is)
	kAny, // any
};

// One exchange: the caller fills the request half, the call the answer half.
struct http_info {
	int status = 0;
	int header_length = 0;
	// Before: the size of the cached copy (> 0 asks for the rest from
	// body_length - 1 on). After: Content-Length for a plain body, the
	// inflated size for a gzip body, or -1 when inflating failed.
	int body_length = 0;
	bool gzipped = false; // before: ask for gzip; after: the body was gzip
	BString modified; // before: If-Modified-Since; after: Last-Modified
	int res_start = 0; // Machi BBS: the first response number asked for
	Redirects follow = Redirects::kNone; // before: which redirects to follow
	BString location; // after: the Location of the (last) answer
	// After: where the answer came from when redirects were followed
	// ("https://name:port/path"; empty when none were), whether every hop
	// was permanent (301/308), and one "STATUS ADDRESS" line per hop.
	BString movedTo;
	bool movedForGood = false;
	BString hops;
};

// Sizes of the request pieces and limits on what a server may send.
constexpr size_t kExHeaderSize = 256; // initexheader's buffer
constexpr size_t kModifiedMaxLength = 63; // a stored Last-Modified value
constexpr size_t kLocationMaxLength = 2048; // a Location kept from a head
constexpr size_t kMaxAnswerSize = 64 << 20; // a whole answer, and an inflated body

// Sends requestheader to host and collects the whole answer into nbuf
// (emptied first). B_OK once the request went out and the server closed
// the connection (or a receive failed); B_ERROR when the name does not
// resolve, no connection can be made, the server stays silent past the
// idle time-out, the deadline passes, or the answer is larger than
// kMaxAnswerSize (or its head announces a 200 or 206 body that would be).
// After an error nbuf is empty.
status_t getData(const char* requestheader, const char* host, BMallocIO& nbuf);

// Fetches "/" filename from host with the refinements asked in info and
// writes the body into outbuf (emptied first, left at its start). Answers
// 200 or 206 with a body, 304 or any other status with outbuf empty,
// HTTP_NOT_A_PREFIX (-206) for a 206 whose body does not begin with a line
// feed, HTTP_BAD_REDIRECT (-3) for a redirect it would not follow (info.follow
// says which it follows; at most 5 hops), HTTP_TOO_LARGE (-2) for an answer above kMaxAnswerSize, or
// HTTP_NO_ANSWER (-1): no connection, no usable head, no body, a body cut
// short of its Content-Length, or the deadline passed.
int get(const char* host, const char* filename, BMallocIO& outbuf, http_info& info);

// Fetches a Machi BBS thread page ("/" filename "&START=" res_start) and
// leaves its responses in outbuf as dat lines. Answers 200 (res_start
// below 2) or 206, another status, HTTP_TOO_LARGE, or -1 (also for a page
// cut short of its Content-Length or holding no response, so a cached copy
// is never replaced by less).
int matchbbsthreadget(const char* host, const char* filename, BMallocIO& outbuf, http_info& info);

// Composes the Range, Accept-Encoding and If-Modified-Since lines into
// exheader (at least kExHeaderSize bytes). A ranged request never asks
// for gzip, so info.gzipped is cleared then. A date longer than
// kModifiedMaxLength or holding control bytes is not sent.
void initexheader(char* exheader, http_info& info);

// Parses an answer head into info. Reads at most length bytes and never
// past them; answers header_length (the offset after the empty line) or
// -1 when the received bytes hold no complete head.
int checkResponseHeader(const char* responseheader, size_t length, http_info& info);
// The same on a NUL-terminated text.
int checkResponseHeader(const char* responseheader, http_info& info);

// Inflates a gzip body (a fixed 10-byte header, then raw deflate) and
// appends it to to. Answers the inflated size, or -1 for a corrupt or
// truncated stream or one that inflates past limit.
int uncompress(const char* from, size_t size, BMallocIO& to, size_t limit = kMaxAnswerSize);

// Splits a board URI ("host/board/...", a scheme allowed and left out of
// host; BoardServer keeps it) into host and board. Each output
// is NUL-terminated and cut to its buffer: hostSize and subdirSize bytes
// (the three-argument form assumes the usual 64-byte buffers). subdir may
// be null.
void uri2host(const char* uri, char* host, size_t hostSize, char* subdir, size_t subdirSize);
void uri2host(const char* uri, char* host, char* subdir);
constexpr size_t kUriPartSize = 64;
// True when the host and the board of uri each fit a kUriPartSize buffer
// uncut (below 64 bytes): a cut host or board would name another one.
bool BoardUriFits(const char* uri);

// Appends the Shift_JIS form encoding of the UTF-8 text in to out: a space
// as "+", every other byte as "%" and two lowercase hex digits.
void Urlescape(const char* in, BString& out);

// The idle time-out for connecting and for each receive, in microseconds
// (30 s unless set). Tests shorten it.
void set_http_idle_timeout(bigtime_t timeout);
bigtime_t http_idle_timeout();

// The whole-request deadline: the time from the start of a request (name
// resolution aside) by which its answer must be complete, however steadily
// bytes keep arriving. The "RequestDeadline" setting (seconds, 120 unless
// set) unless a time is set here (tests; 0 gives the setting back).
void set_http_request_deadline(bigtime_t deadline);
bigtime_t http_request_deadline();

// While it lives, every request the creating thread makes reports to
// progress the bytes of its answer received so far, after each piece that
// arrives (any thread may have its own; scopes do not nest).
class HttpProgressScope {
public:
	explicit HttpProgressScope(std::function<void(size_t received)> progress);
	~HttpProgressScope();
	HttpProgressScope(const HttpProgressScope&) = delete;
	HttpProgressScope& operator=(const HttpProgressScope&) = delete;

private:
	std::function<void(size_t)> fProgress;
};

// Why the last get, matchbbsthreadget or getData of the calling thread
// failed, in English for traces ("" after a success). The same text goes
// to the debug output when it is switched on.
const char* http_last_error();
