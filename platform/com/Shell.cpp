// The context menu a handler fills.
#include "Shell.h"

// Anything not by position is refused; other flag bits are not looked at. The position is clamped,
// so inserting at 7 into 3 items places the item at index 3.
bool Menu::insert(unsigned position, unsigned flags, unsigned id, const std::string& text)
{
    if (!(flags & MF_BYPOSITION))
        return false;
    Item item;
    item.id = id;
    item.text = text;
    const size_t at = position > m_items.size() ? m_items.size() : position;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

// Unlike insert, a position past the end fails here instead of being clamped.
bool Menu::setItemBitmaps(unsigned position, unsigned flags, HBITMAP unchecked, HBITMAP checked)
{
    if (!(flags & MF_BYPOSITION) || position >= m_items.size())
        return false;
    m_items[position].image = std::move(unchecked);
    m_items[position].checkedImage = std::move(checked);
    return true;
}
