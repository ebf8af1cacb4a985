// u4: Unicode strings of whole code points (UCS-4). Include this one header
// to get every unit of the library.
#pragma once

#include "u4version.h"  // U4_VERSION_MAJOR, _MINOR, _PATCH
#include "u4intf.h"     // the string value, factories and pools
#include "u4utf8.h"     // UTF-8 decoding and encoding
#include "u4utf16.h"    // UTF-16 decoding and encoding
#include "u4str.h"      // search, split, join, compare, classify
#include "u4wrap.h"     // operations that accept null handles
#include "u4builder.h"  // the growable string builder
#include "u4case.h"     // case mapping, comparators, sorting
#include "u4props.h"    // properties of one code point
#include "u4norm.h"     // normalization, full case mapping and folding
#include "u4seg.h"      // grapheme clusters, word boundaries, display width
#include "u4text.h"     // TU4Text, the string value that owns its code points
