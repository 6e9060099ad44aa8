// One GTK window: painting the front surface and translating input.

#include "GtkWindowPeer.h"

#include <AppDefs.h>
#include <Cursor.h>
#include <Entry.h>
#include "GtkDisplay.h"
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Translates GDK's state mask, which describes the moment before the event. Ctrl+Shift, for
// example, gives B_SHIFT_KEY, B_COMMAND_KEY and B_CONTROL_KEY together.
uint32 ModifiersOf(guint state)
{
	uint32 mods = 0;
	if (state & GDK_SHIFT_MASK)
		mods |= B_SHIFT_KEY;
	// The platform's Command key is Ctrl.
	if (state & GDK_CONTROL_MASK)
		mods |= B_COMMAND_KEY | B_CONTROL_KEY;
	if (state & GDK_MOD1_MASK)
		mods |= B_OPTION_KEY;
	if (state & GDK_LOCK_MASK)
		mods |= B_CAPS_LOCK;
	return mods;
}

// GDK counts the middle button as 2 and the right one as 3, so 3 becomes the secondary button and
// 2 the tertiary.
uint32 ButtonsOf(guint state)
{
	uint32 buttons = 0;
	if (state & GDK_BUTTON1_MASK)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & GDK_BUTTON3_MASK)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & GDK_BUTTON2_MASK)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

// Takes a single button number where ButtonsOf takes a mask. Other buttons give 0, which makes
// OnButton ignore them.
uint32 ButtonBit(guint button)
{
	switch (button) {
	case 1:
		return B_PRIMARY_MOUSE_BUTTON;
	case 2:
		return B_TERTIARY_MOUSE_BUTTON;
	case 3:
		return B_SECONDARY_MOUSE_BUTTON;
	default:
		return 0;
	}
}

// The key "byte" of a key that is not text, or 0.
uint8 ControlByte(guint keyval)
{
	// Keypad keys share the byte of their main-block twins. Shift+Tab usually arrives as
	// ISO_Left_Tab and still gives B_TAB; the modifiers tell the two apart. F1 to F12 share one
	// byte, and OnKey puts the difference in "key".
	switch (keyval) {
	case GDK_KEY_Return:
	case GDK_KEY_KP_Enter:
		return B_ENTER;
	case GDK_KEY_BackSpace:
		return B_BACKSPACE;
	case GDK_KEY_Tab:
	case GDK_KEY_ISO_Left_Tab:
	case GDK_KEY_KP_Tab:
		return B_TAB;
	case GDK_KEY_Escape:
		return B_ESCAPE;
	case GDK_KEY_Left:
	case GDK_KEY_KP_Left:
		return B_LEFT_ARROW;
	case GDK_KEY_Right:
	case GDK_KEY_KP_Right:
		return B_RIGHT_ARROW;
	case GDK_KEY_Up:
	case GDK_KEY_KP_Up:
		return B_UP_ARROW;
	case GDK_KEY_Down:
	case GDK_KEY_KP_Down:
		return B_DOWN_ARROW;
	case GDK_KEY_Home:
	case GDK_KEY_KP_Home:
		return B_HOME;
	case GDK_KEY_End:
	case GDK_KEY_KP_End:
		return B_END;
	case GDK_KEY_Page_Up:
	case GDK_KEY_KP_Page_Up:
		return B_PAGE_UP;
	case GDK_KEY_Page_Down:
	case GDK_KEY_KP_Page_Down:
		return B_PAGE_DOWN;
	case GDK_KEY_Delete:
	case GDK_KEY_KP_Delete:
		return B_DELETE;
	case GDK_KEY_Insert:
		return B_INSERT;
	default:
		if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
			return B_FUNCTION_KEY;
		return 0;
	}
}

