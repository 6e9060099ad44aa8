// The GTK host: its thread, the window requests and the desktop services
// (clipboard, bell, screen size).

#include "GtkDisplay.h"
#include <HostFactories.h>

#include <Beep.h>
#include <Clipboard.h>
#include "GtkWindowPeer.h"
#include <HostPeer.h>
#include <Message.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>

// The built-in plain theme (PlainTheme.gresource.xml).
extern "C" void zz_plain_theme_register_resource(void);

namespace {

std::atomic<GtkDisplay*> sDisplay{nullptr};
// Run writes it before it reports to Start, so whoever continues after Start reads a settled
// value.
std::thread::id sGtkThread;
// GTK looks for a theme named in GTK_THEME among its built-in resources
// first: ours is there.
constexpr char kPlainTheme[] = "ZizarodoPlain";
// Tells Run that GTK_THEME was set here and not by the user, so that only our own value is removed
// again.
bool sPlainTheme = false;

// May be called from any thread, as the GDK call itself is posted to the GTK thread.
void Bell()
{
	GtkDisplay::RunOnGtk([] { gdk_display_beep(gdk_display_get_default()); });
}

} // namespace

DisplayHost* create_gtk_host(std::string* error)
{
	// Absolute placement of pop-ups needs X11 (XWayland on Wayland).
	setenv("GDK_BACKEND", "x11", 0);
	// Everything is drawn with Cairo on image surfaces: without this GDK
	// loads and sets up the GL driver when it opens the display, only to
	// pick visuals for GL, which costs more start-up than all our windows.
	setenv("GDK_GL", "disable", 0);
	// GTK parses its whole default theme (some thousands of CSS rules, a
	// fifth of our start-up) for the first window, whose pixels we draw
	// ourselves. Unless the user chose a theme, a plain one stands in; the
	// variable goes once GTK has read it, so programs we start do not
	// inherit it.
	if (std::getenv("GTK_THEME") == nullptr) {
		setenv("GTK_THEME", kPlainTheme, 1);
		sPlainTheme = true;
	}
	auto* display = new GtkDisplay;
	if (!display->Start(error)) {
		delete display;
		return nullptr;
	}
	return display;
}

GtkDisplay::GtkDisplay() = default;

GtkDisplay::~GtkDisplay()
{
	// Destroying a std::thread that is still joinable ends the program, so a thread still in its
	// main loop is let go.
	if (fThread.joinable())
		fThread.detach();
}

// Starts the GTK thread and blocks until Run reports through the promise. Run reports once on
// either path: false before it returns, or true just before it enters the main loop.
bool GtkDisplay::Start(std::string* error)
{
	std::promise<bool> started;
	std::future<bool> result = started.get_future();
	fThread =
		std::thread([this, &started] { Run([&started](bool ok) { started.set_value(ok); }); });
	// The caller waits, so gtk_init_check (which calls setlocale) runs
	// while no other thread does anything.
	if (!result.get()) {
		// Run returns right after reporting failure, so this join is short, and it leaves nothing
		// to detach when the caller deletes the display.
		fThread.join();
		if (error != nullptr)
			*error = "gtk_init_check failed (is the display reachable?)";
		return false;
	}
	sDisplay.store(this);
	return true;
}

void GtkDisplay::Run(std::function<void(bool)> ready)
{
	sGtkThread = std::this_thread::get_id();
	// Has to come before the settings are made below, or the plain theme's name would not be found
	// among the resources.
	zz_plain_theme_register_resource();
	bool opened = gtk_init_check(nullptr, nullptr);
	// The settings read the theme's name once, when they are made.
	if (opened)
		gtk_settings_get_default();
	// Done on failure as well, so the variable does not stay behind in the environment.
	if (sPlainTheme) {
		unsetenv("GTK_THEME");
		sPlainTheme = false;
	}
	if (!opened) {
		ready(false);
		return;
	}
	GdkDisplay* display = gdk_display_get_default();
	// Filled before ready(true), so ScreenFrame has its answer as soon as Start returns.
	UpdateMonitors();
	// The plus turns the captureless lambda into a plain function pointer, which the G_CALLBACK
	// cast needs.
	auto changed = +[](GdkDisplay*, GdkMonitor*, gpointer self) {
		static_cast<GtkDisplay*>(self)->UpdateMonitors();
	};
	g_signal_connect(display, "monitor-added", G_CALLBACK(changed), this);
	g_signal_connect(display, "monitor-removed", G_CALLBACK(changed), this);
	ready(true);
	// Blocks here for the life of the loop; the jobs posted by RunOnGtk run inside it.
	gtk_main();
}

