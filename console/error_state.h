// The two error numbers of a program: the file error code (file and print operations)
// and the tool error number (directory and tool operations).
#pragma once

// A file operation clears the file error code when it starts; within one operation the
// first failure is kept.
void begin_file_operation();
void fail_file_operation(int code);
// Sets the file error code unless it already holds an earlier error (used outside a
// file operation, e.g. by the description line store of a program).
void note_file_error(int code);

void begin_tool_operation();
void fail_tool_operation(int number);
