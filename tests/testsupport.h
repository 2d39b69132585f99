// Helpers shared by the test files.
#pragma once

#include <string>

// A fresh, empty folder for one test; removed with its contents at exit.
std::string makeTempDir();
