// libzip, loaded when the upload view first opens an archive rather than at every start:
// with the libraries it needs (libcrypto above all) it would cost every run of SORTDESK
// some milliseconds and a megabyte and a half, for a view most runs never open.
#pragma once

#include <string>

#include <zip.h>

// The calls the upload view makes, with libzip's own types.
struct ZipLibrary {
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_set) error_set = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_to_data) error_to_data = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_source_function_create) source_function_create = nullptr;
    decltype(&::zip_source_make_command_bitmap) source_make_command_bitmap = nullptr;
    decltype(&::zip_source_seek_compute_offset) source_seek_compute_offset = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
};

// The library, loaded on the first call; null when it cannot be loaded, with the reason
// in problem ("" otherwise).
const ZipLibrary* zip_library(std::string& problem);
