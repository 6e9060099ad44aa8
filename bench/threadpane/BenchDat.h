#pragma once
// The thread the thread pane benchmarks open: 1000 responses in the shape
// the boards write (names with and without mail, dates with IDs, bodies
// with line breaks, anchors, links and entities), and its Shift_JIS form.

#include <UTF8.h>

#include <algorithm>
#include <string>

namespace bench {

constexpr int kResponses = 1000;

inline std::string MakeDatUtf8()
{
	static const char* const kPhrases[] = {
		"今日はいい天気ですね",
		"それはちょっと違うと思う",
		"ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!",
		"詳しくはこちら http://www.example.com/test/read.cgi/news4vip/1150001000/",
		"なるほど、そういうことか",
		"&gt;&gt;1 乙です",
		"半角ｶﾅも混ざる",
		"&amp; &lt;tag&gt; &quot;",
	};
	std::string dat;
	for (int k = 1; k <= kResponses; k++) {
		dat += k % 3 == 0 ? "名無しさん" : "以下、名無しにかわりましてVIPがお送りします";
		dat += "<>";
		dat += k % 2 == 0 ? "sage" : "";
		dat += "<>2006/06/11(日) 13:30:50.38 ID:p/w592yA<> ";
		for (int line = 0; line < 1 + k % 4; line++) {
			if (line > 0)
				dat += " <br> ";
			dat += kPhrases[(k + line) % 8];
			if ((k + line) % 5 == 0 && k > 1)
				dat += " &gt;&gt;" + std::to_string(k - 1);
		}
		dat += " <>";
		if (k == 1)
			dat += "１０００まで埋めるスレ";
		dat += "\n";
	}
	return dat;
}

inline std::string ToShiftJis(const std::string& utf8)
{
	std::string out;
	std::string chunk(8192, '\0');
	int32 state = 0;
	for (size_t at = 0; at < utf8.size();) {
		int32 in = int32(std::min<size_t>(4096, utf8.size() - at));
		int32 produced = int32(chunk.size());
		if (convert_from_utf8(
				B_SJIS_CONVERSION, utf8.data() + at, &in, chunk.data(), &produced, &state)
				!= B_OK
			|| in == 0) {
			break;
		}
		out.append(chunk.data(), size_t(produced));
		at += size_t(in);
	}
	return out;
}

} // namespace bench