// Wider than ModifierBit: Meta, Super and Caps Lock have no bit there but are still reported as
// modifier changes instead of being treated as typed keys.
bool IsModifierKey(guint keyval)
{
	switch (keyval) {
	case GDK_KEY_Shift_L:
	case GDK_KEY_Shift_R:
	case GDK_KEY_Control_L:
	case GDK_KEY_Control_R:
	case GDK_KEY_Alt_L:
	case GDK_KEY_Alt_R:
	case GDK_KEY_Meta_L:
	case GDK_KEY_Meta_R:
	case GDK_KEY_Super_L:
	case GDK_KEY_Super_R:
	case GDK_KEY_Caps_Lock:
		return true;
	default:
		return false;
	}
}

// OnKey needs this bit because the state in a key event does not yet reflect the key being pressed
// or released.
uint32 ModifierBit(guint keyval)
{
	switch (keyval) {
	case GDK_KEY_Shift_L:
	case GDK_KEY_Shift_R:
		return B_SHIFT_KEY;
	case GDK_KEY_Control_L:
	case GDK_KEY_Control_R:
		return B_COMMAND_KEY | B_CONTROL_KEY;
	case GDK_KEY_Alt_L:
	case GDK_KEY_Alt_R:
		return B_OPTION_KEY;
	default:
		return 0;
	}
}

// The results are CSS cursor names, as gdk_cursor_new_from_name expects. Ids without a case get
// the plain arrow name.
const char* CursorName(int32 cursor)
{
	switch (cursor) {
	case B_CURSOR_ID_I_BEAM:
		return "text";
	case B_CURSOR_ID_FOLLOW_LINK:
		return "pointer";
	case B_CURSOR_ID_RESIZE_EAST_WEST:
		return "ew-resize";
	case B_CURSOR_ID_RESIZE_NORTH_SOUTH:
		return "ns-resize";
	case B_CURSOR_ID_GRAB:
		return "grab";
	case B_CURSOR_ID_GRABBING:
		return "grabbing";
	case B_CURSOR_ID_PROGRESS:
		return "progress";
	case B_CURSOR_ID_NOT_ALLOWED:
		return "not-allowed";
	default:
		return "default";
	}
}

} // namespace

