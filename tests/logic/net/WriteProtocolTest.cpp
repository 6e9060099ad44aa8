// The post protocol: request bytes, answer head, answer classification and
// the cookie-confirmation flow against the board simulator.

#include "NetTestSupport.h"
#include "WriteProtocol.h"

#include <NetUtil.h>
#include <SessionCookies.h>
#include <TSettings.h>
#include <setting.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Puts both kinds of callback into one list, so a test can check their order against each other as
// well as their texts.
class Recorder : public WriteNotifier {
public:
	void ShowAlert(const char* text) override { events.push_back(std::string("alert:") + text); }
	void PostAccepted() override { events.push_back("accepted"); }
	std::vector<std::string> events;
};

// A fixed time makes the time field, and with it the whole request, comparable byte for byte.
time_t FixedClock()
{
	return 1150000100;
}

// Builds the entry that Recorder stores for an alert; the prefix must stay the same in both
// places.
std::string Alert(const char* text)
{
	return std::string("alert:") + text;
}

// A settings store of its own for the test's lifetime, in a temporary file.
class ScopedSettings {
public:
	// The process id keeps test programs that run side by side apart. Within one process the name
	// is the same for each instance, so one must be gone before the next is made.
	ScopedSettings()
		: fPath(
			std::filesystem::temp_directory_path() / ("zz-identity-" + std::to_string(getpid()))),
		  fStore(std::make_unique<TSettings>(fPath.c_str()))
	{}
	~ScopedSettings()
	{
		// The store goes first, so that nothing it may still write brings the file back after the
		// removal.
		fStore.reset();
		std::filesystem::remove(fPath);
	}
	// Null leaves the key out of the store, which is a different case from storing an empty
	// string.
	void Set(const char* key, const char* value)
	{
		if (value != nullptr)
			fStore->SetString(key, value);
	}

private:
	// The path must be declared before the store, because members are built in this order and the
	// store is opened with it.
	std::filesystem::path fPath;
	std::unique_ptr<TSettings> fStore;
};

// Returns the request as text for the tests to search. A failed build is reported with EXPECT,
// since the fatal ASSERT cannot be used in a function that returns a value.
std::string Request(WriteProtocol& protocol)
{
	BString header;
	EXPECT_EQ(protocol.makeHeader(header), B_OK);
	return header.String();
}

// Compares the complete request, so a change in the order, spelling or spacing of a header shows
// up here first.
TEST(MakeHeader, BuildsTheExactRequest)
{
	Recorder recorder;
	WriteProtocol protocol(&recorder);
	protocol.SetClock(FixedClock);
	protocol.SetThread("www.example.com/board/", "1150000000.dat");
	protocol.SetTexts("", "", "a b\nc");
	// The clock stands at 1150000100 and the default offset is 100, so the time field is
	// 1150000000 and merely happens to equal the key. In the message each byte is written as a hex
	// escape and a blank as "+", so "a b\nc" gives "%61+%62%0a%63".
	const std::string body = "bbs=board&key=1150000000&time=1150000000"
							 "&submit=%8f%91%82%ab%8d%9e%82%de&FROM=&mail=&MESSAGE=%61+%62%0a%63";
	// With no cookie stored for the host, the Cookie line starts with a bare "; " in front of
	// NAME.
	EXPECT_EQ(Request(protocol),
		"POST /test/bbs.cgi HTTP/1.0\r\n"
		"Host:www.example.com\r\n"
		"Content-length:"
			+ std::to_string(body.size())
			+ "\r\n"
			  "Referer: http://www.example.com/board/index2.html\r\n"
			  "Content-Type: application/x-www-form-urlencoded\r\n"
			  "User-Agent: Monazilla/1.00 Zozo/20060529\r\n"
			  "Cookie: ; NAME=; MAIL=; hana=mogera\r\n"
			  "Connection: close\r\n"
			  "\r\n"
			+ body + "\r\n");
	// Building a request notifies nobody; alerts belong to sending.
	EXPECT_TRUE(recorder.events.empty());
}

