// Keeps the library non-empty until its first sources land.
#include "dataprocess/zolt_dataprocess_export.h"