// Builds the toplevel and its drawing area, but leaves the toplevel hidden until Show. Menus are
// GTK pop-up windows, which the window manager does not manage; the other windows are ordinary
// toplevels.
GtkWindowPeer::GtkWindowPeer(GtkDisplay* display, const std::shared_ptr<HostPeer>& peer)
	: fDisplay(display), fPeer(peer)
{
	fWindow = gtk_window_new(peer->IsMenu() ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
	GtkWindow* window = GTK_WINDOW(fWindow);
	gtk_window_set_title(window, peer->Title().c_str());
	// Frames are content areas: static gravity makes positions those of
	// the client area, so they round-trip exactly where the manager allows.
	gtk_window_set_gravity(window, GDK_GRAVITY_STATIC);
	if (peer->IsPopup()) {
		gtk_window_set_decorated(window, FALSE);
		// A borderless window (an anchor pop-up) belongs next to its owner,
		// not in the task bar.
		gtk_window_set_skip_taskbar_hint(window, TRUE);
		gtk_window_set_skip_pager_hint(window, TRUE);
	}
	if (peer->Flags() & B_NOT_RESIZABLE)
		gtk_window_set_resizable(window, FALSE);
	if (peer->Feel() != B_NORMAL_WINDOW_FEEL)
		gtk_window_set_keep_above(window, TRUE);
	if (peer->Feel() == B_MODAL_APP_WINDOW_FEEL || peer->Feel() == B_MODAL_ALL_WINDOW_FEEL
		|| peer->Feel() == B_MODAL_SUBSET_WINDOW_FEEL)
		gtk_window_set_modal(window, TRUE);
	if (!peer->TakesFocus())
		gtk_window_set_accept_focus(window, FALSE);
	fArea = gtk_drawing_area_new();
	// Needs both fWindow and fArea. It also seeds fLastFrame, against which OnConfigure compares
	// the first frame GTK reports.
	SetFrame(peer->Frame());
	// Without this, gtk_widget_grab_focus in OnButton would have no effect.
	gtk_widget_set_can_focus(fArea, TRUE);
	// A drawing area does not ask for these events by itself, so the pointer handlers below depend
	// on this mask.
	gtk_widget_add_events(fArea,
		GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK
			| GDK_SMOOTH_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK
			| GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
	gtk_container_add(GTK_CONTAINER(fWindow), fArea);

	// Pointer signals are taken from the area, so their coordinates are relative to the content.
	// Keys, focus, configure, delete and map belong to the toplevel.
	g_signal_connect(fArea, "draw", G_CALLBACK(OnDraw), this);
	g_signal_connect(fArea, "button-press-event", G_CALLBACK(OnButton), this);
	g_signal_connect(fArea, "button-release-event", G_CALLBACK(OnButton), this);
	g_signal_connect(fArea, "motion-notify-event", G_CALLBACK(OnMotion), this);
	g_signal_connect(fArea, "leave-notify-event", G_CALLBACK(OnCrossing), this);
	g_signal_connect(fArea, "scroll-event", G_CALLBACK(OnScroll), this);
	g_signal_connect(fArea, "realize", G_CALLBACK(OnRealize), this);
	g_signal_connect(fArea, "notify::scale-factor", G_CALLBACK(OnScaleChanged), this);
	g_signal_connect(fWindow, "key-press-event", G_CALLBACK(OnKey), this);
	g_signal_connect(fWindow, "key-release-event", G_CALLBACK(OnKey), this);
	g_signal_connect(fWindow, "configure-event", G_CALLBACK(OnConfigure), this);
	g_signal_connect(fWindow, "delete-event", G_CALLBACK(OnDelete), this);
	g_signal_connect(fWindow, "focus-in-event", G_CALLBACK(OnFocus), this);
	g_signal_connect(fWindow, "focus-out-event", G_CALLBACK(OnFocus), this);
	g_signal_connect(fWindow, "map-event", G_CALLBACK(OnMap), this);

	if (!peer->IsMenu()) {
		// Files dropped from the desktop arrive as B_SIMPLE_DATA with "refs".
		static GtkTargetEntry uriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
		// GTK answers the drag motion and fetches the data on a drop by itself; the result arrives
		// in OnDropData.
		gtk_drag_dest_set(fArea, GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
		g_signal_connect(fArea, "drag-data-received", G_CALLBACK(OnDropData), this);
	}

	// A drag the kit started can go on to other programs' windows.
	fDragSource = std::make_unique<GtkDragSource>(fArea, [this](BPoint where) {
		// GTK took the pointer while the drag ran: the release is ours.
		fButtons = 0;
		// The kit still waits for the end of its drag, so a B_MOUSE_UP is made up here. There is
		// no GDK event behind it, hence the zero modifiers and the system clock.
		BMessage input(BWindow::kHostInput);
		input.AddInt32("_what", B_MOUSE_UP);
		input.AddPoint("where", where);
		input.AddInt32("buttons", 0);
		input.AddInt32("modifiers", 0);
		input.AddInt64("when", system_time());
		Post(input);
	});

	// The context has no window yet; OnRealize supplies it once the area has one.
	fInput = gtk_im_multicontext_new();
	g_signal_connect(fInput, "commit", G_CALLBACK(OnCommit), this);
	g_signal_connect(fInput, "preedit-changed", G_CALLBACK(OnPreedit), this);
	gtk_widget_show(fArea);
}

GtkWindowPeer::~GtkWindowPeer()
{
	// The order matters. Ungrabbing looks up the display through fArea, the drag source
	// disconnects its handlers from fArea, and the input context must let go of its client window.
	// The last call destroys the toplevel together with the area, so it has to come after these.
	Grab(false);
	fDragSource.reset();
	gtk_im_context_set_client_window(fInput, nullptr);
	g_object_unref(fInput);
	gtk_widget_destroy(fWindow);
}

// The way from the GTK handlers to the window's own thread: they describe what happened in a
// message and leave the reaction to the window.
void GtkWindowPeer::Post(BMessage& input)
{
	fPeer->Messenger().SendMessage(&input);
}

// fShown records what was asked for, while fMapped waits for the map event in OnMap. Hiding clears
// fMapped at once, so Grab refuses to take the pointer until the window is mapped again.
void GtkWindowPeer::Show(bool show)
{
	fShown = show;
	if (show) {
		gtk_widget_show(fWindow);
		// Presenting asks for the focus as well, so windows that do not take it are merely shown.
		if (fPeer->TakesFocus())
			gtk_window_present(GTK_WINDOW(fWindow));
	} else {
		fMapped = false;
		// Released before hiding, so the pointer is not left grabbed by a window that is no longer
		// visible.
		Grab(false);
		gtk_widget_hide(fWindow);
	}
}

// gtk_window_present would also show a hidden window, so a request for one is dropped.
void GtkWindowPeer::Present()
{
	if (fShown)
		gtk_window_present(GTK_WINDOW(fWindow));
}

void GtkWindowPeer::SetTitle(const char* title)
{
	gtk_window_set_title(GTK_WINDOW(fWindow), title);
}

// A BRect includes both edges: a frame from 0 to 99 has Width() 99 but covers 100 pixels, hence
// the + 1.
void GtkWindowPeer::SetFrame(BRect frame)
{
	// Stored before GTK is asked, so that the configure event that follows finds no difference and
	// posts nothing if the frame was granted exactly.
	fLastFrame = frame;
	int width = int(frame.Width()) + 1;
	int height = int(frame.Height()) + 1;
	// Pop-ups and fixed-size windows take the size their child asks for;
	// the others take the size they are given.
	if (fPeer->IsMenu() || fPeer->IsPopup() || (fPeer->Flags() & B_NOT_RESIZABLE))
		gtk_widget_set_size_request(fArea, width, height);
	else
		gtk_widget_set_size_request(fArea, 1, 1);
	// With the 1 by 1 request above, the user can still make a resizable window smaller than this
	// size; a full-size request would act as a minimum.
	gtk_window_set_default_size(GTK_WINDOW(fWindow), width, height);
	gtk_window_resize(GTK_WINDOW(fWindow), width, height);
	gtk_window_move(GTK_WINDOW(fWindow), int(frame.left), int(frame.top));
}

// Limits are widths and heights in the BRect sense, so a minimum of 99 becomes 100 pixels. The
// maximum is capped while still a float, because converting a huge "no limit" value to int would
// be undefined. Anything above 32000 ends up as 32001.
void GtkWindowPeer::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	GdkGeometry geometry = {};
	geometry.min_width = int(minWidth) + 1;
	geometry.min_height = int(minHeight) + 1;
	geometry.max_width = int(std::min(maxWidth, 32000.0f)) + 1;
	geometry.max_height = int(std::min(maxHeight, 32000.0f)) + 1;
	gtk_window_set_geometry_hints(GTK_WINDOW(fWindow), nullptr, &geometry,
		GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// An invalid rectangle stands for the whole area.
void GtkWindowPeer::Repaint(BRect dirty)
{
	if (!dirty.IsValid()) {
		gtk_widget_queue_draw(fArea);
		return;
	}
	// Of the + 2, one pixel is for the inclusive right and bottom edges and one for the fractions
	// cut off by floor. A dirty range from 10.5 to 20.25 starts at 10 and is 9 + 2 = 11 wide,
	// which reaches pixel 20.
	gtk_widget_queue_draw_area(fArea, int(std::floor(dirty.left)), int(std::floor(dirty.top)),
		int(std::floor(dirty.Width())) + 2, int(std::floor(dirty.Height())) + 2);
}

// Before the area is realized there is no window to set the cursor on. fCursor is left unchanged
// then, so a later request for the same cursor is not mistaken for a repeat.
void GtkWindowPeer::SetCursor(int32 cursor)
{
	if (cursor == fCursor || gtk_widget_get_window(fArea) == nullptr)
		return;
	fCursor = cursor;
	GdkCursor* shape = gdk_cursor_new_from_name(gtk_widget_get_display(fArea), CursorName(cursor));
	gdk_window_set_cursor(gtk_widget_get_window(fArea), shape);
	// The GDK window keeps its own reference. A theme without the named cursor gives null, and the
	// window then falls back to its parent's cursor.
	if (shape != nullptr)
		g_object_unref(shape);
}

// Tells the input method where the text is being entered, in the area's coordinates, so that it
// can place its candidate list nearby.
void GtkWindowPeer::SetInputMethodArea(BRect rect)
{
	GdkRectangle area = {
		int(rect.left), int(rect.top), int(rect.Width()) + 1, int(rect.Height()) + 1};
	gtk_im_context_set_cursor_location(fInput, &area);
}

// Repeated calls change nothing, since fGrabbed says whether this window holds the seat. A grab on
// an unmapped window would fail, so fMapped is required. If GTK refuses, fGrabbed stays false and
// a later call tries again.
void GtkWindowPeer::Grab(bool grab)
{
	GdkWindow* target = gtk_widget_get_window(fArea);
	GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(fArea));
	if (grab && !fGrabbed && fMapped && target != nullptr) {
		// On the drawing area's window: a grab on the toplevel would leave
		// the menu without events and the pointer grabbed.
		if (gdk_seat_grab(
				seat, target, GDK_SEAT_CAPABILITY_ALL, FALSE, nullptr, nullptr, nullptr, nullptr)
			== GDK_GRAB_SUCCESS)
			fGrabbed = true;
	} else if (!grab && fGrabbed) {
		gdk_seat_ungrab(seat);
		fGrabbed = false;
	}
}

// #pragma mark - GTK signals

gboolean GtkWindowPeer::OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// Held until painting is done, so the front surface cannot be exchanged under cairo by a
	// thread that takes the same mutex.
	std::lock_guard<std::mutex> guard(self->fPeer->Mutex());
	cairo_surface_t* front = self->fPeer->Front();
	// Until the window has a first frame the area is plain white.
	if (front == nullptr) {
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		return TRUE;
	}
	double scale = self->fPeer->Scale();
	// The surface holds device pixels and cr works in GTK's logical units. At scale 2 a surface of
	// 200 by 100 pixels is drawn 100 by 50 units large.
	cairo_save(cr);
	cairo_scale(cr, 1.0 / scale, 1.0 / scale);
	cairo_set_source_surface(cr, front, 0, 0);
	cairo_paint(cr);
	cairo_restore(cr);
	return TRUE;
}

gboolean GtkWindowPeer::OnButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// GTK adds 2BUTTON/3BUTTON events: the kit counts clicks itself, so
	// each physical press is one B_MOUSE_DOWN.
	if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
		return TRUE;
	bool down = event->type == GDK_BUTTON_PRESS;
	uint32 bit = ButtonBit(event->button);
	if (bit == 0)
		return TRUE;
	// GDK's state shows the buttons as they were before this event, so fButtons is kept by hand: a
	// press reports the new button as held, a release no longer does.
	if (down) {
		self->fButtons |= bit;
		if (self->fPeer->TakesFocus())
			gtk_widget_grab_focus(self->fArea);
	} else {
		self->fButtons &= ~bit;
	}
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", down ? B_MOUSE_DOWN : B_MOUSE_UP);
	// floor, unlike a plain cast, keeps points left of or above the area outside it: -0.3 becomes
	// -1, not 0.
	input.AddPoint("where", BPoint(float(std::floor(event->x)), float(std::floor(event->y))));
	input.AddInt32("buttons", int32(self->fButtons));
	input.AddInt32("modifiers", int32(ModifiersOf(event->state)));
	// GDK counts milliseconds in 32 bits, the kit microseconds. The cast comes first because
	// 5,000,000 ms times 1000 would no longer fit.
	input.AddInt64("when", bigtime_t(event->time) * 1000);
	self->Post(input);
	return TRUE;
}

gboolean GtkWindowPeer::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_MOUSE_MOVED);
	input.AddPoint("where", BPoint(float(std::floor(event->x)), float(std::floor(event->y))));
	// A motion does not change the buttons, so the event's own state is right here, and it also
	// corrects for a release this window did not see.
	input.AddInt32("buttons", int32(ButtonsOf(event->state)));
	input.AddInt32("modifiers", int32(ModifiersOf(event->state)));
	input.AddInt64("when", bigtime_t(event->time) * 1000);
	self->Post(input);
	// Runs after the post, so the window learns the last position before a desktop drag can take
	// the pointer over.
	if (event->state & GDK_BUTTON1_MASK)
		self->fDragSource->Motion(event);
	return TRUE;
}

