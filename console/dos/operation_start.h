// The start of every file and tool operation of the DOS room.
//
// The program around the rooms names one step that runs first at each start: the process
// room has the screen catch up there (console_start, process.cpp). The step is named from
// outside because the operations programs call are this room's own and this room calls
// nothing of the screen; a call by name would take a wrapper in the process room in
// front of every operation.
#pragma once

void set_operation_step(void (*step)());

// The step, then the file error code cleared. Lookups settled by settle_lookups are no
// longer: the operation may change a folder.
void begin_file_operation();
// The step, then the tool error number cleared; lookups settled are no longer.
void begin_tool_operation();
// The step, then the tool error number cleared, for an operation that only looks names
// up (settled lookups stay settled).
void begin_lookup_operation();
