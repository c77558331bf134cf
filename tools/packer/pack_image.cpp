// pack_image Section.w Image.w: writes the packed image of a text-mode section. The image is
// written to a temporary file first, so a failed run leaves no partial image behind.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "packer/image_packer.h"

namespace {

bool read_file(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

bool write_file(const std::string &path, const std::string &text)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())))
            return false;
        out.close();
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: pack_image Section.w Image.w\n";
        return 2;
    }
    std::string section, image, error;
    if (!read_file(argv[1], section)) {
        std::cerr << "pack_image: cannot read " << argv[1] << "\n";
        return 1;
    }
    if (!ImagePacker::pack(section, image, error)) {
        std::cerr << "pack_image: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    if (!write_file(argv[2], image)) {
        std::cerr << "pack_image: cannot write " << argv[2] << "\n";
        std::remove((std::string(argv[2]) + ".tmp").c_str());
        return 1;
    }
    return 0;
}
