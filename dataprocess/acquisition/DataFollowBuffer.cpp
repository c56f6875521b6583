#include "dataprocess/acquisition/DataFollowBuffer.h"

// The templates carry the export attribute: these instantiations are the library's copy.
template class CSmartHandle<CBaseBuffer, false>;
template class CSmartPtr<CBaseBuffer>;
