// The toolkit (GTK, GLib, wxWidgets, the X library) and fontconfig keep one-time allocations for
// the life of the process; the leak checker reads these however the tests are started.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgio-2.0\n"
           "leak:libpango\n"
           "leak:libwx_\n"
           "leak:libX11\n";
}
