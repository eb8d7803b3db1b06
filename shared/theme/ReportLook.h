// The look of the programs' report lists: whole rows, one at a time, read-only.
#pragma once

class QTreeView;

// A flat list of rows (no tree handles), one row selected at a time across all its columns, no
// editing in place, and columns scrolled by the pixel.
void apply_report_look(QTreeView& view);
