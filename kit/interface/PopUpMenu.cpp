#include "PopUpMenu.h"

#include "WindowPrivate.h"

#include <Looper.h>
#include "MenuItem.h"
#include "MenuSession.h"
#include <OS.h>
#include "Window.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
	: BMenu(name, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
	if (!radioMode)
		BMenu::SetRadioMode(false);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint screenWhere, bool deliversMessage, bool openAnyway, bool async)
{
	return Go(screenWhere, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint screenWhere, bool deliversMessage, bool, BRect, bool async)
{
	if (Window() != nullptr)
		return nullptr; // already open
	// Items without a target go to the window that opened the menu.
	BLooper* opener = BLooper::LooperForThread(find_thread(nullptr));
	_SetOwnerTarget(opener);
	if (async) {
		auto session =
			std::make_shared<MenuSession>(MenuSession::Kind::kAsync, BMessenger(), screenWhere);
		session->SetDeliversMessage(deliversMessage);
		// The opening window usually owns this menu: its quitting closes it.
		if (auto* window = dynamic_cast<BWindow*>(opener))
			BWindow::Private::AddMenuSession(window, session);
		session->Open(0, this, screenWhere, false);
		return nullptr;
	}
	auto session =
		std::make_shared<MenuSession>(MenuSession::Kind::kPopUp, BMessenger(), screenWhere);
	session->Open(0, this, screenWhere, false);
	// The caller may hold its window's lock: the menu never needs it.
	BMenuItem* item = session->Wait();
	if (item != nullptr) {
		if (item->Menu() != nullptr && item->Menu()->IsRadioMode())
			item->SetMarked(true);
		if (deliversMessage)
			item->Invoke();
	}
	return item;
}
