#include "jovinput.h"
