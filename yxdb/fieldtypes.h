#pragma once

#include <QString>

// Field types of a .yxdb record, by the codes the reader uses for them.
enum class YxdbFieldType : int
{
    Bool = 0,
    Blob = 1,
    Date = 2,
    DateTime = 3,
    Double = 4,
    Float = 5,
    Int16 = 6,
    Int32 = 7,
    Int64 = 8,
    FixedDecimal = 9,
    String = 10,
    WString = 11,
    V_String = 12,
    V_WString = 13,
    Time = 14,
    SpatialObj = 15,
    Byte = 16,
    UnrecognizedType = 17,
};

// Maps a metadata type name to its code from a few characters: the first without
// regard to case, later letters in either case, digits exactly. Names matching
// no rule give 17 (UnrecognizedType).
int fieldTypeFromName(const QString& name);
