#include "operation_start.h"

#include "dir_cache.h"
#include "error_state.h"

namespace {
void (*operationStep)() = nullptr;
}  // namespace

void set_operation_step(void (*step)()) { operationStep = step; }

void begin_file_operation() {
    if (operationStep != nullptr) operationStep();
    unsettle_lookups();
    clear_file_error();
}

void begin_tool_operation() {
    begin_lookup_operation();
    unsettle_lookups();
}

void begin_lookup_operation() {
    if (operationStep != nullptr) operationStep();
    clear_tool_error();
}
