/*
 * Holds one number for the whole program, stored without any check.
 */
#include "output_route.h"

namespace {
int currentOutputFile = 0;
}  // namespace

int current_output_file() { return currentOutputFile; }
void set_current_output_file(int file_number) { currentOutputFile = file_number; }
