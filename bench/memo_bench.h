// SPDX-License-Identifier: MIT
#pragma once

// The memo with a 50 MB text: a paste, then keystrokes at its end, as the user makes them, with
// the program's own work per change timed apart from Qt's editing, and the peak memory. Run in
// a process of its own, so that the peak is the memo's.
int MeasureMemo();

// A field of /proc/self/status in KiB (VmRSS, VmHWM); 0 where it cannot be had.
long StatusKiB(const char* field);
// Lets VmHWM start again from the present resident size (Linux 4.0 and later).
void ResetPeak();