gboolean GtkWindowPeer::OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// Starting or ending a grab also produces crossing events, though the pointer has not moved.
	// While this window holds the grab it still receives the motion outside its bounds, so it has
	// not lost the pointer.
	if (event->mode != GDK_CROSSING_NORMAL || self->fGrabbed)
		return FALSE;
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_MOUSE_MOVED);
	input.AddPoint("where", BPoint(float(event->x), float(event->y)));
	input.AddInt32("buttons", int32(ButtonsOf(event->state)));
	// Marks the move as the pointer leaving, since the point alone may still lie on the edge.
	input.AddBool("_exit", true);
	self->Post(input);
	return FALSE;
}

gboolean GtkWindowPeer::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
	// Wheel steps become 1 or -1, with down and right positive. Smooth devices deliver fractions
	// of a step, which are passed on unrounded.
	auto* self = static_cast<GtkWindowPeer*>(data);
	double dx = 0, dy = 0;
	switch (event->direction) {
	case GDK_SCROLL_UP:
		dy = -1;
		break;
	case GDK_SCROLL_DOWN:
		dy = 1;
		break;
	case GDK_SCROLL_LEFT:
		dx = -1;
		break;
	case GDK_SCROLL_RIGHT:
		dx = 1;
		break;
	case GDK_SCROLL_SMOOTH:
		gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
		break;
	}
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_MOUSE_WHEEL_CHANGED);
	input.AddPoint("where", BPoint(float(event->x), float(event->y)));
	input.AddFloat("be:wheel_delta_x", float(dx));
	input.AddFloat("be:wheel_delta_y", float(dy));
	input.AddInt32("modifiers", int32(ModifiersOf(event->state)));
	self->Post(input);
	return TRUE;
}

