// libFuzzer target: the thread list's column state as it is read back from
// the settings file. The bytes become the fields of the stored message
// (the names the state uses and others, of every type the state uses and
// others, with any values: NaN and huge widths, unknown and repeated
// column numbers); the thread list is made from it as at start-up, given
// rows, sorted and resized. It must keep its seven columns, each once,
// with finite widths, and the state it saves must read back to itself.

#include <HeadlessHost.h>
#include "TSettings.h"
#include "ThreadListView.h"
#include "setting.h"

#include <Application.h>
#include <ColumnTypes.h>
#include <Message.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

class Bytes {
public:
	Bytes(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
	bool Empty() const { return fSize == 0; }
	uint8_t Byte()
	{
		if (fSize == 0)
			return 0;
		fSize--;
		return *fData++;
	}
	uint32 Word()
	{
		uint32 value = 0;
		for (int i = 0; i < 4; i++)
			value = value << 8 | Byte();
		return value;
	}

private:
	const uint8_t* fData;
	size_t fSize;
};

void Fill(BMessage* state, Bytes& bytes)
{
	const char* names[] = {
		"ID", "width", "visible", "sortingenabled", "sortID", "sortascending", "other"};
	for (int fields = 0; !bytes.Empty() && fields < 200; fields++) {
		const char* name = names[bytes.Byte() % 7];
		switch (bytes.Byte() % 5) {
		case 0: {
			// Mostly column numbers near the real ones.
			uint32 word = bytes.Word();
			state->AddInt32(name, (word & 0x80000000) != 0 ? int32(word) : int32(word % 10));
			break;
		}
		case 1: {
			uint32 bits = bytes.Word();
			float value;
			memcpy(&value, &bits, sizeof(value));
			state->AddFloat(name, value);
			break;
		}
		case 2:
			state->AddBool(name, (bytes.Byte() & 1) != 0);
			break;
		case 3:
			state->AddString(name, "yes");
			break;
		default:
			state->AddInt64(name, int64(bytes.Word()));
			break;
		}
	}
}

BRow* MakeRow(int32 number)
{
	auto* row = new BRow(18);
	row->SetField(new BIntegerField(number), COL_NO);
	row->SetField(new BBitmapField(nullptr), COL_STATUS);
	row->SetField(new BStringField(number % 2 ? "いろは" : "abc"), COL_THREADNAME);
	row->SetField(new BIntegerField(number * 7 % 5), COL_RES);
	row->SetField(new BIntegerField(number % 3), COL_READ);
	row->SetField(new BStringField(""), COL_DATE);
	row->SetField(new BStringField((std::to_string(number) + ".dat").c_str()), COL_DATNAME);
	return row;
}

void Check(BColumnListView* list)
{
	if (list->CountColumns() != COL_COUNT)
		__builtin_trap();
	std::set<int32> fields;
	for (int32 k = 0; k < list->CountColumns(); k++) {
		BColumn* column = list->ColumnAt(k);
		if (column == nullptr || !std::isfinite(column->Width()) || column->Width() < 0)
			__builtin_trap();
		fields.insert(column->LogicalFieldNum());
	}
	if (fields.size() != size_t(COL_COUNT) || *fields.begin() != 0
		|| *fields.rbegin() != COL_COUNT - 1)
		__builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	char pattern[] = "/tmp/zzfuzz-columns-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		abort();
	HeadlessHost::Install();
	new BApplication("application/x-vnd.zz-fuzz-columns");
	// Never destroyed, so never saved.
	new TSettings((std::string(pattern) + "/settings").c_str());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	Bytes bytes(data, size);
	BMessage state;
	Fill(&state, bytes);
	theSettings->SetMessage(kSETTING_THREADLIST, &state);

	auto* list = new ThreadListView(BRect(0, 0, 400, 300));
	Check(list);
	for (int32 number = 1; number <= 6; number++)
		list->AddRow(MakeRow(number));
	list->ResizeTo(250, 120);
	Check(list);

	// At quit the list stores its state in the settings; the next start
	// must restore exactly that.
	BMessage saved;
	list->SaveState(&saved);
	delete list;
	auto* again = new ThreadListView(BRect(0, 0, 400, 300));
	Check(again);
	BMessage savedAgain;
	again->SaveState(&savedAgain);
	for (const char* name : {"ID", "width", "visible", "sortID", "sortascending"}) {
		for (int32 k = 0;; k++) {
			const void* a = nullptr;
			const void* b = nullptr;
			ssize_t sizeA = 0;
			ssize_t sizeB = 0;
			bool hasA = saved.FindData(name, B_ANY_TYPE, k, &a, &sizeA) == B_OK;
			bool hasB = savedAgain.FindData(name, B_ANY_TYPE, k, &b, &sizeB) == B_OK;
			if (hasA != hasB || (hasA && (sizeA != sizeB || memcmp(a, b, size_t(sizeA)) != 0)))
				__builtin_trap();
			if (!hasA)
				break;
		}
	}
	delete again;
	return 0;
}
