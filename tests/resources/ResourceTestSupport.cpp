/*
 * Writes a description file and runs the VXRES_EXE program on it through the shell, and moves
 * whole files to and from byte vectors.
 */
#include "tests/resources/ResourceTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int RunVxres(const std::string& folder, const std::string& name, const std::string& description) {
    std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the program finds the text
    // complete on disk.
    std::ofstream(path, std::ios::binary) << description;
    std::string command = "'" VXRES_EXE "' '" + path + "'";
    // This is the raw status from system, where 0 means success, not a plain exit code.
    return std::system(command.c_str());
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
