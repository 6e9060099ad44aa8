#pragma once
// BControl: a view with a value, a label and an invocation message. The
// target defaults to the control's window. Disabled controls drop input.
// Invoke() sends the message with "when", "source" (this control as a
// BView*) and "be:invoker" (as a BInvoker*), see Invoker.h.

#include "Invoker.h"
#include "View.h"

#include <string>

enum : int32 { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl
	: public BView
	, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void MakeFocus(bool focus = true) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
	void WindowActivated(bool active) override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	status_t Invoke(BMessage* message = nullptr) override;
	// Changes the value without redraw or message (used by subclasses).
	void SetValueNoUpdate(int32 value) { fValue = value; }
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool state) { fTracking = state; }

protected:
	bool _IsNavigationTarget() const override;
	BHandler* DefaultTarget() const override;

private:
	std::string fLabel;
	int32 fValue = 0;
	bool fEnabled = true;
	bool fTracking = false;
};
