#include "host_files.h"

#include <climits>
#include <cstdlib>

#include "dos_names.h"

std::string host_path_of(std::string_view dos_name) {
    ResolvedName resolved;
    return resolve_name(dos_name, resolved) == 0 ? resolved.path : std::string();
}

bool on_a_drive(const std::string& host_path) { return !dos_name_of_host_path(host_path).empty(); }

bool existing_host_path(std::string_view dos_name, std::string& host_path) {
    ResolvedName resolved;
    if (resolve_name(dos_name, resolved) != 0 || !resolved.exists)
        return false;
    host_path = resolved.path;
    return true;
}

std::string followed_host_path(const std::string& host_path) {
    char real[PATH_MAX];
    return realpath(host_path.c_str(), real) != nullptr ? std::string(real) : host_path;
}
