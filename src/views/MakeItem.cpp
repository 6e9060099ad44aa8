/*
 * Builds a menu item that owns its command message, then aims it at target.
 */
#include "MakeItem.h"

#include <Message.h>
#include <MenuItem.h>

BMenuItem* MakeItem(
	BHandler* target, const char* label, uint32 command, char shortcut, uint32 modifiers)
{
	auto* item = new BMenuItem(label, new BMessage(command), shortcut, modifiers);
	item->SetTarget(target);
	return item;
}