// bytes holds one key's UTF-8 text and a terminating NUL. "byte" and "raw_char" carry its first
// byte, signed and unsigned: for the two bytes C3 A9 they are -61 and 195.
void GtkWindowPeer::PostKey(const char* bytes, uint32 modifiers, int32 key)
{
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_KEY_DOWN);
	input.AddString("bytes", bytes);
	input.AddInt8("byte", int8(bytes[0]));
	input.AddInt32("raw_char", uint8(bytes[0]));
	input.AddInt32("key", key);
	input.AddInt32("modifiers", int32(modifiers));
	input.AddInt64("when", system_time());
	Post(input);
}

// Sorts a key in a fixed order: modifier keys, then the input method, then editing and function
// keys, then whatever still has a character.
gboolean GtkWindowPeer::OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	bool press = event->type == GDK_KEY_PRESS;
	if (IsModifierKey(event->keyval)) {
		uint32 old = self->fModifiers;
		uint32 bit = ModifierBit(event->keyval);
		// The state predates the event. Pressing Shift arrives without the shift bit, so it is
		// added; releasing it arrives with the bit still set, so it is removed.
		self->fModifiers =
			press ? (ModifiersOf(event->state) | bit) : (ModifiersOf(event->state) & ~bit);
		BMessage input(BWindow::kHostInput);
		input.AddInt32("_what", B_MODIFIERS_CHANGED);
		input.AddInt32("modifiers", int32(self->fModifiers));
		input.AddInt32("be:old_modifiers", int32(old));
		self->Post(input);
		return TRUE;
	}
	uint32 mods = ModifiersOf(event->state);
	// Text goes through the input method (Japanese input, compose); it
	// arrives in OnCommit. Command shortcuts and editing keys do not.
	if (!(mods & B_COMMAND_KEY) && gtk_im_context_filter_keypress(self->fInput, event))
		return TRUE;
	// Releases are shown to the input method above, but no message is posted for them.
	if (!press)
		return TRUE;
	if (uint8 byte = ControlByte(event->keyval)) {
		char bytes[2] = {char(byte), 0};
		int32 key = int32(event->hardware_keycode);
		// Function keys share one byte, so "key" tells them apart: F5 gives B_F1_KEY + 4. Other
		// keys report the hardware keycode.
		if (byte == B_FUNCTION_KEY)
			key = B_F1_KEY + int32(event->keyval - GDK_KEY_F1);
		self->PostKey(bytes, mods, key);
		return TRUE;
	}
	// Mostly reached by Command shortcuts, which skip the input method. Ctrl+C gives "c" with
	// B_COMMAND_KEY set, not the control code 3. Keys without a character are dropped.
	gunichar c = gdk_keyval_to_unicode(event->keyval);
	if (c != 0) {
		// g_unichar_to_utf8 writes at most six bytes and no terminator; the zeroed array provides
		// it.
		char bytes[8] = {};
		g_unichar_to_utf8(c, bytes);
		self->PostKey(bytes, mods, int32(event->hardware_keycode));
	}
	return TRUE;
}

