#include "dataprocess/acquisition/IBaseDataFollowFilter.h"

// Out of line: the library owns the interface's type information, which hosts' casts use.
IBaseDataFollowFilter::~IBaseDataFollowFilter() = default;
