// Debian's SimpleIni header keeps its member definitions behind
// SI_IMPLEMENTATION (its own library carries them, for the build machine
// only), so the cross build instantiates the wide, case-sensitive document
// once here for every user of CSimpleIniCaseW.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

template class CSimpleIniTempl<wchar_t, SI_GenericCase<wchar_t>, SI_ConvertW<wchar_t>>;