void GtkDisplay::Started(BApplication*)
{
	set_beep_hook(&Bell);
	InstallClipboardHooks();
}

// Posts work to the GTK main loop and returns without waiting, even when called on the GTK thread
// itself. Jobs share one priority and so run in the order they were posted, which lets a window's
// creation run before later requests for it. Work must own what it captures, since the caller may
// be long gone when it runs.
void GtkDisplay::RunOnGtk(std::function<void()> work)
{
	auto* job = new std::function<void()>(std::move(work));
	g_idle_add_full(
		G_PRIORITY_DEFAULT,
		[](gpointer data) -> gboolean {
			(*static_cast<std::function<void()>*>(data))();
			// Makes the job run once; GLib then calls the last function, which frees it.
			return G_SOURCE_REMOVE;
		},
		job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool GtkDisplay::OnGtkThread()
{
	return std::this_thread::get_id() == sGtkThread;
}

// Call this on the GTK thread: fPeers has no lock and is changed by jobs running there. The
// nullptr for an unknown token lets a request that arrives after its window has gone do nothing.
GtkWindowPeer* GtkDisplay::PeerFor(int32 token)
{
	auto it = fPeers.find(token);
	return it == fPeers.end() ? nullptr : it->second;
}

// Keeps fMenus as a stack of open menus whose last entry holds the grab. Opening B over A releases
// A, pushes B and grabs for B; closing B releases it, removes it and gives the grab back to A.
void GtkDisplay::MenuShown(GtkWindowPeer* peer, bool shown)
{
	if (!fMenus.empty())
		fMenus.back()->Grab(false);
	// Removing the peer first keeps it in the stack once, and moves it to the top if it is shown
	// again.
	fMenus.erase(std::remove(fMenus.begin(), fMenus.end(), peer), fMenus.end());
	if (shown)
		fMenus.push_back(peer);
	// The topmost open menu takes the pointer and the keys.
	if (!fMenus.empty())
		fMenus.back()->Grab(true);
}

void GtkDisplay::WindowCreated(const std::shared_ptr<HostPeer>& peer)
{
	// The captured shared_ptr keeps the HostPeer alive until the job has built the GTK window for
	// it.
	RunOnGtk([this, peer] { fPeers[peer->Token()] = new GtkWindowPeer(this, peer); });
}

void GtkDisplay::WindowDestroyed(const std::shared_ptr<HostPeer>& peer)
{
	int32 token = peer->Token();
	RunOnGtk([this, token] {
		GtkWindowPeer* window = PeerFor(token);
		if (window == nullptr)
			return;
		fPeers.erase(token);
		// Must precede the delete, because MenuShown may still call Grab on this window and must
		// take its pointer out of fMenus.
		if (window->IsMenu())
			MenuShown(window, false);
		delete window;
	});
}

void GtkDisplay::ShowWindow(BWindow*, const std::shared_ptr<HostPeer>& peer, bool show)
{
	int32 token = peer->Token();
	RunOnGtk([this, token, show] {
		if (GtkWindowPeer* window = PeerFor(token)) {
			window->Show(show);
			// A hidden menu gives up its place, so the menu below it gets the grab back.
			if (window->IsMenu() && !show)
				MenuShown(window, false);
		}
	});
}

void GtkDisplay::ActivateWindow(const std::shared_ptr<HostPeer>& peer)
{
	int32 token = peer->Token();
	RunOnGtk([this, token] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->Present();
	});
}

void GtkDisplay::SetTitle(const std::shared_ptr<HostPeer>& peer, const char* title)
{
	int32 token = peer->Token();
	// Copied because the caller's title may not outlive this call, while the job runs later.
	std::string text = title ? title : "";
	RunOnGtk([this, token, text] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->SetTitle(text.c_str());
	});
}

