// The editor program.
#include "mapeditor.h"

int main()
{
    return runEditor();
}
