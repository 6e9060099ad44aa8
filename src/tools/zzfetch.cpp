// zzfetch: the program's own fetch path on the command line, for looking at
// what a board server answers and what the client makes of it.
//
//   zzfetch [OPTIONS] get HOST PATH [--range N] [--since DATE] [--gzip]
//   zzfetch [OPTIONS] machi HOST PATH START
//   zzfetch [OPTIONS] menu SOURCE [2ch|pink|machi]
//   zzfetch [OPTIONS] subject BOARDURI [--since DATE]
//   zzfetch [OPTIONS] dat BOARDURI DATNAME [--range N] [--since DATE]
//   zzfetch [OPTIONS] post BOARDURI DATNAME [--name N] [--mail M] --message TEXT
//
// OPTIONS: --trace (the client's debug output on stderr), --timeout S (the
// idle time-out, 30 s), --deadline S (the whole-request deadline, 120 s).
//
// menu, subject and dat fetch as the client does and print what its
// parsers make of the answer (categories and boards; index rows; the
// fields of each response) instead of the body. Nothing is cached.
//
// post sends a reply exactly as the post window does (the same request,
// the cookie confirmation answered by one second attempt carrying the
// cookie) and prints, for each attempt, the answer's status, its
// classification and the cookie collected so far, and every alert the
// window would show. Its exit status is 0 when the server took the post.
//
// HOST is a name or name:port, optionally after "https://" (TLS, port 443
// unless given; --trace names the TLS version and the certificate
// subject) or "http://"; a BOARDURI and a menu SOURCE may begin with either
// too. Redirects are followed as the client follows them (a thread file
// only to the same file name elsewhere), each hop printed as a
// "redirect: STATUS ADDRESS" line. PATH is the path without its leading "/"
// (one is dropped if given). --range N fetches as if N bytes were cached
// (from byte N-1 on). Each command prints the answer's status and the
// exchange's fields, an empty line, then the body bytes, all on stdout;
// why a request failed goes to stderr.
// Exit status: 0 for 200, 206 and 304; 1 for any other answer; 2 for a
// usage error.
//
// A command is one function taking its own arguments plus one row in
// kCommands below.

#include "BBS2chReader.h"
#include "BoardAddress.h"
#include "BBSMachibbsReader.h"
#include "BBSPinkchReader.h"
#include "BoardMenuParser.h"
#include "NetUtil.h"
#include "PathSafety.h"
#include "SubjectParser.h"
#include "Util.h"
#include "WriteProtocol.h"

#include <Debug.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Command {
	const char* name;
	const char* usage;
	// argv holds the command's own arguments, argv[0] being the first.
	int (*run)(int argc, char** argv);
};

int Usage();

const char* PathArgument(const char* path)
{
	return path[0] == '/' ? path + 1 : path;
}

bool ParseNumber(const char* text, int& value)
{
	char* end = nullptr;
	long number = std::strtol(text, &end, 10);
	if (end == text || *end != '\0' || number < 0 || number > 0x7fffffff)
		return false;
	value = int(number);
	return true;
}

void PrintBody(const BMallocIO& body)
{
	if (body.BufferLength() > 0)
		std::fwrite(body.Buffer(), 1, body.BufferLength(), stdout);
}

// The answer and the exchange's fields, then the body.
int Report(int answer, const http_info& info, const BMallocIO& body)
{
	if (*http_last_error() != '\0')
		std::fprintf(stderr, "zzfetch: %s\n", http_last_error());
	std::printf("status: %d\n", answer);
	std::printf("header_length: %d\n", info.header_length);
	std::printf("body_length: %d\n", info.body_length);
	std::printf("gzipped: %d\n", int(info.gzipped));
	std::printf("modified: %s\n", info.modified.String());
	std::string_view hops(info.hops.String());
	for (size_t end; (end = hops.find('\n')) != std::string_view::npos; hops.remove_prefix(end + 1))
		std::printf("redirect: %.*s\n", int(end), hops.data());
	if (!info.movedTo.IsEmpty())
		std::printf(
			"moved_to: %s%s\n", info.movedTo.String(), info.movedForGood ? " (for good)" : "");
	std::printf("\n");
	PrintBody(body);
	std::fflush(stdout);
	return (answer == HTTP_OK || answer == HTTP_PARTIAL_CONTENT || answer == HTTP_NOT_MODIFIED) ? 0
																								: 1;
}

int CommandGet(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	http_info info;
	for (int i = 2; i < argc; i++) {
		if (std::strcmp(argv[i], "--gzip") == 0) {
			info.gzipped = true;
		} else if (std::strcmp(argv[i], "--range") == 0 && i + 1 < argc) {
			if (!ParseNumber(argv[++i], info.body_length))
				return Usage();
		} else if (std::strcmp(argv[i], "--since") == 0 && i + 1 < argc) {
			info.modified = argv[++i];
		} else {
			return Usage();
		}
	}
	info.follow = Redirects::kAny;
	BMallocIO body;
	int answer = get(argv[0], PathArgument(argv[1]), body, info);
	return Report(answer, info, body);
}

