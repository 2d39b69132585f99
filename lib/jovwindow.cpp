#include "jovwindow.h"
