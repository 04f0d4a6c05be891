// The DOS file layer (to be completed).
#include "dosfs/dosfs.h"
