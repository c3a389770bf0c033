/*
 * Pins down how fieldTypeFromName maps a type name to a type, including names that are misspelt,
 * shortened or in mixed case. A table of names and expected types drives the first test; the
 * second covers characters outside ASCII, which the table's Latin-1 conversion is not used for.
 */
#include "yxdb/fieldtypes.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* name;
    YxdbFieldType type;
};

// Besides the full names, the table holds near misses that show which type an initial falls back
// to: "B" and "Bx" give Byte, "D" gives DateTime, "Int" and "IntX6" give Int64, and "Text" gives
// Time. An unknown or missing first letter gives UnrecognizedType.
const NameCase nameCases[] = {
    {"Bool", YxdbFieldType::Bool},
    {"bool", YxdbFieldType::Bool},
    {"BOOL", YxdbFieldType::Bool},
    {"Blob", YxdbFieldType::Blob},
    {"bLOB", YxdbFieldType::Blob},
    {"Byte", YxdbFieldType::Byte},
    {"B", YxdbFieldType::Byte},
    {"Bx", YxdbFieldType::Byte},
    {"Double", YxdbFieldType::Double},
    {"dOuble", YxdbFieldType::Double},
    {"Date", YxdbFieldType::Date},
    {"Dxyz", YxdbFieldType::Date},
    {"DateTime", YxdbFieldType::DateTime},
    {"D", YxdbFieldType::DateTime},
    {"FixedDecimal", YxdbFieldType::FixedDecimal},
    {"fI", YxdbFieldType::FixedDecimal},
    {"Float", YxdbFieldType::Float},
    {"F", YxdbFieldType::Float},
    {"Int16", YxdbFieldType::Int16},
    {"int16", YxdbFieldType::Int16},
    {"Int32", YxdbFieldType::Int32},
    {"Int64", YxdbFieldType::Int64},
    {"Int", YxdbFieldType::Int64},
    {"IntX6", YxdbFieldType::Int64},
    {"String", YxdbFieldType::String},
    {"sTRING", YxdbFieldType::String},
    {"SpatialObj", YxdbFieldType::SpatialObj},
    {"S", YxdbFieldType::SpatialObj},
    {"Time", YxdbFieldType::Time},
    {"t", YxdbFieldType::Time},
    {"V_String", YxdbFieldType::V_String},
    {"v_STRING", YxdbFieldType::V_String},
    {"V_WString", YxdbFieldType::V_WString},
    {"V", YxdbFieldType::V_WString},
    {"WString", YxdbFieldType::WString},
    {"w", YxdbFieldType::WString},
    {"Text", YxdbFieldType::Time},
    {"Number", YxdbFieldType::UnrecognizedType},
    {"", YxdbFieldType::UnrecognizedType},
    {"_Bool", YxdbFieldType::UnrecognizedType},
    {"1nt16", YxdbFieldType::UnrecognizedType},
};
} // namespace

TEST(FieldTypes, MapsNamesByTheirFewCharacters)
{
    // The function's result is compared as an int, hence the cast of the expected type.
    for (const NameCase& c : nameCases)
        EXPECT_EQ(fieldTypeFromName(QString::fromLatin1(c.name)), int(c.type)) << c.name;
}

// The first name decodes to B, ö, o, l, so it ends up as Byte just as "Bx" does, not as Bool.
TEST(FieldTypes, LaterLettersInEitherCaseButNotOtherCharacters)
{
    // Position 1 is compared as a letter: a non-Latin o does not count.
    EXPECT_EQ(fieldTypeFromName(QString::fromUtf8("B\xc3\xb6ol")), int(YxdbFieldType::Byte));
    // A non-ASCII first character maps to nothing.
    EXPECT_EQ(fieldTypeFromName(QString::fromUtf8("\xc3\x9f")), int(YxdbFieldType::UnrecognizedType));
}
