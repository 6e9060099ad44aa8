// Kit drags carried out to the desktop: direct save, else a file's URI.

#include "GtkDragSource.h"

#include <AppDefs.h>
#include <DisplayHost.h>
#include <Messenger.h>
#include <StorageDefs.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// These numbers go out with the offered targets in Motion, and GTK hands the one the target chose
// back to OnDataGet as info.
enum { kDirectSave = 1, kUriList = 2 };

constexpr char kDirectSaveAtom[] = "XdndDirectSave0";
constexpr char kFileMimeType[] = "application/octet-stream";
// A direct-save address is one file URL.
constexpr glong kMaxUriLength = 8192;

// Walks the values stored under one name until the lookup fails, so a missing name gives false.
bool HasString(const BMessage& message, const char* name, const char* value)
{
	const char* found = nullptr;
	for (int32 i = 0; message.FindString(name, i, &found) == B_OK; i++) {
		if (strcmp(found, value) == 0)
			return true;
	}
	return false;
}

bool HasInt32(const BMessage& message, const char* name, int32 value)
{
	int32 found = 0;
	for (int32 i = 0; message.FindInt32(name, i, &found) == B_OK; i++) {
		if (found == value)
			return true;
	}
	return false;
}

// One plain name for a file in a folder, or "".
std::string SafeName(const char* name)
{
	// Slashes become dots, so "a/b.txt" gives "a.b.txt" and "../x" gives "...x". A null name gives
	// "".
	std::string safe = name != nullptr ? name : "";
	for (char& c : safe) {
		if (c == '/')
			c = '.';
	}
	if (safe == "." || safe == ".." || safe.find('\0') != std::string::npos)
		return "";
	return safe;
}

// A file URL may carry a host. One that names another machine is refused, since its path would
// otherwise be opened on this one.
bool IsLocalHost(const char* host)
{
	return host == nullptr || *host == '\0' || strcmp(host, "localhost") == 0
		|| strcmp(host, g_get_host_name()) == 0;
}

} // namespace

GtkDragSource::GtkDragSource(GtkWidget* area, std::function<void(BPoint)> ended)
	: fArea(area), fEnded(std::move(ended))
{
	g_signal_connect(fArea, "drag-begin", G_CALLBACK(OnBegin), this);
	g_signal_connect(fArea, "drag-data-get", G_CALLBACK(OnDataGet), this);
	g_signal_connect(fArea, "drag-end", G_CALLBACK(OnEnd), this);
}

GtkDragSource::~GtkDragSource()
{
	// The area must still exist here, which is why GtkWindowPeer drops its drag source before it
	// destroys the window.
	g_signal_handlers_disconnect_by_data(fArea, this);
}

// Ignored during a desktop drag, whose callbacks still read fDrag and fName. Otherwise the old
// arming is cleared first, so a drag that offers no file cannot leave an earlier one armed.
void GtkDragSource::Arm(const BMessage& drag, int32 replyLooper, int32 replyHandler)
{
	if (fActive)
		return;
	fArmed = false;
	std::string name = SafeName(drag.GetString("be:clip_name", ""));
	if (name.empty() || !HasInt32(drag, "be:actions", int32(B_COPY_TARGET))
		|| !HasString(drag, "be:types", kFileMimeType))
		return;
	fDrag = drag;
	fName = name;
	fReplyLooper = replyLooper;
	fReplyHandler = replyHandler;
	fArmed = true;
}

void GtkDragSource::Disarm()
{
	if (!fActive)
		fArmed = false;
}

void GtkDragSource::Motion(GdkEventMotion* event)
{
	if (!fArmed || fActive)
		return;
	BPoint screen(float(event->x_root), float(event->y_root));
	// A token of zero or more means the pointer is over one of our windows, where the kit goes on
	// handling the drag itself.
	if (DisplayHost::Current()->WindowTokenAt(screen) >= 0)
		return;

	// The file for targets that only take a URI is made now, so that its
	// contents are written long before anyone reads it.
	fFallbackUri.clear();
	fFallbackFolder.clear();
	fUriTaken = false;
	std::string folder = std::string(g_get_tmp_dir()) + "/zizarodo-drag-XXXXXX";
	// g_mkdtemp writes the real name over the X's in place, so folder holds the true path below.
	// On failure fFallbackFolder stays empty and direct save alone is offered.
	if (g_mkdtemp(folder.data()) != nullptr)
		fFallbackFolder = folder;
	if (!fFallbackFolder.empty() && MakeFile(folder, fName)) {
		std::string path = folder + "/" + fName;
		if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
			fFallbackUri = uri;
			g_free(uri);
		}
	}

	GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
	gtk_target_list_add(targets, gdk_atom_intern_static_string(kDirectSaveAtom), 0, kDirectSave);
	if (!fFallbackUri.empty())
		gtk_target_list_add_uri_targets(targets, kUriList);
	// Set before the call below, which emits "drag-begin" before it returns: OnBegin does nothing
	// while fActive is false.
	fActive = true;
	gtk_drag_begin_with_coordinates(
		fArea, targets, GDK_ACTION_COPY, 1, reinterpret_cast<GdkEvent*>(event), -1, -1);
	gtk_target_list_unref(targets);
}