// What names us on the wire comes from the settings file: unusable values
// (a line break would end the header line) fall back to the defaults.
TEST(MakeHeader, UserAgentAndTimeOffsetFromTheSettings)
{
	// Offsets from 0 to 86400 are taken; -5, 86401 and "abc" fall back to 100. An agent that is
	// empty or holds a tab or line break falls back to the default text. Where a row has both
	// values unusable, both defaults must appear in the same request.
	struct Case {
		const char* agent;
		const char* offset;
		const char* sentAgent;
		long sentOffset;
	} cases[] = {
		{nullptr, nullptr, "Monazilla/1.00 Zozo/20060529", 100},
		{"Monazilla/1.00 Test/2.0", "30", "Monazilla/1.00 Test/2.0", 30},
		{"Bad\r\nX-Evil: 1", "abc", "Monazilla/1.00 Zozo/20060529", 100},
		{"", "-5", "Monazilla/1.00 Zozo/20060529", 100},
		{"Tab\tagent", "86401", "Monazilla/1.00 Zozo/20060529", 100},
		{"Later/1.0 (x)", "0", "Later/1.0 (x)", 0},
		{"Long", "86400", "Long", 86400},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.agent ? c.agent : "(none)") + " " + (c.offset ? c.offset : ""));
		// A new store per row keeps a value of one row from leaking into the next. It has to exist
		// before the request is built, since the settings are what the request is built from.
		ScopedSettings settings;
		settings.Set(kSETTING_USER_AGENT, c.agent);
		settings.Set(kSETTING_POST_TIME_OFFSET, c.offset);
		WriteProtocol protocol(nullptr);
		protocol.SetClock(FixedClock);
		protocol.SetThread("www.example.com/board/", "1150000000.dat");
		protocol.SetTexts("", "", "x");
		std::string request = Request(protocol);
		// The text is matched from the line break before it to the Cookie header after it, so a
		// cut or extended agent does not pass.
		EXPECT_NE(request.find("\r\nUser-Agent: " + std::string(c.sentAgent) + "\r\nCookie: "),
			std::string::npos);
		// An offset of 30 gives 1150000100 - 30 = 1150000070; the "&" on both sides makes the
		// whole number count.
		EXPECT_NE(request.find("&time=" + std::to_string(FixedClock() - c.sentOffset) + "&"),
			std::string::npos);
	}
}

TEST(MakeHeader, CarriesTheFieldsEscaped)
{
	// The board is the first path part after the host, so "h.example/b/more/path" posts to "b".
	// The key drops what follows the number: "99.cgi.dat" gives 99, and "1234" is used whole. Name
	// and mail are escaped byte by byte, after conversion from UTF-8 to Shift_JIS.
	struct Case {
		const char* uri;
		const char* dat;
		const char* name;
		const char* mail;
		std::string host;
		std::string bodyStart;
		std::string cookie;
	} cases[] = {
		{"127.0.0.1:8080/news4vip/", "1234", "名無し", "sage", "Host:127.0.0.1:8080\r\n",
			"bbs=news4vip&key=1234&time=",
			"Cookie: ; NAME=%96%bc%96%b3%82%b5; MAIL=%73%61%67%65; hana=mogera\r\n"},
		{"h.example/b/more/path", "99.cgi.dat", "a b", "", "Host:h.example\r\n",
			"bbs=b&key=99&time=", "Cookie: ; NAME=%61+%62; MAIL=; hana=mogera\r\n"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.uri);
		WriteProtocol protocol(nullptr);
		protocol.SetThread(c.uri, c.dat);
		protocol.SetTexts(c.name, c.mail, "x");
		std::string request = Request(protocol);
		EXPECT_NE(request.find("\r\n" + c.host), std::string::npos);
		EXPECT_NE(request.find("\r\n" + c.cookie), std::string::npos);
		// The four characters skipped are the line break of the last header and the blank line,
		// which brings the index to the first byte of the body.
		size_t body = request.find("\r\n\r\n") + 4;
		EXPECT_EQ(request.compare(body, c.bodyStart.size(), c.bodyStart), 0);
		// Content-length counts the body without the CR LF after it.
		size_t length = request.find("Content-length:") + 15;
		// The number parser stops at the CR after the digits; the 2 taken off is the line break
		// that follows the body.
		EXPECT_EQ(size_t(std::atoi(request.c_str() + length)), request.size() - body - 2);
		// The time field is the current time less 100 seconds.
		long sent = std::atol(request.c_str() + body + c.bodyStart.size());
		// No clock is set here, so the default one is tested. The five seconds leave room for the
		// time between building the request and this line.
		long expected = long(std::time(nullptr)) - 100;
		EXPECT_LE(std::labs(sent - expected), 5);
	}
}

