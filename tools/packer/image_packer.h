// Turns a text-mode compiled-code section into the compressed form of a built-in image: the
// five characters "214\n2" and then the section body passed through the engine's LZW encoder.
#pragma once

#include <string>

class ImagePacker {
public:
    // Packs one mode-1 section. On bad input returns false and says why in error; image is
    // then left untouched.
    static bool pack(const std::string &section, std::string &image, std::string &error);

private:
    // The offset of the body in a mode-1 section, or std::string::npos with error set.
    static size_t body_offset(const std::string &section, std::string &error);
};
