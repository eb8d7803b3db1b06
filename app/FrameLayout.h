// Sizes the frame derives from its client area: the status panes and the rows of the data splitter.
#pragma once
#include <array>

// Widths of the three status panes for a client width: W/3, W/3+100, W/3-100, none below 0.
std::array<int, 3> status_pane_widths(int clientWidth);
// Heights of the report row and the memo row for a client height: (H/5)*3 and (H/5)*2.
std::array<int, 2> data_splitter_rows(int clientHeight);
