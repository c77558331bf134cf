#include "packer/image_packer.h"

#include <cctype>

#include "code/lzw.h"

namespace {

bool is_separator(char c) { return c == ' ' || c == '\n'; }

// Reads a run of decimal digits at pos; false when there is none.
bool read_number(const std::string &text, size_t &pos, std::string &digits)
{
    size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    digits = text.substr(start, pos - start);
    return !digits.empty();
}

void skip_separators(const std::string &text, size_t &pos)
{
    while (pos < text.size() && is_separator(text[pos]))
        ++pos;
}

}  // namespace

size_t ImagePacker::body_offset(const std::string &section, std::string &error)
{
    size_t pos = 0;
    std::string format, mode;
    skip_separators(section, pos);
    if (!read_number(section, pos, format) || format != "214") {
        error = "not a compiled-code section of format 214";
        return std::string::npos;
    }
    skip_separators(section, pos);
    if (!read_number(section, pos, mode) || mode != "1") {
        error = "the section is not in text mode 1";
        return std::string::npos;
    }
    // Exactly one separator stands between the mode and the body.
    if (pos >= section.size() || !is_separator(section[pos])) {
        error = "the section has no body";
        return std::string::npos;
    }
    return pos + 1;
}

bool ImagePacker::pack(const std::string &section, std::string &image, std::string &error)
{
    size_t offset = body_offset(section, error);
    if (offset == std::string::npos)
        return false;
    std::string body = section.substr(offset);
    if (body.find_first_not_of(" \n") == std::string::npos) {
        error = "the section has no body";
        return false;
    }
    // The encoder's code 0 ends the data, and an image is a zero-terminated string.
    if (body.find('\0') != std::string::npos) {
        error = "the body holds a zero byte, which a packed image cannot carry";
        return false;
    }
    image = "214\n2" + lzw_compress(body);
    return true;
}
