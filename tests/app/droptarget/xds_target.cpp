// A drop target for the drag-out test: a plain GTK window that takes a
// dragged file the way a file manager does. With "xds" it uses direct
// save when the source offers it (names the file by a file URL in the
// source window's XdndDirectSave0 property, then asks for the answer);
// with "uri" it only takes text/uri-list. It prints what happened:
//   READY                       the window is shown
//   PROPOSED <name>             the name the source proposed (direct save)
//   XDS <answer>                the source's answer: S, F or E
//   URI <uri>                   a file offered by address
//   xds_target FOLDER xds|uri X Y

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string gFolder;
bool gDirectSave = false;

GdkAtom DirectSaveAtom()
{
	return gdk_atom_intern_static_string("XdndDirectSave0");
}

gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
	GList* offered = gdk_drag_context_list_targets(context);
	bool offersDirectSave = g_list_find(offered, GDK_ATOM_TO_POINTER(DirectSaveAtom())) != nullptr;
	if (gDirectSave && offersDirectSave) {
		GdkWindow* source = gdk_drag_context_get_source_window(context);
		GdkAtom type = GDK_NONE;
		gint format = 0;
		gint length = 0;
		guchar* value = nullptr;
		std::string name;
		if (gdk_property_get(
				source, DirectSaveAtom(), GDK_NONE, 0, 4096, FALSE, &type, &format, &length, &value)
			&& value != nullptr)
			name.assign(reinterpret_cast<const char*>(value), size_t(length));
		g_free(value);
		printf("PROPOSED %s\n", name.c_str());
		fflush(stdout);
		std::string path = gFolder + "/" + name;
		gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
		gdk_property_change(source, DirectSaveAtom(), gdk_atom_intern_static_string("text/plain"),
			8, GDK_PROP_MODE_REPLACE, reinterpret_cast<const guchar*>(uri), gint(strlen(uri)));
		g_free(uri);
		gtk_drag_get_data(widget, context, DirectSaveAtom(), time);
	} else {
		gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
	}
	return TRUE;
}

void OnReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
	guint time, gpointer)
{
	if (gtk_selection_data_get_target(data) == DirectSaveAtom()) {
		gint length = gtk_selection_data_get_length(data);
		const guchar* bytes = gtk_selection_data_get_data(data);
		std::string answer =
			length > 0 ? std::string(reinterpret_cast<const char*>(bytes), size_t(length)) : "";
		printf("XDS %s\n", answer.c_str());
		gtk_drag_finish(context, answer == "S", FALSE, time);
	} else {
		gchar** uris = gtk_selection_data_get_uris(data);
		for (gchar** uri = uris; uri != nullptr && *uri != nullptr; uri++)
			printf("URI %s\n", *uri);
		g_strfreev(uris);
		gtk_drag_finish(context, TRUE, FALSE, time);
	}
	fflush(stdout);
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer)
{
	printf("READY\n");
	fflush(stdout);
	return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
	gtk_init(&argc, &argv);
	if (argc != 5) {
		fprintf(stderr, "usage: xds_target FOLDER xds|uri X Y\n");
		return 2;
	}
	gFolder = argv[1];
	gDirectSave = strcmp(argv[2], "xds") == 0;
	GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	gtk_window_set_title(GTK_WINDOW(window), "xds_target");
	gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
	gtk_window_move(GTK_WINDOW(window), atoi(argv[3]), atoi(argv[4]));
	GtkWidget* area = gtk_drawing_area_new();
	gtk_container_add(GTK_CONTAINER(window), area);
	static GtkTargetEntry targets[] = {
		{const_cast<gchar*>("XdndDirectSave0"), 0, 1},
		{const_cast<gchar*>("text/uri-list"), 0, 2},
	};
	gtk_drag_dest_set(area, GtkDestDefaults(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT),
		targets, 2, GDK_ACTION_COPY);
	g_signal_connect(area, "drag-drop", G_CALLBACK(OnDrop), nullptr);
	g_signal_connect(area, "drag-data-received", G_CALLBACK(OnReceived), nullptr);
	g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
	g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
	gtk_widget_show_all(window);
	gtk_main();
	return 0;
}
