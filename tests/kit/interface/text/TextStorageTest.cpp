// TextStorage against a plain reference model: a string and one colour per
// byte. Random edits must keep the paragraph index, the runs and the style
// of every byte exactly as the model has them.

#include "text/TextStorage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Edits are applied to a TextStorage and the outcome is compared with values worked out
// independently. The random test makes each edit twice, once in the storage and once in a Model,
// and ExpectMatches compares the two after each step. The other tests use fixed texts to pin down
// the paragraph range an edit reports, the effect of a font mask and the stepping over UTF-8
// characters. Styles differ mostly in the red of their colour, which lets one number stand for a
// whole style. Offsets are bytes throughout.
TextStyle Colour(uint8 red)
{
	TextStyle style;
	style.color = make_color(red, 0, 0, 0);
	return style;
}

// Both members must keep the same length, since colours[i] belongs to text[i]; an edit to one
// needs the same edit to the other.
struct Model {
	std::string text;
	std::vector<uint8> colours; // red of each byte
};

void ExpectMatches(const TextStorage& storage, const Model& model)
{
	ASSERT_EQ(storage.Length(), int32(model.text.size()));
	EXPECT_EQ(std::string(storage.Text()), model.text);

	// A paragraph starts at 0 and after each '\n', so "ab\n" has starts 0 and 3, the last
	// paragraph being empty, and an empty text still has one.
	std::vector<int32> starts{0};
	for (size_t i = 0; i < model.text.size(); i++) {
		if (model.text[i] == '\n')
			starts.push_back(int32(i) + 1);
	}
	ASSERT_EQ(storage.CountParagraphs(), int32(starts.size()));
	for (size_t p = 0; p < starts.size(); p++) {
		EXPECT_EQ(storage.ParagraphStart(int32(p)), starts[p]) << "paragraph " << p;
	}
	for (size_t i = 0; i < model.text.size(); i++) {
		ASSERT_EQ(storage.StyleAt(int32(i)).color.red, model.colours[i]) << "byte " << i;
	}

	// Runs are minimal: ascending, the first at 0, no two neighbours alike.
	int32 runs = storage.CountRuns();
	// An empty text has no runs, and any other text has at least one.
	ASSERT_EQ(runs == 0, model.text.empty());
	if (runs > 0) {
		EXPECT_EQ(storage.RunOffset(0), 0);
	}
	for (int32 k = 1; k < runs; k++) {
		EXPECT_LT(storage.RunOffset(k - 1), storage.RunOffset(k));
		EXPECT_LT(storage.RunOffset(k), storage.Length());
		EXPECT_NE(storage.RunStyle(k - 1), storage.RunStyle(k));
	}
}

TEST(TextStorageTest, RandomEditsMatchTheReferenceModel)
{
	// Lies outside the reds 0 to 3 drawn below, so text that took the storage's initial style
	// can't pass for styled text.
	const uint8 kNull = 200;
	TextStorage storage(Colour(kNull));
	Model model;
	// The fixed seed repeats the same edits on each run, so a reported step can be reached again.
	std::mt19937 random(1234);
	const char* pieces[] = {"a", "\n", "あい\n", "xyz", "\n\n", "う\nえ"};

	for (int step = 0; step < 1500; step++) {
		int32 length = int32(model.text.size());
		int32 choice = int32(random() % 10);
		// Six in ten steps insert, three remove and one restyles. An empty text always gets an
		// insertion, which also keeps the modulo by length below from dividing by zero.
		if (choice < 6 || length == 0) {
			int32 at = int32(random() % uint32(length + 1));
			std::string piece = pieces[random() % 6];
			// Unstyled text takes the colour of the byte before it, or of the first byte when
			// inserted at 0. With colours {1, 2}, inserting at 1 or at 0 gives 1, and at 2 gives
			// 2.
			uint8 inEffect = length == 0 ? kNull : model.colours[size_t(at > 0 ? at - 1 : 0)];
			std::vector<uint8> colours(piece.size(), inEffect);
			if (choice < 3) {
				// Styled: one run from offset 0 or from a later offset.
				int32 from = int32(random() % piece.size());
				uint8 red = uint8(random() % 4);
				// The run's offset counts from the start of the piece. With "xyz" and from 2, x
				// and y keep the inherited colour and only z gets the new one.
				TextStorage::Run run{from, Colour(red)};
				for (size_t i = size_t(from); i < piece.size(); i++)
					colours[i] = red;
				storage.Insert(at, piece.data(), int32(piece.size()), &run, 1);
			} else {
				storage.Insert(at, piece.data(), int32(piece.size()));
			}
			model.text.insert(size_t(at), piece);
			model.colours.insert(model.colours.begin() + at, colours.begin(), colours.end());
		} else if (choice < 9) {
			int32 from = int32(random() % uint32(length));
			// The end is exclusive and clamped to the text, so one to six bytes go, possibly
			// cutting through a character.
			int32 to = std::min(length, from + int32(random() % 6) + 1);
			storage.Remove(from, to);
			model.text.erase(size_t(from), size_t(to - from));
			model.colours.erase(model.colours.begin() + from, model.colours.begin() + to);
		} else {
			int32 from = int32(random() % uint32(length));
			int32 to = std::min(length, from + int32(random() % 8) + 1);
			uint8 red = uint8(random() % 4);
			storage.SetStyle(from, to, Colour(red), 0, true);
			for (int32 i = from; i < to; i++)
				model.colours[size_t(i)] = red;
		}
		ExpectMatches(storage, model);
		// A failed ASSERT only leaves ExpectMatches, so the loop has to stop itself before later
		// steps bury the first mismatch.
		if (testing::Test::HasFatalFailure())
			FAIL() << "after step " << step;
	}
}

