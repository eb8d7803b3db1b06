// Pane and row sizes of the main frame.
#include "FrameLayout.h"

#include <algorithm>

std::array<int, 3> status_pane_widths(int clientWidth)
{
    const int third = std::max(clientWidth, 0) / 3;
    // A narrow window would make the last pane negative; a pane is never narrower than nothing.
    return {third, third + 100, std::max(third - 100, 0)};
}

std::array<int, 2> data_splitter_rows(int clientHeight)
{
    const int fifth = std::max(clientHeight, 0) / 5;
    return {fifth * 3, fifth * 2};
}