void GtkDragSource::OnBegin(GtkWidget*, GdkDragContext* context, gpointer data)
{
	auto* self = static_cast<GtkDragSource*>(data);
	if (!self->fActive)
		return;
	// Direct save: the proposed name waits on our window for the target.
	gdk_property_change(gdk_drag_context_get_source_window(context),
		gdk_atom_intern_static_string(kDirectSaveAtom), gdk_atom_intern_static_string("text/plain"),
		8, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(self->fName.data()),
		gint(self->fName.size()));
}

void GtkDragSource::OnDataGet(
	GtkWidget*, GdkDragContext* context, GtkSelectionData* data, guint info, guint, gpointer user)
{
	auto* self = static_cast<GtkDragSource*>(user);
	if (!self->fActive)
		return;
	// The file is made before the answer goes out, so "S" tells the target that its file already
	// exists.
	if (info == kDirectSave) {
		const char* answer = self->DirectSave(context) ? "S" : "F";
		gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
			reinterpret_cast<const guchar*>(answer), 1);
	} else if (info == kUriList && !self->fFallbackUri.empty()) {
		gchar* uris[] = {self->fFallbackUri.data(), nullptr};
		gtk_selection_data_set_uris(data, uris);
		self->fUriTaken = true;
	}
}

bool GtkDragSource::DirectSave(GdkDragContext* context)
{
	GdkAtom type = GDK_NONE;
	gint format = 0;
	gint length = 0;
	guchar* value = nullptr;
	if (!gdk_property_get(gdk_drag_context_get_source_window(context),
			gdk_atom_intern_static_string(kDirectSaveAtom), GDK_NONE, 0, kMaxUriLength, FALSE,
			&type, &format, &length, &value)
		|| value == nullptr) {
		g_free(value);
		return false;
	}
	std::string uri(reinterpret_cast<const char*>(value), size_t(std::max(length, 0)));
	g_free(value);
	// A NUL inside the data would make c_str() below stop early and name a different file.
	if (format != 8 || uri.empty() || uri.find('\0') != std::string::npos)
		return false;
	gchar* host = nullptr;
	gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
	bool saved = false;
	if (path != nullptr && IsLocalHost(host) && path[0] == '/') {
		gchar* folder = g_path_get_dirname(path);
		gchar* name = g_path_get_basename(path);
		std::string safe = SafeName(name);
		// A name that SafeName would have to change is refused: saving under another name would
		// not match what the target asked for.
		saved = !safe.empty() && safe == name && MakeFile(folder, safe);
		g_free(folder);
		g_free(name);
	}
	g_free(host);
	g_free(path);
	return saved;
}

// True means that the empty file exists and the reply was sent, not that the contents are there:
// the dragging view writes those when it handles the message.
bool GtkDragSource::MakeFile(const std::string& folder, const std::string& name)
{
	std::string path = folder + "/" + name;
	// Never over a file that is there already.
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
	if (fd < 0)
		return false;
	close(fd);
	entry_ref directory;
	if (get_ref_for_path(folder.c_str(), &directory) != B_OK)
		return false;
	BMessage reply(B_COPY_TARGET);
	reply.AddString("be:types", kFileMimeType);
	reply.AddString("be:filetypes", fDrag.GetString("be:filetypes", ""));
	reply.AddString("name", name.c_str());
	reply.AddRef("directory", &directory);
	// The whole original drag travels inside the reply, so the view can tell which drag it is
	// answering.
	std::string flat = fDrag.Flatten();
	reply.AddData("_previous_", B_RAW_TYPE, flat.data(), ssize_t(flat.size()));
	return BMessenger::FromTokens(fReplyLooper, fReplyHandler, false).SendMessage(&reply) == B_OK;
}

void GtkDragSource::OnEnd(GtkWidget*, GdkDragContext*, gpointer data)
{
	static_cast<GtkDragSource*>(data)->Finish();
}

void GtkDragSource::Finish()
{
	if (!fActive)
		return;
	fActive = false;
	fArmed = false;
	// The file goes first because rmdir only removes an empty folder.
	if (!fFallbackFolder.empty() && !fUriTaken) {
		unlink((fFallbackFolder + "/" + fName).c_str());
		rmdir(fFallbackFolder.c_str());
	}
	fFallbackFolder.clear();
	// The position is relative to the area's window and stays 0, 0 when there is no window or
	// seat.
	gint x = 0;
	gint y = 0;
	GdkWindow* window = gtk_widget_get_window(fArea);
	GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(fArea));
	if (window != nullptr && seat != nullptr)
		gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);
	fEnded(BPoint(float(x), float(y)));
}
