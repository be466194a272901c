// The clipboard and the file-open dialog of the windows.
#include <memory>

#include "serde/json.h"
#include "serde/std_codecs.h"
#include "shell/window/native_window.h"

namespace fernwick::shell::window {
namespace {

// Holds what the answer needs while the dialog is open: run_open_dialog allocates it, and
// on_dialog_response takes it over and frees it.
struct DialogRequest {
  plugins::NativeShell::Done done;
  bool multiple = false;
};

// The caller owns both the list and its strings, so each name is freed once copied, and
// g_slist_free then releases only the nodes.
std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
  std::vector<std::string> files;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    files.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(names);
  return files;
}

// A response other than accept, such as Cancel or closing the dialog, leaves `files` empty and
// answers null. With `multiple` the answer is an array even for one file; otherwise it is a plain
// string.
void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
  std::vector<std::string> files;
  if (response == GTK_RESPONSE_ACCEPT) files = chosen_files(GTK_FILE_CHOOSER(dialog));
  // The names have to be read before this point, as the chooser goes away with its dialog.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (files.empty()) {
    request->done(command::Answer::null());
  } else if (request->multiple) {
    request->done(command::Answer::json(serde::to_json(files)));
  } else {
    request->done(command::Answer::json(serde::to_json(files.front())));
  }
}

void add_filters(GtkFileChooser* chooser, const std::vector<plugins::FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // The extension comes without its dot: "png" becomes the pattern "*.png".
      gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, file_filter);
  }
}

// `text` is null when the clipboard has nothing that can be read as text. GTK owns the string and
// keeps it only for this call, hence the copy.
void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<plugins::NativeShell::Done> done(static_cast<plugins::NativeShell::Done*>(data));
  (*done)(text == nullptr ? command::Answer::null()
                          : command::Answer::json(serde::to_json(std::string(text))));
}

}  // namespace

void read_clipboard_text(const plugins::NativeShell::Done& done) {
  // The text arrives later through the callback, so `done` is copied to the heap to outlive this
  // call; on_clipboard_text frees the copy.
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &on_clipboard_text,
                             new plugins::NativeShell::Done(done));
}

void write_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
}

// Returns as soon as the dialog is shown; `done` is called from on_dialog_response once the user
// has chosen or cancelled.
void run_open_dialog(GtkWidget* parent, const plugins::OpenDialogOptions& options,
                     plugins::NativeShell::Done done) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title.value_or("").c_str(), parent != nullptr ? GTK_WINDOW(parent) : nullptr,
      action, "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Only files with a local path can be picked, because chosen_files asks for file names and not
  // URIs.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  if (options.default_path) gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* request = new DialogRequest{std::move(done), options.multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(&on_dialog_response), request);
  gtk_widget_show(dialog);
}

}  // namespace fernwick::shell::window
