// Status pane widths and data splitter rows derived from the frame's client area.
#include "FrameLayout.h"

#include <gtest/gtest.h>

TEST(FrameLayout, StatusPaneWidths)
{
    struct { int width; std::array<int, 3> panes; } cases[] = {
        {600, {200, 300, 100}},
        {601, {200, 300, 100}},   // divisions truncate
        {300, {100, 200, 0}},
        {150, {50, 150, 0}},      // a narrow window never gives a negative pane
        {0, {0, 100, 0}},
        {-5, {0, 100, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_pane_widths(c.width), c.panes) << c.width;
}

TEST(FrameLayout, DataSplitterRows)
{
    EXPECT_EQ(data_splitter_rows(500), (std::array<int, 2>{300, 200}));
    EXPECT_EQ(data_splitter_rows(504), (std::array<int, 2>{300, 200}));
    EXPECT_EQ(data_splitter_rows(4), (std::array<int, 2>{0, 0}));
}
