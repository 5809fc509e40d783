// The two error numbers of a program: the file error code (file and print operations)
// and the tool error number (directory and tool operations).
#pragma once

// A file operation clears the file error code when it starts; within one operation the
// first failure is kept.
void begin_file_operation();
// A print to the screen (standard output) is a file operation too, but one that lets
// held output and the screen's drawing wait (terminal.h).
void begin_screen_print();
void fail_file_operation(int code);

void begin_tool_operation();
void fail_tool_operation(int number);
