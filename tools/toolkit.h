#pragma once
// The terminal and session toolkit, shared by the door and the viewer (the number
// helpers by the sweeper too). Including this header brings in all of it; each part
// lives in a header of its own:
//
//   tools/terminal.h           Terminal: output to the caller and the local screen in one
//                              call (output_layer.cpp), the merged key stream and the line
//                              editor (key_input.cpp), the session watchdogs: carrier,
//                              time limit, idle minutes, pauses, the program's end and
//                              the wait round every wait sleeps in (watchdogs.cpp)
//   tools/wait.h               Wait: the one wait loop's events (a key and its side, the
//                              line lost, the time up, the minute, a pause's end)
//   tools/idle_minutes.h       the idle-minute count and its two rules (door, toolkit)
//   tools/output_layout.h      OutputMode and Position: how one PutText call lays out
//   tools/line_input.h         LineMode and KeyCode: what the line editor accepts
//   console/pc_colour.h        PcColour: the sixteen colours of the PC text screen
//   tools/terminal_settings.h  TerminalSettings: what a program's start-up fills in and
//                              the toolkit's own state
//   tools/clock.h              Clock: the time of day all limits are measured in
//   tools/number_text.h        IntText and LongText: numbers as the caller sees them
//   tools/program_end.h        ProgramEnd: how EndProgram unwinds to main
//
// Below the toolkit sit the interfaces it drives: serial/serial_port.h (the caller's
// line) and console/console.h (the local screen and keyboard).
#include "console/pc_colour.h"
#include "tools/clock.h"
#include "tools/idle_minutes.h"
#include "tools/line_input.h"
#include "tools/number_text.h"
#include "tools/output_layout.h"
#include "tools/program_end.h"
#include "tools/terminal.h"
#include "tools/terminal_settings.h"
#include "tools/wait.h"