// Covers length limits and characters that may not enter the request. Host, board and key are each
// accepted at 31 characters and refused at 32; for the dat name the ".dat" is not counted, as the
// first row shows with 35 characters in total.
TEST(MakeHeader, RefusesPartsThatDoNotFitOrWouldReshapeTheRequest)
{
	const std::string k31(31, 'h');
	const std::string k32(32, 'h');
	struct Case {
		std::string uri;
		std::string dat;
		bool builds;
	} cases[] = {
		{k31 + "/board/", k31 + ".dat", true},
		{"h/" + k31 + "/", "1.dat", true},
		{k32 + "/board/", "1.dat", false},
		{"h/" + k32 + "/", "1.dat", false},
		{"h/board/", k32 + ".dat", false},
		{"www.exa mple.com/board/", "1.dat", false},
		{"www.example.com\r\nX-Evil: 1/board/", "1.dat", false},
		{"h/bo\nard/", "1.dat", false},
		{"h/board/", "12\r\n3.dat", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.uri + " " + c.dat);
		WriteProtocol protocol(nullptr);
		protocol.SetThread(c.uri.c_str(), c.dat.c_str());
		protocol.SetTexts("n", "m", "body");
		// The old text proves that a refusal empties the header, so a caller cannot send what an
		// earlier build left in it.
		BString header("stale");
		EXPECT_EQ(protocol.makeHeader(header), c.builds ? B_OK : B_ERROR);
		EXPECT_EQ(header.IsEmpty(), !c.builds);
	}
}

// The head counts as accepted when its status is 200 and the blank line that ends it has arrived.
// The cookie string is replaced only if an accepted head brings a usable cookie; otherwise "old"
// must survive.
TEST(PostAnswerHead, AcceptsOnly200AndCollectsCookies)
{
	const std::string k300(300, 'v');
	// The cookie string holds at most 255 characters. A single longer cookie is cut, but a later
	// one that does not fit is left out whole: "A=" with 200 characters makes 202, "; B=" with 60
	// more would make 266 and is skipped, and "; C=1" still fits at 207. Attributes after the
	// first ";" are dropped, the lowercase header name is not recognised, and an empty Set-Cookie
	// adds nothing.
	struct Case {
		std::string head;
		status_t result;
		std::string cookie;
	} cases[] = {
		{"HTTP/1.1 200 OK\r\n\r\n<html>", B_OK, "old"},
		{"HTTP/1.1 302 Found\r\nLocation: /\r\n\r\n", B_ERROR, "old"},
		{"HTTP/1.0 500 Error\r\nSet-Cookie: PON=a\r\n\r\n", B_ERROR, "old"},
		{"X: 1\r\nHTTP/1.0 404 No\r\n\r\n", B_ERROR, "old"},
		{"HTTP/1.0 200 OK\r\nSet-Cookie: PON=abc\r\n", B_ERROR, "old"},
		{"", B_ERROR, "old"},
		{"HTTP/1.0 200 OK\r\nSet-Cookie: PON=abc; path=/\r\n\r\n", B_OK, "PON=abc"},
		{"HTTP/1.0 200 OK\r\nSet-Cookie: PON=abc; path=/\r\nX: y\r\n"
		 "Set-Cookie: HAP=xyz; expires=Fri, 01-Jan-2038 00:00:00 GMT\r\n\r\n",
			B_OK, "PON=abc; HAP=xyz"},
		{"HTTP/1.0 200 OK\r\nset-cookie: PON=abc\r\nSet-Cookie:\r\n\r\n", B_OK, "old"},
		// A cookie goes back into our next request: no line breaks in it.
		{"HTTP/1.0 200 OK\r\nSet-Cookie: PON=a\nX-Evil: 1\r\n\r\n", B_OK, "PON=a"},
		{"HTTP/1.0 200 OK\r\nSet-Cookie: P=" + k300 + "\r\n\r\n", B_OK,
			("P=" + k300).substr(0, 255)},
		{"HTTP/1.0 200 OK\r\nSet-Cookie: A=" + k300.substr(0, 200)
				+ "\r\nSet-Cookie: B=" + k300.substr(0, 60) + "\r\nSet-Cookie: C=1\r\n\r\n",
			B_OK, "A=" + k300.substr(0, 200) + "; C=1"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.head.substr(0, 60));
		BString cookie("old");
		EXPECT_EQ(
			WriteProtocol::checkResponseHeader(c.head.data(), c.head.size(), cookie), c.result);
		EXPECT_EQ(std::string(cookie.String()), c.cookie);
	}
}