int CommandMachi(int argc, char** argv)
{
	if (argc != 3)
		return Usage();
	http_info info;
	if (!ParseNumber(argv[2], info.res_start))
		return Usage();
	BMallocIO body;
	int answer = matchbbsthreadget(argv[0], PathArgument(argv[1]), body, info);
	return Report(answer, info, body);
}

// The answer's status and fields without the body: the parsed view follows.
int ReportHead(int answer, const http_info& info)
{
	BMallocIO none;
	return Report(answer, info, none);
}

std::string Utf8(const BMallocIO& raw)
{
	BMemoryIO in(raw.Buffer(), raw.BufferLength());
	BMallocIO out;
	cutf8(&in, &out);
	return std::string(static_cast<const char*>(out.Buffer()), out.BufferLength());
}

bool OkAnswer(int answer)
{
	return answer == HTTP_OK || answer == HTTP_PARTIAL_CONTENT;
}

class PrintingSink : public BoardMenuSink {
public:
	bool CategoryStarted(const char* name) override
	{
		std::printf("%s\n", name);
		return true;
	}
	bool BoardFound(std::string_view name, std::string_view uri) override
	{
		std::printf("\t%.*s\t%.*s\n", int(name.size()), name.data(), int(uri.size()), uri.data());
		return true;
	}
};

int CommandMenu(int argc, char** argv)
{
	if (argc < 1 || argc > 2)
		return Usage();
	const ServiceRange* range = &BBS2chReader::Range();
	if (argc == 2 && std::strcmp(argv[1], "pink") == 0) {
		range = &BBSPinkchReader::Range();
	} else if (argc == 2 && std::strcmp(argv[1], "machi") == 0) {
		range = &BBSMachibbsReader::Range();
	} else if (argc == 2 && std::strcmp(argv[1], "2ch") != 0) {
		return Usage();
	}
	BString host;
	BString path;
	if (!SplitMenuSource(argv[0], &host, &path))
		return Usage();
	http_info info;
	info.gzipped = true;
	info.follow = Redirects::kAny;
	BMallocIO body;
	int answer = get(host.String(), path.String(), body, info);
	int result = ReportHead(answer, info);
	if (answer == HTTP_OK) {
		std::string text = Utf8(body);
		PrintingSink sink;
		range->Parse(text.data(), text.size(), sink);
	}
	return answer == HTTP_OK ? result : 1;
}

int CommandSubject(int argc, char** argv)
{
	if (argc != 1 && argc != 3)
		return Usage();
	http_info info;
	info.gzipped = true;
	if (argc == 3) {
		if (std::strcmp(argv[1], "--since") != 0)
			return Usage();
		info.modified = argv[2];
	}
	if (!IsSafeBoardUri(argv[0]))
		return Usage();
	char board[kUriPartSize];
	uri2host(argv[0], nullptr, 0, board, sizeof(board));
	std::string path = std::string(board) + "/subject.txt";
	info.follow = Redirects::kAny;
	BMallocIO body;
	int answer = get(BoardServer(argv[0]).String(), path.c_str(), body, info);
	int result = ReportHead(answer, info);
	if (OkAnswer(answer)) {
		std::string text = Utf8(body);
		SubjectParser parser(text.data(), text.size());
		SubjectLine line;
		while (parser.Next(line)) {
			std::printf("%d\t%.*s\t%d\t%.*s\n", int(line.position), int(line.datName.size()),
				line.datName.data(), int(line.count), int(line.title.size()), line.title.data());
		}
	}
	return result;
}

// One response per line: its number and its first three fields.
void PrintResponses(const std::string& text)
{
	int number = 0;
	for (size_t start = 0; start < text.size();) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string_view line(text.data() + start, end - start);
		std::printf("%d", ++number);
		for (int field = 0; field < 3; field++) {
			size_t separator = line.find("<>");
			std::string_view value = line.substr(0, separator);
			std::printf("\t%.*s", int(value.size()), value.data());
			line = separator == std::string_view::npos ? std::string_view()
													   : line.substr(separator + 2);
		}
		std::printf("\n");
		start = end + 1;
	}
	std::printf("responses: %d\n", number);
}

