// The answer the list routines share: the database, watch and baseline lists.
#pragma once

// The line is in the list already; for IsFileInBaselineList, the file's stem is listed.
constexpr int kListed = -2;
