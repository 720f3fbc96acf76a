#include "lowlevel/ToolsStatus.h"