TEST(TextStorageTest, ChangeNamesTheReplacedParagraphs)
{
	struct Case {
		const char* before;
		int32 at;
		const char* insert; // nullptr: remove [at, removeTo)
		int32 removeTo;
		TextStorage::Change expected;
	};
	// Expected values are the first paragraph touched, how many old ones are replaced and how many
	// take their place. In the first case "cd" becomes "cX", "Y" and "d", hence {1, 1, 3}; in the
	// fourth "ab" and "cd" merge into "ad", hence {0, 2, 1}.
	const Case cases[] = {
		{"ab\ncd\nef", 4, "X\nY\n", 0, {1, 1, 3}}, // inside paragraph 1
		{"ab\ncd\n", 6, "z", 0, {2, 1, 1}}, // into the empty last one
		{"ab\ncd", 3, "\n", 0, {1, 1, 2}}, // at a paragraph start
		{"ab\ncd\nef", 1, nullptr, 4, {0, 2, 1}}, // across one '\n'
		{"ab\ncd\nef", 2, nullptr, 3, {0, 2, 1}}, // just the '\n'
		{"ab", 0, nullptr, 2, {0, 1, 1}}, // everything
	};
	for (const auto& [before, at, insert, removeTo, expected] : cases) {
		TextStorage storage(Colour(0));
		storage.SetText(before, int32(strlen(before)));
		TextStorage::Change change = insert != nullptr
			? storage.Insert(at, insert, int32(strlen(insert)))
			: storage.Remove(at, removeTo);
		EXPECT_EQ(change.first, expected.first) << before << " @" << at;
		EXPECT_EQ(change.removed, expected.removed) << before << " @" << at;
		EXPECT_EQ(change.inserted, expected.inserted) << before << " @" << at;
	}
}

TEST(TextStorageTest, FontMaskRestylesOnlyWhatItNames)
{
	TextStyle base = Colour(10);
	base.font.SetSize(12);
	TextStorage storage(base);
	storage.SetText("abcdef", 6);

	TextStyle big = Colour(99);
	big.font.SetSize(30);
	big.font.SetFace(B_BOLD_FACE);
	storage.SetStyle(2, 4, big, B_FONT_SIZE, false);

	EXPECT_EQ(storage.StyleAt(1).font.Size(), 12);
	EXPECT_EQ(storage.StyleAt(2).font.Size(), 30);
	EXPECT_EQ(storage.StyleAt(2).color.red, 10); // colour untouched
	EXPECT_EQ(storage.StyleAt(3).font.Face(), base.font.Face()); // face untouched
	EXPECT_EQ(storage.StyleAt(4).font.Size(), 12);
	// The runs cover [0, 2), [2, 4) and [4, 6).
	EXPECT_EQ(storage.CountRuns(), 3);
}

TEST(TextStorageTest, CharacterStepsStayOnUtf8Boundaries)
{
	TextStorage storage(Colour(0));
	storage.SetText("aあ\xF0\x9F\x98\x80z", 9); // 1 + 3 + 4 + 1 bytes
	std::vector<int32> forward;
	for (int32 at = 0; at < storage.Length(); at = storage.NextCharacter(at))
		forward.push_back(at);
	EXPECT_EQ(forward, (std::vector<int32>{0, 1, 4, 8}));
	EXPECT_EQ(storage.PreviousCharacter(8), 4);
	EXPECT_EQ(storage.PreviousCharacter(4), 1);
	// Byte 6 is inside the four-byte character that starts at 4, and byte 2 inside the three-byte
	// one at 1.
	EXPECT_EQ(storage.CharacterStart(6), 4);
	EXPECT_EQ(storage.CharacterStart(2), 1);
}

} // namespace