void GtkWindowPeer::OnCommit(GtkIMContext*, const gchar* text, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// One B_KEY_DOWN per character, as typed.
	for (const gchar* p = text; p != nullptr && *p != '\0'; p = g_utf8_next_char(p)) {
		// A character can be several bytes long, so the step follows UTF-8: a three-byte Japanese
		// character is posted whole, in one message.
		std::string character(p, size_t(g_utf8_next_char(p) - p));
		// Modifiers come from the last modifier key seen, as a commit has no key event. Command
		// and Control are masked out so that entered text is not taken for a shortcut. The key is
		// 0 because no single hardware key stands behind it.
		self->PostKey(character.c_str(), self->fModifiers & ~(B_COMMAND_KEY | B_CONTROL_KEY), 0);
	}
}

// Sends the whole unfinished text at each change. An empty string means that nothing is being
// composed any more, after a commit or a cancel.
void GtkWindowPeer::OnPreedit(GtkIMContext* context, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	gchar* text = nullptr;
	gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
	BMessage input(BWindow::kHostInput);
	input.AddInt32("_what", B_INPUT_METHOD_EVENT);
	input.AddString("be:string", text != nullptr ? text : "");
	input.AddInt32("modifiers", int32(self->fModifiers));
	self->Post(input);
	g_free(text);
}

