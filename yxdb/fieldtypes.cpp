#include "fieldtypes.h"

namespace
{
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

bool fieldTypeUsesSize(YxdbFieldType type)
{
    return type == YxdbFieldType::String || type == YxdbFieldType::WString || type == YxdbFieldType::FixedDecimal;
}

FieldLayout fieldLayout(YxdbFieldType type, qint32 size, bool asKey)
{
    const MetaTypeColumn number = asKey ? MetaTypeKey : MetaTypeFloat;
    switch (type)
    {
    case YxdbFieldType::Bool:
        return {1, -1, MetaTypeKey, false};
    case YxdbFieldType::Byte:
        return {2, 1, MetaTypeKey, false};
    case YxdbFieldType::Int16:
        return {3, 2, number, false};
    case YxdbFieldType::Int32:
        return {5, 4, number, false};
    case YxdbFieldType::Int64:
        return {9, 8, number, false};
    case YxdbFieldType::Float:
        return {5, 4, MetaTypeFloat, false};
    case YxdbFieldType::Double:
        return {9, 8, MetaTypeFloat, false};
    case YxdbFieldType::FixedDecimal:
        return {qint64(size) + 1, size, MetaTypeFloat, false};
    case YxdbFieldType::String:
        return {qint64(size) + 1, size, MetaTypeString, false};
    case YxdbFieldType::WString:
        return {2 * qint64(size) + 1, qint32(qMin<qint64>(2 * qint64(size), 0x7FFFFFFF)), MetaTypeString, false};
    case YxdbFieldType::Date:
        return {11, 10, MetaTypeString, false};
    case YxdbFieldType::Time:
        return {9, 8, MetaTypeString, false};
    case YxdbFieldType::DateTime:
        return {20, 19, MetaTypeString, false};
    case YxdbFieldType::V_String:
    case YxdbFieldType::V_WString:
    case YxdbFieldType::Blob:
    case YxdbFieldType::SpatialObj:
        return {4, -1, MetaTypeString, true};
    case YxdbFieldType::UnrecognizedType:
        break;
    }
    return {0, -1, MetaTypeString, false};
}