// Two sources decide the row, the start of the cookie string and then the marker in the page.
TEST(ClassifyAnswer, FindsTheMarkerRow)
{
	// Places the marker between angle brackets on a line of its own, below a complete answer head.
	auto page = [](const std::string& marker) {
		return "HTTP/1.0 200 OK\r\n\r\n<html>\n<" + marker + ">\n<head><title>x</title>";
	};
	// Rows are given by their position in kTagInfo, so reordering that table breaks these numbers.
	// A marker must match exactly in case and blanks. The cookie overrides the page only by how it
	// begins: "NAME=%61" or just "N" gives row 0 even for an error page, while "PON=x; NAME=y"
	// leaves the decision to the marker.
	struct Case {
		std::string answer;
		const char* cookie;
		int row; // index into kTagInfo, -1 for none
	} cases[] = {
		{page("!-- 2ch_X:true --"), nullptr, 0},
		{page("!-- 2ch_X:false --"), nullptr, 1},
		{page("!-- 2ch_X:error --"), nullptr, 2},
		{page("!-- 2ch_X:cookie --"), "PON=x", 3},
		{page("!-- 2ch_X:TRUE --"), nullptr, -1},
		{page("!--2ch_X:true--"), nullptr, -1},
		{page("!-- 2ch_X:true -- " + std::string(300, ' ')), nullptr, -1},
		{"<html><body>no marker</body></html>", nullptr, -1},
		{"<!-- 2ch_X:true --", nullptr, -1},
		{"", nullptr, -1},
		// A name or mail cookie means the post went in, whatever the page says.
		{page("!-- 2ch_X:error --"), "NAME=%61", 0},
		{page("!-- 2ch_X:cookie --"), "MAIL=sage", 0},
		{"", "N", 0},
		{page("!-- 2ch_X:error --"), "PON=x; NAME=y", 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.answer);
		const tag_info* row = ClassifyAnswer(c.answer.data(), c.answer.size(), c.cookie);
		// Subtracting the start of the table turns the returned pointer into its row number; null
		// becomes -1.
		EXPECT_EQ(row ? int(row - kTagInfo) : -1, c.row);
	}
	// An answer that never came, null with size 0, must be handled like one without a marker.
	EXPECT_EQ(ClassifyAnswer(nullptr, 0, nullptr), nullptr);
}

