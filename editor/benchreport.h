// For benchmarks only: with JOV_BENCH_REPORT set in the environment, the
// main loop counts its due frames and the program prints them at exit with
// the view's scroll position, as one line on standard output:
//   BENCH due_frames=N first_to_last_seconds=S scroll_x=X scroll_y=Y
// Without the variable nothing is counted or printed.
#pragma once

class MapEditor;

void benchNoteDueFrame();
void benchReport(const MapEditor& editor);
