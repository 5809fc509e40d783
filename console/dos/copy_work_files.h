// The hidden work files that copies grow in beside the file they are to replace (".copy-"
// and six more characters), for copy_file and for replace_file across file systems. A
// work file is locked while it is written, so remove_copy_leftovers takes only those
// whose program ended.
#pragma once

#include <string>

// A new, locked work file in the folder of final_path, where it can take that file's place
// in one rename; its descriptor (its path in work_path), or -1 with errno set.
int create_copy_work_file(const std::string& final_path, std::string& work_path);
