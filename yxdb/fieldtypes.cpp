/*
 * Turns a type name into its code from its first letter plus, where names share that letter, one
 * later character or the length. fieldTypeFromName picks the group, and letterAt and digitAt
 * settle it, answering false past the end so that short names need no check of their own.
 */
#include "fieldtypes.h"

namespace
{
// lowerCase must lie in a to z, since its capital is found by offset: 'o' - 'a' + 'A' gives 'O'.
inline bool letterAt(const QString& name, int position, char lowerCase)
{
    if (position >= name.size())
        return false;
    const QChar c = name.at(position);
    return c == QLatin1Char(lowerCase) || c == QLatin1Char(char(lowerCase - 'a' + 'A'));
}

inline bool digitAt(const QString& name, int position, char digit)
{
    return position < name.size() && name.at(position) == QLatin1Char(digit);
}
} // namespace

int fieldTypeFromName(const QString& name)
{
    if (name.isEmpty())
        return int(YxdbFieldType::UnrecognizedType);
    const QChar first = name.at(0).toLower();
    YxdbFieldType type = YxdbFieldType::UnrecognizedType;
    switch (first.unicode())
    {
    // In each group the last choice takes whatever its tests leave, so a non-empty name is
    // unrecognized only through its first letter.
    case 'b':
        type = letterAt(name, 1, 'o')   ? YxdbFieldType::Bool
               : letterAt(name, 1, 'l') ? YxdbFieldType::Blob
                                        : YxdbFieldType::Byte;
        break;
    case 'd':
        type = letterAt(name, 1, 'o') ? YxdbFieldType::Double
               : name.size() == 4     ? YxdbFieldType::Date
                                      : YxdbFieldType::DateTime;
        break;
    case 'f':
        type = letterAt(name, 1, 'i') ? YxdbFieldType::FixedDecimal : YxdbFieldType::Float;
        break;
    case 'i':
        type = digitAt(name, 3, '1')   ? YxdbFieldType::Int16
               : digitAt(name, 3, '3') ? YxdbFieldType::Int32
                                       : YxdbFieldType::Int64;
        break;
    case 's':
        type = letterAt(name, 1, 't') ? YxdbFieldType::String : YxdbFieldType::SpatialObj;
        break;
    case 't':
        type = YxdbFieldType::Time;
        break;
    case 'v':
        // Position 2 follows "V_": 'S' in V_String, 'W' in V_WString.
        type = letterAt(name, 2, 's') ? YxdbFieldType::V_String : YxdbFieldType::V_WString;
        break;
    case 'w':
        type = YxdbFieldType::WString;
        break;
    default:
        break;
    }
    return int(type);
}