void GtkWindowPeer::OnDropData(GtkWidget*, GdkDragContext* context, gint x, gint y,
	GtkSelectionData* data, guint, guint time, gpointer user)
{
	auto* self = static_cast<GtkWindowPeer*>(user);
	// Our own drag coming back: the kit drops it itself when it ends.
	if (gtk_drag_get_source_widget(context) != nullptr) {
		gtk_drag_finish(context, FALSE, FALSE, time);
		return;
	}
	BMessage dropped(B_SIMPLE_DATA);
	gchar** uris = gtk_selection_data_get_uris(data);
	// The list is null when the data holds no URIs. Addresses that are not files, such as web
	// links, give no path and are skipped, so the message may end up without "refs".
	for (gchar** uri = uris; uri != nullptr && *uri != nullptr; uri++) {
		gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
		if (path == nullptr)
			continue;
		entry_ref ref;
		if (BEntry(path).GetRef(&ref) == B_OK)
			dropped.AddRef("refs", &ref);
		g_free(path);
	}
	g_strfreev(uris);
	// The drop counts as successful, and the FALSE tells the source not to delete its originals.
	gtk_drag_finish(context, TRUE, FALSE, time);
	BMessage drop(BWindow::kDrop);
	drop.AddMessage("_message", &dropped);
	// x and y are relative to the area, so the window's last known position is added: 10, 5 in a
	// window at 100, 50 gives 110, 55.
	drop.AddPoint("_screen", self->fLastFrame.LeftTop() + BPoint(float(x), float(y)));
	// The drag came from another program, so there is no kit view to reply to.
	drop.AddInt32("_reply_looper", -1);
	drop.AddInt32("_reply_handler", -1);
	self->Post(drop);
}

