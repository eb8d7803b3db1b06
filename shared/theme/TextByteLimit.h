// Keeps a plain-text box within the bytes of the field its text is stored in.
#pragma once
#include <cstddef>

class QPlainTextEdit;

// Cuts the text of `edit` to at most maxBytes bytes of UTF-8, never inside a character, and
// keeps the cursor where it was or at the new end. Connect it to textChanged: the cut text
// fits, so the change the cut itself makes leaves it alone.
void limit_text_bytes(QPlainTextEdit& edit, size_t maxBytes);