void GtkDisplay::SetFrame(const std::shared_ptr<HostPeer>& peer, BRect frame)
{
	int32 token = peer->Token();
	RunOnGtk([this, token, frame] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->SetFrame(frame);
	});
}

void GtkDisplay::SetSizeLimits(const std::shared_ptr<HostPeer>& peer, float minWidth,
	float maxWidth, float minHeight, float maxHeight)
{
	int32 token = peer->Token();
	RunOnGtk([=, this] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
	});
}

void GtkDisplay::FrameReady(const std::shared_ptr<HostPeer>& peer, BRect dirty)
{
	int32 token = peer->Token();
	RunOnGtk([this, token, dirty] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->Repaint(dirty);
	});
}

void GtkDisplay::SetCursor(const std::shared_ptr<HostPeer>& peer, int32 cursor)
{
	int32 token = peer->Token();
	RunOnGtk([this, token, cursor] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->SetCursor(cursor);
	});
}

void GtkDisplay::DragStarted(const std::shared_ptr<HostPeer>& peer, const BMessage& drag,
	int32 replyLooper, int32 replyHandler)
{
	int32 token = peer->Token();
	// The job needs its own copy of the message, since drag belongs to the caller. The shared_ptr
	// lets copies of the job share that one message.
	auto copy = std::make_shared<BMessage>(drag);
	RunOnGtk([this, token, copy, replyLooper, replyHandler] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->DragSource().Arm(*copy, replyLooper, replyHandler);
	});
}

void GtkDisplay::DragEnded(const std::shared_ptr<HostPeer>& peer)
{
	int32 token = peer->Token();
	RunOnGtk([this, token] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->DragSource().Disarm();
	});
}

void GtkDisplay::SetInputMethodArea(const std::shared_ptr<HostPeer>& peer, BRect rect)
{
	int32 token = peer->Token();
	RunOnGtk([this, token, rect] {
		if (GtkWindowPeer* window = PeerFor(token))
			window->SetInputMethodArea(rect);
	});
}

void GtkDisplay::UpdateMonitors()
{
	GdkDisplay* display = gdk_display_get_default();
	auto frameOf = [](GdkMonitor* monitor) {
		GdkRectangle area;
		gdk_monitor_get_geometry(monitor, &area);
		// BRect includes its right and bottom edges, so a monitor 1920 wide at x 0 spans 0 to
		// 1919.
		return BRect(area.x, area.y, area.x + area.width - 1, area.y + area.height - 1);
	};
	std::vector<BRect> monitors;
	for (int i = 0; i < gdk_display_get_n_monitors(display); i++) {
		if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
			monitors.push_back(frameOf(monitor));
	}
	GdkMonitor* primary = gdk_display_get_primary_monitor(display);
	// Locked only after the GDK queries, so threads asking for a screen frame wait just for the
	// copying.
	std::lock_guard<std::mutex> guard(fMutex);
	fMonitors = monitors;
	// Without a primary monitor the first one counts as the screen; with no monitor at all the
	// last known frame stays.
	if (primary != nullptr)
		fScreen = frameOf(primary);
	else if (!monitors.empty())
		fScreen = monitors.front();
}

BRect GtkDisplay::ScreenFrame() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fScreen;
}

