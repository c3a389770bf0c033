#pragma once

#include "quillmercore_global.h"

// Host column types, by the character code that names them.
enum MetaTypeColumn
{
    MetaTypeFloat = 70,  // 'F': IEEE double
    MetaTypeKey = 75,    // 'K': unsigned 32-bit
    MetaTypeString = 85, // 'U': length-prefixed UTF-16
};

class QUILLMERCORE_EXPORT MetaInfo
{
public:
    MetaInfo(MetaTypeColumn type = MetaTypeString, int size = -1) : type(type), size(size) {}

    MetaTypeColumn type;
    int size;
};
