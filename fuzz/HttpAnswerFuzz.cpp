// libFuzzer target: what get and matchbbsthreadget make of an arbitrary
// answer from a scripted connection. The first byte chooses the request
// (ranged, gzip, Machi page) and how the answer is cut into receives; the
// rest is the answer. Checked: a taken body matches its head (the announced
// length within the bytes received, a plain continuation starting at the
// overlap byte, the inflated size), and a refused answer leaves nothing.

#include "HttpConnection.h"
#include "NetUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

std::string_view sAnswer;
size_t sPiece = 1;

class FuzzConnection : public HttpConnection {
public:
	bool SendAll(const char*, size_t, const HttpLimits&) override { return true; }

	ssize_t Receive(char* buffer, size_t size, const HttpLimits&) override
	{
		size_t count = std::min({size, sPiece, sAnswer.size() - fAt});
		std::memcpy(buffer, sAnswer.data() + fAt, count);
		fAt += count;
		return ssize_t(count);
	}

private:
	size_t fAt = 0;
};

std::unique_ptr<HttpConnection> Connect(const HttpEndpoint&, const HttpLimits&, BString*)
{
	return std::make_unique<FuzzConnection>();
}

void Check(bool condition)
{
	if (!condition)
		__builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	set_http_connector(Connect);
	const uint8_t flags = data[0];
	sAnswer = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
	static const size_t kPieces[] = {1, 2, 3, 7, 64, 1024, 4096, 65536};
	sPiece = kPieces[(flags >> 3) & 7];

	http_info info;
	info.body_length = (flags & 1) ? 1000 : 0;
	info.gzipped = (flags & 2) != 0;
	BMallocIO out;
	if (flags & 4) {
		info.res_start = (flags & 64) ? 51 : 1;
		int answer = matchbbsthreadget("fuzz.example", "bbs/read.pl?BBS=a&KEY=1", out, info);
		// A server's own 206 is answered as a status, with nothing taken.
		if (info.status == HTTP_OK && (answer == HTTP_OK || answer == HTTP_PARTIAL_CONTENT))
			Check(out.BufferLength() > 0
				&& answer == (info.res_start < 2 ? HTTP_OK : HTTP_PARTIAL_CONTENT));
		else
			Check(out.BufferLength() == 0);
		return 0;
	}

	int answer = get("fuzz.example", "a/dat/1.dat", out, info);
	if (answer != HTTP_OK && answer != HTTP_PARTIAL_CONTENT) {
		Check(out.BufferLength() == 0);
		Check(answer == HTTP_NO_ANSWER || answer == HTTP_TOO_LARGE || answer == HTTP_NOT_A_PREFIX
			|| (answer >= 100 && answer <= 999));
		if (answer == HTTP_NOT_A_PREFIX)
			Check(info.status == HTTP_PARTIAL_CONTENT && !info.gzipped);
		return 0;
	}
	Check(answer == info.status);
	Check(out.BufferLength() > 0 && out.Position() == 0);
	Check(out.BufferLength() == size_t(info.body_length));
	const char* body = static_cast<const char*>(out.Buffer());
	if (!info.gzipped) {
		// The body is the announced bytes right after the head.
		size_t head = size_t(info.header_length);
		Check(head <= sAnswer.size() && size_t(info.body_length) <= sAnswer.size() - head);
		Check(std::memcmp(body, sAnswer.data() + head, out.BufferLength()) == 0);
		if (answer == HTTP_PARTIAL_CONTENT)
			Check(body[0] == '\n');
	}
	Check(out.BufferLength() <= kMaxAnswerSize);
	return 0;
}