// Answers the monitor that contains point, else the nearest one, or the main screen frame when no
// monitors are known.
BRect GtkDisplay::ScreenFrameAt(BPoint point) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	BRect nearest = fScreen;
	float best = -1;
	for (const BRect& monitor : fMonitors) {
		if (monitor.Contains(point))
			return monitor;
		// The distance along an axis is 0 while the point lies within the monitor's span. For x
		// 4000, monitors spanning 0 to 1919 and 1920 to 3839 give 2081 and 161, so the second
		// wins. Squared distances order the same way, so no root is needed.
		float dx = std::max({monitor.left - point.x, 0.0f, point.x - monitor.right});
		float dy = std::max({monitor.top - point.y, 0.0f, point.y - monitor.bottom});
		float distance = dx * dx + dy * dy;
		if (best < 0 || distance < best) {
			best = distance;
			nearest = monitor;
		}
	}
	return nearest;
}

void GtkDisplay::Beep()
{
	Bell();
}

// Connects the kit's two clipboards to the desktop's. A commit to either one is copied out as
// text, but only be_clipboard also gets a fetch hook that reads text back in.
void GtkDisplay::InstallClipboardHooks()
{
	BClipboard::Hooks selection;
	selection.committed = [](const BMessage& data) {
		const void* bytes = nullptr;
		ssize_t size = 0;
		// A commit without plain text leaves the desktop's selection as it was.
		if (data.FindData("text/plain", B_MIME_TYPE, &bytes, &size) != B_OK)
			return;
		// The bytes belong to the message, so the text is copied before the job is posted; the
		// explicit size means no terminator is needed.
		std::string text(static_cast<const char*>(bytes), size_t(size));
		RunOnGtk([text] {
			GtkClipboard* primary = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
			gtk_clipboard_set_text(primary, text.data(), gint(text.size()));
		});
	};
	be_selection->SetHooks(std::move(selection));

	BClipboard::Hooks hooks;
	hooks.committed = [](const BMessage& data) {
		const void* bytes = nullptr;
		ssize_t size = 0;
		if (data.FindData("text/plain", B_MIME_TYPE, &bytes, &size) != B_OK)
			return;
		std::string text(static_cast<const char*>(bytes), size_t(size));
		RunOnGtk([text] {
			GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
			gtk_clipboard_set_text(clipboard, text.data(), gint(text.size()));
		});
	};
	// Asks the GTK thread for the desktop's text and waits up to a second for it. On false, into
	// is left untouched.
	hooks.fetch = [](BMessage* into) -> bool {
		// The GTK thread never waits for itself.
		if (OnGtkThread())
			return false;
		struct Request {
			std::mutex mutex;
			std::condition_variable done;
			bool finished = false;
			bool have = false;
			std::string text;
		};
		// Shared by both threads because the reply may come after the wait below has timed out and
		// this function has returned.
		auto request = std::make_shared<Request>();
		RunOnGtk([request] {
			// The C callback carries a single pointer, so a shared_ptr on the heap holds the
			// request for it until the callback deletes it.
			auto* hold = new std::shared_ptr<Request>(request);
			gtk_clipboard_request_text(
				gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
				[](GtkClipboard*, const gchar* text, gpointer data) {
					auto* held = static_cast<std::shared_ptr<Request>*>(data);
					{
						// The fields are set together under the lock, which is released before the
						// notify so the woken thread can take it at once.
						std::lock_guard<std::mutex> guard((*held)->mutex);
						(*held)->finished = true;
						if (text != nullptr) {
							(*held)->have = true;
							(*held)->text = text;
						}
					}
					(*held)->done.notify_all();
					delete held;
				},
				hold);
		});
		std::unique_lock<std::mutex> lock(request->mutex);
		// The predicate covers a reply that arrived before the wait began, as well as spurious
		// wake-ups. After a timeout have is still false, so the fetch fails like one that found no
		// text.
		request->done.wait_for(lock, std::chrono::seconds(1), [&] { return request->finished; });
		if (!request->have)
			return false;
		// Emptied only once there is text to put in, so stale data in other formats does not
		// remain beside it.
		into->MakeEmpty();
		into->AddData(
			"text/plain", B_MIME_TYPE, request->text.data(), ssize_t(request->text.size()));
		return true;
	};
	be_clipboard->SetHooks(std::move(hooks));
}
