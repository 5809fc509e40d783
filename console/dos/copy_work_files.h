// The hidden work files that copies grow in beside the file they are to replace (".copy-"
// and six more characters, a held copy's number after them), for copy_file and for
// replace_file across file systems. A work file is locked while it is written, so
// remove_copy_leftovers takes only those whose program ended.
#pragma once

#include <cstddef>
#include <string>

// A new, locked work file in the folder of final_path, where it can take that file's place
// in one rename; its descriptor (its path in work_path), or -1 with errno set. held is the
// copy's place among the copies held to be placed together (hold_copies), 0 for a copy on
// its own: the marked name of a held copy after the first ends in "-" and that number.
int create_copy_work_file(const std::string& final_path, std::string& work_path, std::size_t held = 0);
