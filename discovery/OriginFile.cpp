#include "OriginFile.h"