// Guards the text shown for the cookie confirmation: a title, then terms that start with a bullet,
// each optionally continued on lines that start with a full-width blank.
TEST(ClassifyAnswer, PostingTermsHaveTheirShape)
{
	std::vector<std::string> lines;
	// The loop collects what stands before a line break, so without this added one the last line
	// would be lost.
	std::string terms = std::string(kPostingTerms) + "\n";
	for (size_t start = 0, end; (end = terms.find('\n', start)) != std::string::npos;
		 start = end + 1)
		lines.push_back(terms.substr(start, end - start));
	// Fatal, because the lines are indexed directly below.
	ASSERT_GT(lines.size(), 5u);
	EXPECT_EQ(lines[0], "投稿確認");
	int items = 0;
	for (size_t i = 1; i < lines.size(); i++) {
		SCOPED_TRACE(lines[i]);
		bool item = lines[i].rfind("・", 0) == 0;
		items += item;
		EXPECT_TRUE(item || lines[i].rfind("　", 0) == 0); // a term or its continuation
		// Short enough for the alert to show each line whole (all of them
		// are three-byte characters).
		EXPECT_LE(lines[i].size(), 21u * 3);
	}
	// A continuation needs a term before it, so the line after the title has to open one.
	EXPECT_TRUE(lines[1].rfind("・", 0) == 0);
	EXPECT_EQ(items, 5);
	// Row 3 is the cookie marker's row, so this ties the checked text to the alert that a
	// confirmation page raises.
	EXPECT_STREQ(kTagInfo[3].msg, kPostingTerms);
}

// Runs whole posts against one simulator shared by the suite. Posts already stored are not undone
// between tests, so a test that looks at a thread file has to compare it with its state before the
// post.
class PostFlow : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sSim = new BoardSim; }
	static void TearDownTestSuite()
	{
		delete sSim;
		sSim = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(sSim->Started()) << "the board simulator did not start";
		sSim->ClearFaults();
		sSim->ClearRequests();
		// Cookies are cleared on both sides, in the simulator and in this process. If either kept
		// one from an earlier test, the confirmation step and with it the expected number of
		// requests could change.
		sSim->Control("/cookies/clear");
		TheSessionCookies().Clear();
	}

	// Fills in an empty name, a mail and a message with a blank in it; a test that needs another
	// host or board calls SetThread again afterwards.
	void Prepare(WriteProtocol& protocol, const char* dat = "1150000001.dat")
	{
		protocol.SetThread((sSim->Host() + "/news4vip/").c_str(), dat);
		protocol.SetTexts("", "sage", "書き込みのテスト です");
	}

	static BoardSim* sSim;
};

BoardSim* PostFlow::sSim = nullptr;

// The first attempt carries no cookie and is answered with the confirmation page and a new cookie.
// The terms are shown, the same post goes out again with the cookie, and the second answer accepts
// it, all within one sendData().
TEST_F(PostFlow, CookieConfirmationIsAnsweredByOneSecondAttempt)
{
	const std::string path = "news4vip/dat/1150000001.dat";
	size_t before = sSim->WorldFile(path).size();
	Recorder recorder;
	WriteProtocol protocol(&recorder);
	Prepare(protocol);
	EXPECT_TRUE(protocol.sendData());
	EXPECT_EQ(protocol.LastStatus(), WRITE_OK);
	// PostAccepted comes after the terms but before the closing alert, and once for both attempts.
	EXPECT_EQ(recorder.events,
		(std::vector<std::string>{Alert(kPostingTerms), "accepted", Alert("書き込みました。")}));

	std::vector<std::string> requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_NE(requests[0].find("\r\nCookie: ; NAME=; MAIL=%73%61%67%65; hana=mogera\r\n"),
		std::string::npos);
	// The value issued by the simulator begins with "PON=boardsim"; the rest is read back from the
	// protocol and must stand in the second request, in front of NAME and MAIL.
	std::string cookie = protocol.Cookie().String();
	EXPECT_EQ(cookie.rfind("PON=boardsim", 0), 0u);
	EXPECT_NE(requests[1].find("\r\nCookie: " + cookie + "; NAME=; MAIL=%73%61%67%65; "),
		std::string::npos);
	// The simulator took the form: the thread grew by one response.
	std::string now = sSim->WorldFile(path);
	EXPECT_GT(now.size(), before);
	// The search bytes are the end of Prepare()'s message in Shift_JIS, the encoding in which the
	// thread file holds it.
	EXPECT_NE(now.find("\x83\x65\x83\x58\x83\x67 \x82\xc5\x82\xb7"), std::string::npos);

	// The cookie is kept: the next post needs one attempt.
	recorder.events.clear();
	sSim->ClearRequests();
	// The same object posts again, now with the cookie from the start, so the terms alert must not
	// come back.
	EXPECT_TRUE(protocol.sendData());
	EXPECT_EQ(recorder.events, (std::vector<std::string>{"accepted", Alert("書き込みました。")}));
	EXPECT_EQ(sSim->Requests().size(), 1u);
}

