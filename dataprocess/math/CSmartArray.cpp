/*
 * Instantiates the tagComplex handle templates that the header declares extern.
 */
#include "dataprocess/math/CSmartArray.h"

template class CSmartHandle<tagComplex, true>;
template class CSmartArray<tagComplex>;
