#include "operation_start.h"

#include "error_state.h"

namespace {
void (*operationStep)() = nullptr;
}  // namespace

void set_operation_step(void (*step)()) { operationStep = step; }

void begin_file_operation() {
    if (operationStep != nullptr) operationStep();
    clear_file_error();
}

void begin_tool_operation() {
    if (operationStep != nullptr) operationStep();
    clear_tool_error();
}