gboolean GtkWindowPeer::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// Back to inclusive edges: x 10 with a width of 100 gives a right edge of 109 and a Width() of
	// 99, the reverse of SetFrame.
	BRect frame(event->x, event->y, event->x + event->width - 1, event->y + event->height - 1);
	// Move and resize are compared separately, since a configure event may carry either, both or
	// neither. A frame equal to the one set by SetFrame posts nothing.
	if (frame.LeftTop() != self->fLastFrame.LeftTop()) {
		BMessage moved(B_WINDOW_MOVED);
		moved.AddPoint("where", frame.LeftTop());
		self->Post(moved);
	}
	if (frame.Width() != self->fLastFrame.Width() || frame.Height() != self->fLastFrame.Height()) {
		BMessage resized(B_WINDOW_RESIZED);
		resized.AddFloat("width", frame.Width());
		resized.AddFloat("height", frame.Height());
		self->Post(resized);
	}
	// Updated after both comparisons, which need the old frame. OnDropData relies on it too.
	self->fLastFrame = frame;
	// FALSE lets GTK's own handler run as well, which it needs to lay out the content at the new
	// size.
	return FALSE;
}

gboolean GtkWindowPeer::OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// The close box asks; the window may refuse.
	if (!(self->fPeer->Flags() & B_NOT_CLOSABLE)) {
		BMessage quit(B_QUIT_REQUESTED);
		self->Post(quit);
	}
	// TRUE stops GTK from destroying the window by itself; that is left to this object's
	// destructor.
	return TRUE;
}

gboolean GtkWindowPeer::OnFocus(GtkWidget*, GdkEventFocus* event, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// A menu opening or closing does not count as a change of the active window.
	if (self->fPeer->IsMenu())
		return FALSE;
	bool in = event->in != 0;
	if (in)
		gtk_im_context_focus_in(self->fInput);
	else
		gtk_im_context_focus_out(self->fInput);
	BMessage activated(B_WINDOW_ACTIVATED);
	activated.AddBool("active", in);
	self->Post(activated);
	return FALSE;
}

gboolean GtkWindowPeer::OnMap(GtkWidget*, GdkEvent*, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// Set before MenuShown, because Grab refuses a window that is not mapped yet.
	self->fMapped = true;
	if (self->fPeer->IsMenu())
		self->fDisplay->MenuShown(self, true);
	return FALSE;
}

void GtkWindowPeer::OnRealize(GtkWidget* widget, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	// The area's GDK window exists from this point on, and the input method needs it to handle
	// keys and place its own windows.
	gtk_im_context_set_client_window(self->fInput, gtk_widget_get_window(widget));
	// The scale may have settled without a notification, so it is checked once here. The null
	// arguments are fine because the handler uses just the data pointer.
	OnScaleChanged(nullptr, nullptr, self);
}

void GtkWindowPeer::OnScaleChanged(GObject*, GParamSpec*, gpointer data)
{
	auto* self = static_cast<GtkWindowPeer*>(data);
	int32 scale = gtk_widget_get_scale_factor(self->fArea);
	// Realizing and the notify signal can both report the same scale; the window hears about real
	// changes alone.
	if (scale == self->fScale)
		return;
	self->fScale = scale;
	BMessage changed(BWindow::kScaleChanged);
	changed.AddInt32("scale", scale);
	self->Post(changed);
}
