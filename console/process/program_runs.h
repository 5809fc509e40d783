// The host programs a program runs beside itself (start_program in dosfiles.h).
#pragma once

// The program ends: every run still going is stopped, with what it started.
void stop_started_programs();
