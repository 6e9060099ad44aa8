#pragma once
// GtkDragSource: carries a kit drag that offers a file out of our windows
// to the desktop's (GTK thread only). A drag whose message names a file
// ("be:clip_name", "be:actions" with B_COPY_TARGET, "be:types" with
// B_FILE_MIME_TYPE) is armed when the kit starts it; once the pointer
// leaves all of our windows with the button held, it becomes a desktop
// drag offering:
// - XdndDirectSave0 (direct save): the drop target names the file by
//   setting that property on our window; we make the file empty and
//   exclusively there, send the dragging view the kit's B_COPY_TARGET
//   reply ("directory", "name", "_previous_") so it writes the contents,
//   and answer "S" (or "F" when the file could not be made);
// - text/uri-list, for targets without direct save: a file made the same
//   way in a private temporary folder when the drag leaves our windows
//   (removed again unless a target took its address: that one may still
//   be copying it when the drag ends, so it stays).
// When the desktop drag ends, the release is handed back to the kit window
// (ended), which drops the drag on our own window under the pointer, if
// any, as it always does.

#include <Message.h>
#include <Point.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>

class GtkDragSource {
public:
	GtkDragSource(GtkWidget* area, std::function<void(BPoint)> ended);
	~GtkDragSource();
	GtkDragSource(const GtkDragSource&) = delete;
	GtkDragSource& operator=(const GtkDragSource&) = delete;

	void Arm(const BMessage& drag, int32 replyLooper, int32 replyHandler);
	void Disarm();
	// Pointer motion with the primary button held.
	void Motion(GdkEventMotion* event);

private:
	static void OnBegin(GtkWidget*, GdkDragContext* context, gpointer self);
	static void OnDataGet(GtkWidget*, GdkDragContext* context, GtkSelectionData* data, guint info,
		guint time, gpointer self);
	static void OnEnd(GtkWidget*, GdkDragContext* context, gpointer self);
	static gboolean OnFailed(
		GtkWidget*, GdkDragContext* context, GtkDragResult result, gpointer self);

	// Makes folder/name exclusively and asks the dragging view to fill it.
	bool MakeFile(const std::string& folder, const std::string& name);
	bool DirectSave(GdkDragContext* context);
	void Finish();

	GtkWidget* fArea;
	std::function<void(BPoint)> fEnded;
	BMessage fDrag;
	std::string fName;
	int32 fReplyLooper = -1;
	int32 fReplyHandler = -1;
	bool fArmed = false;
	bool fActive = false;
	bool fUriTaken = false;
	std::string fFallbackFolder;
	std::string fFallbackUri;
};
