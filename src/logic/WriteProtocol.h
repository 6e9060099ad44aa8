#pragma once
// The post protocol: the request that carries a reply to the board
// server's /test/bbs.cgi, the reading of the answer head, the
// classification of the answer page, and the one automatic second attempt
// after the cookie confirmation.
//
// Everything a post shows or tells goes through a WriteNotifier, so the
// protocol runs without windows. A WriteProtocol belongs to one post
// window and runs on that window's thread; it is not shared.

#include <DataIO.h>
#include <String.h>
#include <SupportDefs.h>

#include <cstddef>
#include <ctime>

enum write_status {
	WRITE_OK = 0, // the server took the post (also with a warning)
	WRITE_ERR = 1, // refused, or an answer we do not recognise
	COMM_ERR = 2, // no usable HTTP answer
	WRITE_NO_COOKIE = 3 // the server asks for the cookie confirmation
};

// One row of the answer classification: the marker comment without its
// angle brackets, the alert to show (or null) and the result.
struct tag_info {
	const char* tag;
	const char* msg;
	write_status ret;
};

constexpr int32 kTagInfoCount = 4;
extern const tag_info kTagInfo[kTagInfoCount];
// The terms shown with the cookie confirmation, lines separated by LF.
extern const char kPostingTerms[];
extern const char kCommErrorText[];

// A host, board or key longer than this cannot be posted to.
constexpr size_t kPostFieldMaxLength = 31;
// A marker comment longer than this matches no row.
constexpr size_t kMarkerMaxLength = 255;
// At most this much cookie text is kept from one answer.
constexpr size_t kCookieMaxLength = 255;

// What one attempt of a post sent and got back.
struct PostAttempt {
	int32 number = 0; // 1 or 2
	BString request; // every byte sent (empty when none could be built)
	int32 httpStatus = -1; // of the answer's status line; -1 without one
	size_t answerLength = 0;
	write_status status = WRITE_ERR;
	BString cookie; // the cookie text collected so far
};

// The window's side of a post.
class WriteNotifier {
public:
	virtual ~WriteNotifier();
	// A modal information alert; returns once the user dismissed it.
	virtual void ShowAlert(const char* text) = 0;
	// The post was taken: the open thread should be reloaded.
	virtual void PostAccepted() = 0;
	// Told after each attempt, once its answer was classified (and its
	// alert answered); tools print it, a window has no use for it.
	virtual void AttemptDone(const PostAttempt& attempt);
};

// The row that classifies an answer of length bytes, given the cookie
// text collected from it (or null); null when no row matches.
const tag_info* ClassifyAnswer(const char* buf, size_t length, const char* cookie);

class WriteProtocol {
public:
	explicit WriteProtocol(WriteNotifier* notifier);

	// The thread to post to: its board URI ("host/board/") and dat name.
	void SetThread(const char* host, const char* dat);
	// The name, mail and message texts (UTF-8), captured before a post.
	void SetTexts(const char* name, const char* mail, const char* content);

	// The complete request (header and body). B_ERROR, with header
	// emptied, when the host, board or key is longer than
	// kPostFieldMaxLength or holds spaces or control bytes.
	status_t makeHeader(BString& header) const;

	// One post, at most two attempts. True when the server took it.
	bool sendData();

	// Reads the head of a post answer: B_OK when it is complete and its
	// status lines say 200, B_ERROR otherwise. The name=value parts of its
	// Set-Cookie lines, joined by "; " and cut to kCookieMaxLength,
	// replace cookie when there are any.
	static status_t checkResponseHeader(const char* header, size_t length, BString& cookie);

	// Classifies an answer, tells the notifier and shows the row's alert.
	write_status AlertStatus(const char* buf, size_t length, const char* cookie);

	const BString& CurrentHost() const { return fCurrentHost; }
	const BString& CurrentDat() const { return fCurrentDat; }
	const BString& Cookie() const { return fCookie; }
	write_status LastStatus() const { return fStatus; }

	// The clock behind the request's time field (time() unless set).
	void SetClock(time_t (*clock)());

private:
	WriteNotifier* fNotifier;
	time_t (*fClock)();
	BString fCurrentDat;
	BString fCurrentHost;
	BString fCookie;
	BString fName;
	BString fMailto;
	BString fContent;
	write_status fStatus;
};