// Every cookie a host hands out is kept for the run, later values replacing
// earlier ones of the same name, and goes back with each later post there.
TEST_F(PostFlow, AllCookiesOfAHostGoBackOnLaterPosts)
{
	// The raw string literals leave the backslashes alone, so "\r\n" reaches the simulator as JSON
	// escapes and becomes real line breaks there.
	sSim->Control("/fault",
		R"({"kind": "raw", "count": 1, "data": )"
		R"("HTTP/1.0 200 OK\r\nSet-Cookie: PON=first; path=/\r\n)"
		R"(Set-Cookie: yuki=akari; expires=Fri, 01-Jan-2038 00:00:00 GMT; path=/\r\n\r\n)"
		R"(<html><!-- 2ch_X:true --><head><title>ok</title></head></html>"})");
	{
		// This object ends with the block, so cookies seen in the next post must come from the
		// session store and not from the protocol that received them.
		WriteProtocol protocol(nullptr);
		Prepare(protocol);
		EXPECT_TRUE(protocol.sendData());
	}
	// A new post window, the same host: both cookies go back. The server
	// did not issue PON=first and asks again; its new PON replaces the old.
	sSim->ClearRequests();
	WriteProtocol protocol(nullptr);
	Prepare(protocol);
	EXPECT_TRUE(protocol.sendData());
	std::vector<std::string> requests = sSim->Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_NE(
		requests[0].find("\r\nCookie: PON=first; yuki=akari; NAME=; MAIL="), std::string::npos);
	const std::string issued = TheSessionCookies().Line(sSim->Host().c_str()).String();
	EXPECT_EQ(issued.rfind("PON=boardsim", 0), 0u) << issued;
	// The new PON value takes the place of the old one and the other cookie keeps its position
	// behind it.
	EXPECT_EQ(issued.substr(issued.find(';')), "; yuki=akari");
	EXPECT_NE(requests[1].find("\r\nCookie: " + issued + "; NAME=; MAIL="), std::string::npos);
	EXPECT_EQ(protocol.Cookie().String(), issued);

	// Another host gets none of them.
	sSim->ClearRequests();
	WriteProtocol other(nullptr);
	// This reaches the same simulator under another name. Cookies go by the host as written, so
	// "localhost" must not get those stored for 127.0.0.1.
	other.SetThread(
		("localhost:" + std::to_string(sSim->Port()) + "/news4vip/").c_str(), "1150000001.dat");
	other.SetTexts("", "", "よそ");
	EXPECT_TRUE(other.sendData());
	requests = sSim->Requests();
	ASSERT_FALSE(requests.empty());
	EXPECT_NE(requests[0].find("\r\nCookie: ; NAME="), std::string::npos);
}

// The User-Agent setting names every request: board documents and posts.
TEST_F(PostFlow, UserAgentSettingReachesEveryRequest)
{
	ScopedSettings settings;
	settings.Set(kSETTING_USER_AGENT, "Monazilla/1.00 Today/1.0");
	http_info info;
	BMallocIO body;
	EXPECT_EQ(get(sSim->Host().c_str(), "bbsmenu.html", body, info), HTTP_OK);
	WriteProtocol protocol(nullptr);
	Prepare(protocol);
	// The result of the post is not looked at, as just the headers of the requests matter here.
	protocol.sendData();
	std::vector<std::string> requests = sSim->Requests();
	// One request for the menu and at least one for the post; a confirmation adds another, and it
	// too must carry the agent.
	ASSERT_GE(requests.size(), 2u);
	for (const std::string& request : requests)
		EXPECT_NE(request.find("\r\nUser-Agent: Monazilla/1.00 Today/1.0\r\n"), std::string::npos)
			<< request.substr(0, request.find("\r\n"));
}

