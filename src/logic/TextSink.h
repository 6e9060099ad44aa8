#pragma once
// Where the thread text goes: the layout of a response and the markup
// parser append styled pieces to a sink and record clickable ranges on it.
// The thread view and the pop-up view implement it over their text view;
// tests record what arrives, and benchmarks throw it away.

#include <SupportDefs.h>

class MStyle;

class TextSink {
public:
	virtual ~TextSink() = default;

	// Appends length bytes of UTF-8 at the end of the text. A null style
	// continues the style in effect at the end of the text.
	virtual void Append(const char* bytes, int32 length, const MStyle* style) = 0;
	// The current length of the text in bytes: where the next piece starts.
	virtual int32 TextLength() const = 0;
	// Records a clickable range over [offset, offset + length] leading to
	// the first size bytes of name (not zero-terminated). Called just before
	// the text it covers is appended.
	virtual void AddAction(int32 offset, int32 length, const char* name, int32 size) = 0;
};

// Keeps only the length: for measuring and benchmarks.
class NullTextSink : public TextSink {
public:
	void Append(const char*, int32 length, const MStyle*) override { fLength += length; }
	int32 TextLength() const override { return fLength; }
	void AddAction(int32, int32, const char*, int32) override { fActions++; }

	int32 CountActions() const { return fActions; }
	void Reset()
	{
		fLength = 0;
		fActions = 0;
	}

private:
	int32 fLength = 0;
	int32 fActions = 0;
};
