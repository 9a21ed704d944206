#include "platform/core/fixed_field.h"

#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

// The part of a text that can become content: everything before its first NUL,
// since every character after a field's content is NUL.
std::string_view beforeFirstNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

FixedField::FixedField(std::size_t width) : width_(width) {}

void FixedField::assign(std::string_view text) {
    content_.clear();
    contentLength_ = 0;
    append(text);
}

// The content and the text are cut as one: bytes that complete a character the
// content ended with (an incomplete UTF-8 sequence, so far invalid bytes of
// their own) join it, and the count is taken afresh, so the field never holds
// more or fewer than width characters.
void FixedField::append(std::string_view text) {
    if (contentLength_ >= width_) return;
    content_ =
        firstChars(content_ + std::string(beforeFirstNul(text)), static_cast<long long>(width_));
    contentLength_ = textLength(content_);
}

std::string FixedField::text() const {
    std::string all = content_;
    all.append(width_ - contentLength_, '\0');
    return all;
}

}  // namespace orvantix
