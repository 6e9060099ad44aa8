#include "Cursor.h"

#include "HostPeer.h"
#include "InterfacePrivate.h"
#include "Window.h"

#include <atomic>

namespace {
const BCursor kSystemDefault(B_CURSOR_ID_SYSTEM_DEFAULT);
const BCursor kIBeam(B_CURSOR_ID_I_BEAM);
// An id, not the pointer: the caller's BCursor may be a temporary.
std::atomic<int32> sAppCursor{0};
} // namespace

int32 app_cursor_id()
{
	return sAppCursor.load();
}

void set_app_cursor(const BCursor* cursor)
{
	sAppCursor.store(cursor != nullptr ? int32(cursor->ID()) : 0);
	// Each window picks the shape for the view under the pointer itself,
	// on its own thread.
	for (const auto& peer : HostPeer::LivePeers()) {
		if (!peer->IsMenu())
			peer->Messenger().SendMessage(BWindow::kCursorChanged);
	}
}

const BCursor* B_CURSOR_SYSTEM_DEFAULT = &kSystemDefault;
const BCursor* B_CURSOR_I_BEAM = &kIBeam;
