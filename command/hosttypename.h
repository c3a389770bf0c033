#pragma once

#include "host/metainfo.h"

// A host column type's name as the command prints it.
inline const char* hostTypeName(MetaTypeColumn type)
{
    switch (type)
    {
    case MetaTypeKey:
        return "Key";
    case MetaTypeFloat:
        return "Float";
    case MetaTypeString:
        break;
    }
    return "String";
}
