/*
 * Ties one GTK window to the HostPeer it shows: the public calls drive the window from the kit's
 * side, and the private static handlers take what GTK reports back. Both sides work on the same
 * private fields, with no lock of their own. The peer is shared, so it lives at least as long as
 * this object.
 */
#pragma once
// GtkWindowPeer: one GtkWindow with a drawing area for one BWindow, on the
// GTK thread only. It paints the peer's front surface and turns device
// events into the kit's input messages, posted to the window's thread.

#include "GtkDragSource.h"
#include <HostPeer.h>

#include <gtk/gtk.h>

#include <memory>

class GtkDisplay;

class GtkWindowPeer {
public:
	GtkWindowPeer(GtkDisplay* display, const std::shared_ptr<HostPeer>& peer);
	~GtkWindowPeer();

	void Show(bool show);
	void Present();
	void SetTitle(const char* title);
	void SetFrame(BRect frame);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void Repaint(BRect dirty);
	void SetCursor(int32 cursor);
	void SetInputMethodArea(BRect rect);
	void Grab(bool grab);
	bool IsMenu() const { return fPeer->IsMenu(); }
	bool IsMapped() const { return fMapped; }
	// Dereferences fDragSource without a test, so it must be set before the first call. This
	// object keeps ownership; callers must not hold the reference past its life.
	GtkDragSource& DragSource() { return *fDragSource; }

private:
	// GTK calls its handlers through plain C function pointers, which carry no object, so these
	// are static and get theirs through self.
	static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
	static gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer self);
	static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
	static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer self);
	static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self);
	static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
	static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
	static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
	static gboolean OnFocus(GtkWidget*, GdkEventFocus* event, gpointer self);
	static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer self);
	static void OnRealize(GtkWidget*, gpointer self);
	static void OnScaleChanged(GObject*, GParamSpec*, gpointer self);
	static void OnCommit(GtkIMContext*, const gchar* text, gpointer self);
	static void OnPreedit(GtkIMContext*, gpointer self);
	static void OnDropData(GtkWidget*, GdkDragContext* context, gint x, gint y,
		GtkSelectionData* data, guint info, guint time, gpointer self);

	void Post(BMessage& input);
	void PostKey(const char* bytes, uint32 modifiers, int32 key);

	GtkDisplay* fDisplay;
	std::shared_ptr<HostPeer> fPeer;
	GtkWidget* fWindow;
	GtkWidget* fArea;
	GtkIMContext* fInput;
	uint32 fButtons = 0;
	uint32 fModifiers = 0;
	BRect fLastFrame;
	bool fMapped = false;
	bool fShown = false;
	bool fGrabbed = false;
	int32 fCursor = -1;
	int32 fScale = 1;
	// The unique_ptr rules out copying, and the declared destructor keeps the compiler from adding
	// a move. The object thus stays at one address, which the handlers need since they reach it
	// through a raw pointer.
	std::unique_ptr<GtkDragSource> fDragSource;
};
