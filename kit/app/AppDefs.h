#pragma once
// Message codes of the platform itself. None of them may collide with the
// program's own codes, which are all printable four-character codes
// starting with a letter.

#include <SupportDefs.h>

enum : uint32 {
	B_ABOUT_REQUESTED = 0x5F414252,      // '_ABR'
	B_QUIT_REQUESTED = 0x5F515251,       // '_QRQ'
	B_REFS_RECEIVED = 0x5F524643,        // '_RRC'
	B_ARGV_RECEIVED = 0x5F415247,        // '_ARG'
	B_READY_TO_RUN = 0x5F524454,         // '_RTR'
	B_SILENT_RELAUNCH = 0x5F53524C,      // '_SRL': launched again, without files
	B_PULSE = 0x5F50554C,                // '_PUL'
	B_CANCEL = 0x5F434E43,               // '_CNC'
	B_NODE_MONITOR = 0x4E444D4E,         // 'NDMN'
	B_SIMPLE_DATA = 0x44415441,          // 'DATA'
	B_MIME_DATA = 0x4D494D45,            // 'MIME'
	B_COPY_TARGET = 0x44444350,          // 'DDCP'
	B_MOVE_TARGET = 0x4444504D,          // 'DDPM'
	B_TRASH_TARGET = 0x44445454,         // 'DDTT'
	B_CUT = 0x43435554,                  // 'CCUT'
	B_COPY = 0x434F5059,                 // 'COPY'
	B_PASTE = 0x50535445,                // 'PSTE'
	B_SELECT_ALL = 0x53414C4C,           // 'SALL'
	B_UNDO = 0x554E444F,                 // 'UNDO'
	B_NO_REPLY = 0x5F4E5250,             // '_NRP'
	B_MESSAGE_NOT_UNDERSTOOD = 0x5F4E5544, // '_NUD'
	B_CLIPBOARD_CHANGED = 0x434C4344,    // 'CLCD'

	// Input and window events, delivered by the display host.
	B_KEY_DOWN = 0x5F4B594B,             // '_KYD'
	B_KEY_UP = 0x5F4B5955,               // '_KYU'
	B_UNMAPPED_KEY_DOWN = 0x5F554B44,    // '_UKD'
	B_UNMAPPED_KEY_UP = 0x5F554B55,      // '_UKU'
	B_MODIFIERS_CHANGED = 0x5F4D4348,    // '_MCH'
	B_MOUSE_DOWN = 0x5F4D4457,           // '_MDN'
	B_MOUSE_UP = 0x5F4D5550,             // '_MUP'
	B_MOUSE_MOVED = 0x5F4D4D56,          // '_MMV'
	B_MOUSE_WHEEL_CHANGED = 0x5F4D5743,  // '_MWC'
	B_WINDOW_ACTIVATED = 0x5F414354,     // '_ACT'
	B_WINDOW_RESIZED = 0x5F575253,       // '_WRS'
	B_WINDOW_MOVED = 0x5F574D56,         // '_WMV'
	B_VIEW_RESIZED = 0x5F565253,         // '_VRS'
	B_VIEW_MOVED = 0x5F564D56,           // '_VMV'
	B_INPUT_METHOD_EVENT = 0x5F494D45,   // '_IME'
	B_SCREEN_CHANGED = 0x5F534343,       // '_SCC'
	B_WORKSPACE_ACTIVATED = 0x5F574143,  // '_WAC'
};
