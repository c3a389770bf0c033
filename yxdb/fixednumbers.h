#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// Fixed numeric fields, which the reader decodes without a call per column, and
// the 8 bytes of a column's value slot that each gives; None for every other field.
enum class FixedNumber : quint8
{
    None,
    Bool,
    Byte,
    Int16AsFloat,
    Int16AsKey,
    Int32AsFloat,
    Int32AsKey,
    Int64AsFloat,
    Int64AsKey,
    Float,
    Double, // the last: tables by kind end here
};

namespace FixedNumbers
{
// Why a value cannot be delivered.
enum class Refusal
{
    None,
    NegativeKey,
    LargeKey, // 0xFFFFFFFF is the missing Key; 0xFFFFFFFE is kept back as well
};

constexpr quint64 missingFloatBits = 0xFFFFFFFFFFFFFFFFull;
constexpr quint64 missingKeyBits = 0xFFFFFFFFull;

template <typename T> inline T readLE(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

inline quint64 doubleBits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// A number or its missing value, chosen without a branch.
inline quint64 unlessMissing(char nullFlag, quint64 bits)
{
    static_assert(missingFloatBits == ~quint64(0), "the missing value has every bit set");
    return bits | (quint64(0) - quint64(nullFlag != 0));
}

// A Key's slot: the value little-endian in the first 4 bytes, zeros after.
inline quint64 keyBits(quint32 key)
{
    quint64 bits = 0;
    const quint32 le = qToLittleEndian(key);
    std::memcpy(&bits, &le, 4);
    return bits;
}

// The slot bytes of the field (as a host integer read in memory order); a Bool
// gives its Key. Anything but None: *bits untouched, the field's signed value in
// *refused (Int64 keys; others fit).
inline Refusal slotBits(FixedNumber kind, const char* field, quint64* bits, qint64* refused)
{
    auto key = [&](qint64 v) {
        if (v < 0)
            return *refused = v, Refusal::NegativeKey;
        *bits = keyBits(quint32(v));
        return Refusal::None;
    };
    switch (kind)
    {
    case FixedNumber::Bool:
    {
        const quint8 b = quint8(field[0]);
        *bits = keyBits(b <= 1 ? b : quint32(missingKeyBits));
        return Refusal::None;
    }
    case FixedNumber::Byte:
        *bits = field[1] ? missingFloatBits : keyBits(quint8(field[0]));
        return Refusal::None;
    case FixedNumber::Int16AsFloat:
        *bits = unlessMissing(field[2], doubleBits(readLE<qint16>(field)));
        return Refusal::None;
    case FixedNumber::Int32AsFloat:
        *bits = unlessMissing(field[4], doubleBits(readLE<qint32>(field)));
        return Refusal::None;
    case FixedNumber::Int64AsFloat:
        *bits = unlessMissing(field[8], doubleBits(double(readLE<qint64>(field))));
        return Refusal::None;
    case FixedNumber::Float:
    {
        float f;
        std::memcpy(&f, field, 4);
        *bits = unlessMissing(field[4], doubleBits(double(f)));
        return Refusal::None;
    }
    case FixedNumber::Double:
        *bits = unlessMissing(field[8], readLE<quint64>(field));
        return Refusal::None;
    case FixedNumber::Int16AsKey:
        if (field[2])
            return *bits = missingFloatBits, Refusal::None;
        return key(readLE<qint16>(field));
    case FixedNumber::Int32AsKey:
        if (field[4])
            return *bits = missingFloatBits, Refusal::None;
        return key(readLE<qint32>(field));
    case FixedNumber::Int64AsKey:
    {
        if (field[8])
            return *bits = missingFloatBits, Refusal::None;
        const qint64 v = readLE<qint64>(field);
        if (v >= 0xFFFFFFFELL)
            return *refused = v, Refusal::LargeKey;
        return key(v);
    }
    case FixedNumber::None:
        break;
    }
    // Callers hold a kind above; telling the compiler spares a range check.
    Q_UNREACHABLE();
    return Refusal::None;
}
} // namespace FixedNumbers
