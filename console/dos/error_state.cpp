/*
 * Holds two independent error numbers as shared state, 0 meaning none, each kept until its own
 * clear.
 */
#include "error_state.h"

#include "dosfiles.h"

namespace {
int fileErrorCode = 0;
int toolErrorNumber = 0;
bool failedThisOperation = false;
}  // namespace

void clear_file_error() {
    fileErrorCode = 0;
    failedThisOperation = false;
}

// The flag decides, not the code: a 5 from note_file_error gives way to a 6 here, but a second
// failure is dropped.
void fail_file_operation(int code) {
    if (!failedThisOperation) {
        fileErrorCode = code;
        failedThisOperation = true;
    }
}

// Leaves failedThisOperation unset, so a later real failure still replaces the noted code.
void note_file_error(int code) {
    if (fileErrorCode == 0) fileErrorCode = code;
}

void clear_tool_error() { toolErrorNumber = 0; }

void fail_tool_operation(int number) {
    if (toolErrorNumber == 0) toolErrorNumber = number;
}

// Reflects the tool number only; a file error alone leaves this 0.
int error_pending() { return toolErrorNumber != 0 ? -1 : 0; }
int file_error_code() { return fileErrorCode; }
int tool_error_number() { return toolErrorNumber; }