TEST_F(PostFlow, SecondConfirmationEndsThePost)
{
	// The count of 2 covers the first attempt and the repeat. The client must give up after the
	// second confirmation, so two requests are logged and no acceptance is reported.
	sSim->Control("/fault", R"({"kind": "post_answer", "answer": "cookie", "count": 2})");
	Recorder recorder;
	WriteProtocol protocol(&recorder);
	Prepare(protocol);
	EXPECT_FALSE(protocol.sendData());
	EXPECT_EQ(protocol.LastStatus(), WRITE_NO_COOKIE);
	EXPECT_EQ(
		recorder.events, (std::vector<std::string>{Alert(kPostingTerms), Alert(kPostingTerms)}));
	EXPECT_EQ(sSim->Requests().size(), 2u);
}

// A "false" marker still means that the post went in, so it is reported as accepted with a
// cautioning alert. A page without a marker is an error that raises no alert at all.
TEST_F(PostFlow, ServerAnswersChooseTheAlert)
{
	struct Case {
		const char* answer;
		write_status status;
		std::vector<std::string> events;
	} cases[] = {
		{"error", WRITE_ERR, {Alert("書き込みエラー")}},
		{"false", WRITE_OK, {"accepted", Alert("書き込みはしたが注意つき。")}},
		{"nomarker", WRITE_ERR, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.answer);
		sSim->Control("/fault",
			std::string(R"({"kind": "post_answer", "count": 1, "answer": ")") + c.answer + "\"}");
		Recorder recorder;
		WriteProtocol protocol(&recorder);
		Prepare(protocol);
		// sendData() returns true exactly when the status is WRITE_OK.
		EXPECT_EQ(protocol.sendData(), c.status == WRITE_OK);
		EXPECT_EQ(protocol.LastStatus(), c.status);
		EXPECT_EQ(recorder.events, c.events);
	}
}

// Whatever keeps a usable answer from arriving ends the same way: COMM_ERR and a single alert. An
// empty fault means that nothing is armed, an empty host that the simulator is used.
TEST_F(PostFlow, NoUsableAnswerIsACommunicationError)
{
	const std::string refused = "127.0.0.1:" + std::to_string(UnusedLoopbackPort());
	struct Case {
		const char* what;
		std::string fault;
		std::string host;
	} cases[] = {
		{"302", R"({"kind": "raw", "count": 1, "data": "HTTP/1.1 302 Found\r\n\r\n"})", ""},
		{"500", R"({"kind": "status", "count": 1, "code": 500})", ""},
		{"head without end", R"({"kind": "raw", "count": 1, "data": "HTTP/1.1 200 OK\r\n"})", ""},
		{"closed without answer", R"({"kind": "refuse", "count": 1})", ""},
		{"refused connection", "", refused},
		{"board name too long", "", sSim->Host() + "/" + std::string(32, 'b')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		sSim->ClearRequests();
		if (!c.fault.empty())
			sSim->Control("/fault", c.fault);
		Recorder recorder;
		WriteProtocol protocol(&recorder);
		Prepare(protocol);
		// The 32 characters of the long board name are one more than makeHeader accepts, so that
		// post fails before anything is sent.
		if (!c.host.empty())
			protocol.SetThread((c.host + "/").c_str(), "1150000001.dat");
		EXPECT_FALSE(protocol.sendData());
		EXPECT_EQ(protocol.LastStatus(), COMM_ERR);
		EXPECT_EQ(recorder.events, (std::vector<std::string>{Alert("通信エラーです。")}));
		// One request at most also shows that a failed exchange is not tried again; rows without a
		// fault must not reach the simulator.
		EXPECT_EQ(sSim->Requests().size(), c.fault.empty() ? 0u : 1u);
	}
}

} // namespace
