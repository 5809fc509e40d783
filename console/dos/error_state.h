// The two error numbers of a program: the file error code (file and print operations)
// and the tool error number (directory and tool operations). An operation clears its
// number when it starts (operation_start.h); within one operation the first failure is
// kept.
#pragma once

void clear_file_error();
void fail_file_operation(int code);

void clear_tool_error();
void fail_tool_operation(int number);
