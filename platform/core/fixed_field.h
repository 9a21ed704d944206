#pragma once
// A text of fixed width N characters, NUL-filled behind its content.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvantix {

class FixedField {
public:
    explicit FixedField(std::size_t width);

    // The first min(N, L) characters become the content, up to the first NUL.
    void assign(std::string_view text);
    // Characters follow the content while they fit; a full field stays unchanged.
    void append(std::string_view text);
    // The content: the characters before the first NUL.
    const std::string& content() const { return content_; }
    // All N characters, NULs included.
    std::string text() const;
    std::size_t width() const { return width_; }

private:
    std::size_t width_;
    std::string content_;
    std::size_t contentLength_ = 0;  // in characters
};

}  // namespace orvantix
