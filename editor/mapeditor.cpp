#include "mapeditor.h"
