#include "platform/fixed_field.h"

#include "platform/text_rules.h"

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

void FixedField::append(std::string_view text) {
    const auto room = static_cast<long long>(width_ - contentLength_);
    const std::string added = firstChars(beforeFirstNul(text), room);
    content_ += added;
    contentLength_ += textLength(added);
}

std::string FixedField::text() const {
    std::string all = content_;
    all.append(width_ - contentLength_, '\0');
    return all;
}

}  // namespace orvantix