int CommandDat(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	http_info info;
	for (int i = 2; i < argc; i++) {
		if (std::strcmp(argv[i], "--range") == 0 && i + 1 < argc) {
			if (!ParseNumber(argv[++i], info.body_length))
				return Usage();
		} else if (std::strcmp(argv[i], "--since") == 0 && i + 1 < argc) {
			info.modified = argv[++i];
		} else {
			return Usage();
		}
	}
	if (!IsSafeBoardUri(argv[0]) || !IsSafeDatName(argv[1]))
		return Usage();
	char board[kUriPartSize];
	uri2host(argv[0], nullptr, 0, board, sizeof(board));
	BString server = BoardServer(argv[0]);
	const char* host = server.String();
	std::string dat = argv[1];
	BMallocIO body;
	int answer;
	if (dat.find("cgi") != std::string::npos) {
		std::string key = dat.substr(0, dat.find(".cgi"));
		std::string path = std::string("bbs/read.pl?BBS=") + board + "&KEY=" + key;
		info.body_length = 0;
		info.res_start = 1;
		answer = matchbbsthreadget(host, path.c_str(), body, info);
	} else {
		std::string path = std::string(board) + "/dat/" + dat;
		info.follow = Redirects::kSameFile;
		answer = get(host, path.c_str(), body, info);
	}
	int result = ReportHead(answer, info);
	if (OkAnswer(answer))
		PrintResponses(Utf8(body));
	return result;
}

const char* StatusName(write_status status)
{
	switch (status) {
	case WRITE_OK:
		return "WRITE_OK";
	case WRITE_ERR:
		return "WRITE_ERR";
	case COMM_ERR:
		return "COMM_ERR";
	case WRITE_NO_COOKIE:
		return "WRITE_NO_COOKIE";
	}
	return "?";
}

// What the post window would show, on stdout; every alert counts as
// answered with OK.
class PrintingNotifier : public WriteNotifier {
public:
	void ShowAlert(const char* text) override { std::printf("alert: %s\n", text); }
	void PostAccepted() override { std::printf("reload: the thread would be reloaded\n"); }
	void AttemptDone(const PostAttempt& attempt) override
	{
		std::printf("attempt: %d\n", int(attempt.number));
		std::printf("status: %d\n", int(attempt.httpStatus));
		std::printf("answer_length: %zu\n", attempt.answerLength);
		std::printf("classification: %s\n", StatusName(attempt.status));
		std::printf("cookie: %s\n", attempt.cookie.String());
		std::fflush(stdout);
	}
};

int CommandPost(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	const char* name = "";
	const char* mail = "";
	const char* message = nullptr;
	for (int i = 2; i < argc; i++) {
		if (i + 1 >= argc)
			return Usage();
		if (std::strcmp(argv[i], "--name") == 0)
			name = argv[++i];
		else if (std::strcmp(argv[i], "--mail") == 0)
			mail = argv[++i];
		else if (std::strcmp(argv[i], "--message") == 0)
			message = argv[++i];
		else
			return Usage();
	}
	if (message == nullptr || !IsSafeBoardUri(argv[0]) || !IsSafeDatName(argv[1]))
		return Usage();
	PrintingNotifier notifier;
	WriteProtocol protocol(&notifier);
	protocol.SetThread(argv[0], argv[1]);
	protocol.SetTexts(name, mail, message);
	bool written = protocol.sendData();
	std::printf("result: %s\n", StatusName(protocol.LastStatus()));
	std::fflush(stdout);
	return written ? 0 : 1;
}

const Command kCommands[] = {
	{"get", "get HOST PATH [--range N] [--since DATE] [--gzip]", CommandGet},
	{"machi", "machi HOST PATH START", CommandMachi},
	{"menu", "menu SOURCE [2ch|pink|machi]", CommandMenu},
	{"subject", "subject BOARDURI [--since DATE]", CommandSubject},
	{"dat", "dat BOARDURI DATNAME [--range N] [--since DATE]", CommandDat},
	{"post", "post BOARDURI DATNAME [--name N] [--mail M] --message TEXT", CommandPost},
};

int Usage()
{
	std::fprintf(stderr, "usage:\n");
	for (const Command& command : kCommands)
		std::fprintf(stderr, "  zzfetch [OPTIONS] %s\n", command.usage);
	std::fprintf(stderr, "options: --trace, --timeout SECONDS, --deadline SECONDS\n");
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	int first = 1;
	for (; first < argc && argv[first][0] == '-'; first++) {
		int seconds = 0;
		if (std::strcmp(argv[first], "--trace") == 0) {
			set_debug_output(true);
		} else if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc
			&& ParseNumber(argv[first + 1], seconds) && seconds > 0) {
			set_http_idle_timeout(bigtime_t(seconds) * 1000000);
			first++;
		} else if (std::strcmp(argv[first], "--deadline") == 0 && first + 1 < argc
			&& ParseNumber(argv[first + 1], seconds) && seconds > 0) {
			set_http_request_deadline(bigtime_t(seconds) * 1000000);
			first++;
		} else {
			return Usage();
		}
	}
	if (first >= argc)
		return Usage();
	for (const Command& command : kCommands) {
		if (std::strcmp(argv[first], command.name) == 0)
			return command.run(argc - first - 1, argv + first + 1);
	}
	std::fprintf(stderr, "zzfetch: unknown command %s\n", argv[first]);
	return Usage();
}
