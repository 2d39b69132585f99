// keydocs manual|readme TEMPLATE VERSION OUTPUT: the manual page or the
// Windows README.txt (CR LF line ends) from its template, with the key
// list written in (keydocs.h).
#include "keydocs.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    const std::string kind = argc == 5 ? argv[1] : "";
    if (kind != "manual" && kind != "readme") {
        std::fprintf(stderr, "usage: keydocs manual|readme TEMPLATE VERSION OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "keydocs: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string out;
    const std::string entries = kind == "manual" ? keydocs::manualEntries() : keydocs::readmeRows();
    if (!keydocs::fillTemplate(text.str(), entries, argv[3], out)) {
        std::fprintf(stderr, "keydocs: %s has no line %s\n", argv[2], keydocs::kKeysMarker);
        return 1;
    }
    if (kind == "readme") {
        std::string crlf;
        for (char c : out)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        out = crlf;
    }
    std::ofstream file(argv[4], std::ios::binary);
    file << out;
    file.close();
    if (!file) {
        std::fprintf(stderr, "keydocs: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
