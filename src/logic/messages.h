#pragma once
// Message codes and field names shared by every component. A code is the
// big-endian value of its four characters ('MOTH' = 0x4D4F5448); case and
// spaces count. These values travel between windows and are stored inside
// the settings file ("ThreadList"), so none of them may ever change.

#include <SupportDefs.h>

enum : uint32 {
	// Menus and application commands.
	kMENU_FILE_NEWWINDOW = FourCC("MNEW"),
	kMENU_FILE_OFFLINE = FourCC("MOFF"),
	kMENU_EDIT_FIND = FourCC("MEFD"),
	kMENU_EDIT_FINDAGAIN = FourCC("MEFG"),
	kMENU_EDIT_OPENPREFERNCE = FourCC("MEPR"),
	kMENU_BOARDLIST_REFREASH = FourCC("MBRF"),
	kMENU_BOARDLIST_EXPANDALL = FourCC("MBEA"),
	kMENU_BOARDLIST_COLLAPSEALL = FourCC("MBCA"),
	kMENU_THREADLIST_REFREASH = FourCC("MTLR"),
	kMENU_THREAD_REFREASH = FourCC("NPRL"),
	kMENU_THREAD_JUMP = FourCC("MTJP"),
	kMENU_THREAD_GO_TOP100 = FourCC("GOT1"),
	kMENU_THREAD_GO_LAST100 = FourCC("GOL5"),
	kMENU_THREAD_GO_PREV100 = FourCC("GOPR"),
	kMENU_THREAD_GO_NEXT100 = FourCC("GONT"),
	kMENU_THREAD_SHOW_All = FourCC("MTSA"),
	kMENU_THREAD_GO_NEW = FourCC("MTnw"), // "新着へ移動": to the first new response
	kMENU_THREAD_OPEN_WEBBROWER = FourCC("MTOW"),
	kMENU_BOOKMARK_ADD = FourCC("MBAD"),
	kMENU_BOOKMARK_SHOW = FourCC("MBSW"),
	kMENU_HELP = FourCC("MHLP"),
	kNOT_INPLEMENTED = FourCC("NINP"),
	kMEG_WRITE_BUTTON = FourCC("SWRT"),
	kMEG_ONOFF_BUTTON = FourCC("SOOF"),
	kMSG_CLOSE_WRITE_WINDOW = FourCC("CLWW"),
	kMSG_STATUS_MESSAGE = FourCC("SMSG"),
	kMSG_FIND = FourCC("find"),
	kMSG_JUMP = FourCC("jump"),
	kMSG_BOOKMARK = FourCC("Book"),
	// The empty description request the main window hands to the focused
	// pane; the pane fills it for the bookmark manager.
	kMSG_QUERY = FourCC("qury"),

	// Between the panes.
	kBBSCHANGE = FourCC("kBBS"),
	kMSG_BOARDLIST_INVOCATION = FourCC("MBIV"),
	kMSG_BOARDLIST_SHOWN = FourCC("MBLs"), // board pane → its window: the first list is in
	kMSG_OPEN_BOARD = FourCC("MOBD"),
	kMSG_THREADLIST_INVOCATION = FourCC("MTHL"),
	kMSG_OPEN_THREAD = FourCC("MOTH"),
	kMSG_UPDATE_THREADCOUNT = FourCC("uThr"),
	kMSG_BORN_BABY = FourCC("Baby"),
	kMSG_THREAD_END = FourCC("Tend"),
	kMSG_COPY_LOCATION = FourCC("Clca"),
	kMSG_COPY_THREAD = FourCC("Cthd"),
	kMSG_GOOGLE = FourCC("Ggle"),
	kMSG_MOUSE_DOWN_MOVE = FourCC("Drag"),
	kMSG_MOUSE_UP = FourCC("Mup "),
	kMSG_EXITED_VIEW = FourCC("Vout"),

	// Inside dialogs.
	kOKBUTTON = FourCC("kOKB"),
	kCANSELBUTTON = FourCC("kCLB"),
	kFINDTEXT = FourCC("kFTT"),
	kJUMPTEXT = FourCC("kJTT"),
	kRADIO1 = FourCC("kRB1"),
	kRADIO2 = FourCC("kRB2"),
	kRADIO3 = FourCC("kRB3"),
	kCONTROL_CHANGED = FourCC("kDPY"),
	kUPDATEPREFS = FourCC("kPRF"),
	kMSG_CLEAR_ALL_CACHE = FourCC("MCAC"),
	kNAMETEXT = FourCC("kNAM"),
	kMAILTEXT = FourCC("kMAL"),
};

// Field names.
inline constexpr char kFIELD_FINDTHIS[] = "findthis"; // 'find': string
inline constexpr char kFIELD_TARGETVIEW[] = "targetview"; // 'find': int32, a find_target
inline constexpr char kFIELD_JUMP[] = "jump"; // 'jump': int32, response number > 0
inline constexpr char kFIELD_URL[] = "url"; // 'Book', 'MOTH', 'qury': string
inline constexpr char kFIELD_URI[] = "uri"; // 'MOBD': board URI
inline constexpr char kFIELD_DAT[] = "dat"; // 'MBIV', 'MOBD', 'MOTH', 'qury', 'uThr': dat name
inline constexpr char kFIELD_NO[] = "no"; // 'MOTH', 'qury': int32 row number
inline constexpr char kFIELD_READ[] = "read"; // 'MOTH', 'qury': int32 responses cached
inline constexpr char kFIELD_TITLE[] = "title"; // 'MOTH', 'qury': string
inline constexpr char kFIELD_HOST[] = "host"; // 'MOTH', 'qury': board URI
inline constexpr char kFIELD_SURE[] = "sure"; // 'SWRT': the open thread's 'MOTH'
inline constexpr char kFIELD_THREAD_NO[] = "thread_no"; // 'uThr', 'Baby': int32
inline constexpr char kFIELD_PAST_LOG[] =
	"pastlog"; // 'uThr': bool, the copy came from the past-log store
inline constexpr char kFIELD_MESSAGE[] = "message"; // 'SMSG': status text
inline constexpr char kFIELD_TEXT[] = "text"; // 'Clca', 'Cthd': clipboard text
inline constexpr char kFIELD_SELECTED[] = "selected"; // 'Ggle': text to search the web for
inline constexpr char kFIELD_POINT[] = "point"; // 'Drag': BPoint
inline constexpr char kFIELD_SOURCE[] = "source"; // 'kBBS', 'kDPY', 'kOKB': invoking control
inline constexpr char kFIELD_REFS[] = "refs"; // refs received: entry_ref

// Values of "targetview" in 'find': the pane that searches.
enum find_target : int32 {
	FIND_IN_THREAD = 0,
	FIND_IN_THREADLIST = 1,
	FIND_IN_BOARDLIST = 2,
};
