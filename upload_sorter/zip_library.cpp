/*
 * Opens libzip at run time and fills a table of its functions by symbol name. The first call of
 * zip_library does the work and keeps the outcome, table or error text, in function statics. Later
 * calls only report that outcome again.
 */
#include "zip_library.h"

#include <dlfcn.h>

namespace {

// Call is deduced from the table field, so the pointer takes the type zip.h declares. The cast
// checks nothing: name must belong to that same field.
template <typename Call>
bool found(void* handle, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(handle, name));
    return call != nullptr;
}

bool loadInto(void* handle, ZipLibrary& z) {
    // The chain stops at the first missing symbol, so the dlerror text read afterwards is about
    // that one; later fields stay null.
    return found(handle, "zip_discard", z.discard) && found(handle, "zip_error_fini", z.error_fini) &&
           found(handle, "zip_error_init", z.error_init) && found(handle, "zip_error_set", z.error_set) &&
           found(handle, "zip_error_strerror", z.error_strerror) &&
           found(handle, "zip_error_to_data", z.error_to_data) && found(handle, "zip_fclose", z.fclose) &&
           found(handle, "zip_file_strerror", z.file_strerror) &&
           found(handle, "zip_fopen_index", z.fopen_index) && found(handle, "zip_fread", z.fread) &&
           found(handle, "zip_get_num_entries", z.get_num_entries) &&
           found(handle, "zip_open_from_source", z.open_from_source) &&
           found(handle, "zip_source_free", z.source_free) &&
           found(handle, "zip_source_function_create", z.source_function_create) &&
           found(handle, "zip_source_make_command_bitmap", z.source_make_command_bitmap) &&
           found(handle, "zip_source_seek_compute_offset", z.source_seek_compute_offset) &&
           found(handle, "zip_stat_index", z.stat_index) && found(handle, "zip_stat_init", z.stat_init) &&
           found(handle, "zip_strerror", z.strerror);
}

}  // namespace

const ZipLibrary* zip_library(std::string& problem) {
    static ZipLibrary library;
    static std::string loadProblem;
    // A static's initializer runs once, even with concurrent first callers, so a failed load is
    // not retried.
    static const bool loaded = [] {
        // The library this program was built with (its soname), looked up as the system
        // looks up any the program needs.
        void* handle = dlopen(MARSHLIGHT_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr && loadInto(handle, library)) return true;
        const char* why = dlerror();
        loadProblem = std::string("the archive library " MARSHLIGHT_LIBZIP_SONAME " cannot be loaded") +
                      (why != nullptr ? std::string(": ") + why : std::string());
        return false;
    }();
    problem = loaded ? "" : loadProblem;
    // A partly filled table is withheld here.
    return loaded ? &library : nullptr;
}
