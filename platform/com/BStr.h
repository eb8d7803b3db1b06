// Automation strings: UTF-16 text that tells "no text at all" from a zero-length text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

class BStr {
public:
    BStr() = default;   // no text at all
    explicit BStr(std::u16string text) : m_text(std::move(text)) {}
    static BStr fromUtf8(std::string_view utf8);

    bool isNull() const { return !m_text.has_value(); }
    // Null or zero-length.
    bool empty() const { return !m_text || m_text->empty(); }
    size_t length() const { return m_text ? m_text->size() : 0; }
    const std::u16string& text() const;
    std::string utf8() const;

    friend bool operator==(const BStr&, const BStr&) = default;

private:
    std::optional<std::u16string> m_text;
};

// UTF-8 and UTF-16 conversions; malformed input becomes U+FFFD, so every conversion succeeds.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
