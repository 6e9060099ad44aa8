#pragma once
// Keys of the settings store, their defaults, and the names of the folders
// below the settings folder. The key strings are stored in the settings
// file, so they may never change.
//
// The settings folder itself is found at run time: the user settings folder
// (find_directory(B_USER_SETTINGS_DIRECTORY)) followed by kSETTING_DIR_NAME.
// SettingPath() and SettingFile() in Util.h answer the full paths.

#include <Rect.h>
#include <SupportDefs.h>

// Folders and files.
inline constexpr char kSETTING_DIR_NAME[] = "Zizarodo"; // in the user settings folder
inline constexpr char kSETTING_FILE_NAME[] = "settings"; // in the settings folder
inline constexpr char kBBS_DIR_NAME[] = "BBS"; // board-menu cache, one file per reader
inline constexpr char kCACHE_DIR_NAME[] = "2chCache"; // board cache root, one folder per board URI
inline constexpr char kBOOKMARK_SUBDIR_NAME[] = "Bookmarks"; // in the settings folder
// The bookmark folder as reached from the user settings folder.
inline constexpr char kBOOKMARK_DIR_NAME[] = "Zizarodo/Bookmarks";
inline constexpr char kSUBJECT_FILE_NAME[] = "subject.txt"; // in a board folder

// Window geometry.
inline constexpr char kSETTING_WINDOW_RECT[] = "WindowRect"; // rect
inline constexpr char kSETTING_H_SPLITTER_POINT[] = "HPos"; // point
inline constexpr char kSETTING_V_SPLITTER_POINT[] = "VPos"; // point
inline constexpr char kSETTING_THREADLIST[] = "ThreadList"; // message: column state
inline constexpr char kSETTING_THREADWRITEWINDOW[] = "ThreadWriteWindow"; // point
// Dialogs store their left-top corner under their window title (point).
inline constexpr char kFIND_WINDOW_TITLE[] = "Find";
inline constexpr char kJUMP_WINDOW_TITLE[] = "Jump";
inline constexpr char kPREF_WINDOW_TITLE[] = "Zozo設定";

// General.
inline constexpr char kSETTING_OFFLINE[] = "OffLine"; // bool
inline constexpr char kSETTING_BBS_NAME[] = "BBSName"; // string
inline constexpr char kSETTING_BBS_SOURCE[] = "BBSSource"; // string: [scheme]host[:port]/path
// Where the user was at quit, shown again at the next start; a missing key
// starts as a first run does.
inline constexpr char kSETTING_LAST_SERVICE[] = "LastService"; // string: a reader's name
inline constexpr char kSETTING_LAST_BOARD[] = "LastBoard"; // string: HOST/DIR/
inline constexpr char kSETTING_LAST_THREAD[] = "LastThread"; // string: KEY.dat or KEY.cgi
inline constexpr const char* GENERAL_CHANNEL = kSETTING_BBS_NAME;
inline constexpr const char* GENERAL_BBSURL = kSETTING_BBS_SOURCE;
inline constexpr char GENERAL_LINKPROXY[] = "linkproxy"; // string, no default
inline constexpr char GENERAL_PROXY[] = "proxy"; // string, no default
inline constexpr char GENERAL_PORT[] = "port"; // string, no default
inline constexpr char kSETTING_USER_AGENT[] = "UserAgent"; // string: every request's
inline constexpr char kSETTING_POST_TIME_OFFSET[] = "PostTimeOffset"; // string: seconds
inline constexpr char kSETTING_REQUEST_DEADLINE[] = "RequestDeadline"; // int32: seconds per fetch

// Display. Sizes, counts and radio states are stored as strings.
inline constexpr char DISPLAY_BOARD_FONT_NAME[] = "board_font_name";
inline constexpr char DISPLAY_BOARD_FONT_SIZE[] = "board_font_size";
inline constexpr char DISPLAY_RESLIST_FONT_NAME[] = "reslist_font_name";
inline constexpr char DISPLAY_RESLIST_FONT_SIZE[] = "reslist_font_size";
inline constexpr char DISPLAY_RES_FONT_NAME[] = "res_font_name";
inline constexpr char DISPLAY_RES_FONT_SIZE[] = "res_font_size";
inline constexpr char DISPLAY_ALL_THREAD[] = "res_disp_all"; // "0" or "1"
inline constexpr char DISPLAY_FIRST_THREAD[] = "res_disp_first"; // "0" or "1"
inline constexpr char DISPLAY_LAST_THREAD[] = "res_disp_last"; // "0" or "1"
inline constexpr char DISPLAY_THREAD_RANGE[] = "res_disp_range"; // a count

// Defaults written when no settings file could be loaded. "HPos" and
// "VPos" depend on the plain font; see a2chViewer::MakeDefault.
inline constexpr BRect kDEFAULT_WINDOW_RECT(50, 30, 620, 400);
inline constexpr bool kDEFAULT_OFFLINE = true;
inline constexpr char kDEFAULT_BBS_NAME[] = "2ch";
inline constexpr char kDEFAULT_BBS_SOURCE[] = "https://menu.5ch.io/bbsmenu.html";
inline constexpr char kDEFAULT_FONT_NAME[] = "Haru";
inline constexpr char kDEFAULT_BOARD_FONT_SIZE[] = "10";
inline constexpr char kDEFAULT_RESLIST_FONT_SIZE[] = "11";
inline constexpr char kDEFAULT_RES_FONT_SIZE[] = "12";
inline constexpr char kDEFAULT_DISP_ALL[] = "0";
inline constexpr char kDEFAULT_DISP_FIRST[] = "0";
inline constexpr char kDEFAULT_DISP_LAST[] = "1";
inline constexpr char kDEFAULT_THREAD_RANGE[] = "100";
inline constexpr char kDEFAULT_USER_AGENT[] = "Monazilla/1.00 Zozo/20060529";
// A post's time field is the current time less this many seconds.
inline constexpr char kDEFAULT_POST_TIME_OFFSET[] = "100";
inline constexpr int32 kDEFAULT_REQUEST_DEADLINE = 120;
