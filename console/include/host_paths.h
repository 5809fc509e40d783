// Host path texts: the folder that holds a path, its last name, and a name in a folder.
#pragma once

#include <string>
#include <string_view>

// "/srv/bbs" for "/srv/bbs/UPLOADS"; "/" for "/UPLOADS" and for a name with no folder.
inline std::string host_parent(std::string_view path) {
    const std::size_t cut = path.rfind('/');
    return cut == 0 || cut == std::string_view::npos ? std::string("/") : std::string(path.substr(0, cut));
}

// "UPLOADS" for "/srv/bbs/UPLOADS"; the whole text when it has no slash.
inline std::string host_base_name(std::string_view path) {
    return std::string(path.substr(path.rfind('/') + 1));
}

// Appends a name to a folder's path, one slash between them ("/" and "x" give "/x").
inline void append_host_name(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

inline std::string host_join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    append_host_name(path, name);
    return path;
}
