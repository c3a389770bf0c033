/*
 * Decodes one e2 record into neutral values, one per column, and on failure reports the column,
 * offset and byte concerned. decodeE2Record sizes the decimal buffer, then has one Decoder take
 * the columns in order: each step reads a tag byte, picks the layout by the column's type and
 * moves a shared offset past the value, so a column can be found only by decoding those before it.
 * Text, spatial and blob values are views into the record or a held blob, and decimal texts are
 * views into the caller's buffer, so these must outlive the values. Texts are checked as UTF-8
 * wherever they lie.
 */
#include "e2values.h"

#include "e2file.h"
#include "e2layout.h"

#include <QtEndian>
#include <cstring>

using namespace E2Layout;

namespace
{
// The room one decimal text may take: sign, up to 256 digits, leading zeros up to
// the scale, the point.
constexpr size_t decimalRoom = 2 + 256 + decimalScaleMask + 1;

// Copied out with memcpy because a value may start at any offset in the record, with no alignment
// for T.
template <typename T> T le(const char* bytes)
{
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return qFromLittleEndian(v);
}

// For the 3- and 6-byte fields, which no integer type fits: touches exactly n bytes, so it stays
// within what need(n) checked. Bytes 01 02 00 give 0x000201, 513.
quint64 leBytes(const char* bytes, int n)
{
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | quint8(bytes[i]);
    return v;
}

// A cursor over one record. It keeps a reference to blobs and bare pointers to the record and the
// error, so all three must outlive it.
class Decoder
{
public:
    Decoder(const char* record, qint64 size, const std::vector<E2HeldBlob>& blobs, E2ValueError* error)
        : record(record), size(size), blobs(blobs), error(error)
    {
    }

    bool value(const E2Column& column, char* decimalSlot, E2Value* v, bool* inBlob);
    qint64 position() const { return at; }

private:
    // Reports the value's tag as the byte found, whatever part of the value was at fault. Usable
    // only once the tag was read, since it indexes the record at tagAt.
    bool refuse(const QString& what)
    {
        error->found = quint8(record[tagAt]);
        error->at = tagAt;
        error->what = what;
        return false;
    }
    Q_NEVER_INLINE bool unknownTag(const E2Column& column, quint8 tag)
    {
        return refuse(QStringLiteral("tag 0x%1 is not one the e2 layout is known to hold for a %2 column")
                          .arg(uint(tag), 2, 16, QLatin1Char('0'))
                          .arg(column.type));
    }
    // Whether n more bytes are there; refuses the record otherwise.
    bool need(qint64 n) { return Q_LIKELY(n <= size - at) || cutShort(); }
    // The refusals stay out of the values' loop, which inlines the common tags.
    Q_NEVER_INLINE bool cutShort()
    {
        // There is no byte to report here, so found stays unset and noByte tells the caller not to
        // show it.
        error->noByte = true;
        error->at = size;
        // Holds only when the tag itself was due: tagAt is set before the tag's own need(1). The
        // tag may be read for the other message only past this test.
        if (tagAt >= size)
        {
            error->what = QStringLiteral("the record ends before this column's value");
            return false;
        }
        error->what = QStringLiteral("the record ends inside the value that tag 0x%1 at byte %2 opens")
                          .arg(uint(quint8(record[tagAt])), 2, 16, QLatin1Char('0'))
                          .arg(tagAt);
        return false;
    }
    inline bool text(const char* bytes, qint64 n, qint64 bytesAt, E2Value* v);
    Q_NEVER_INLINE bool notUtf8(const char* bytes, qint64 bad, qint64 bytesAt);
    bool fromBlob(E2ValueKind kind, bool checkText, E2Value* v);
    bool decimal(const E2Column& column, char* slot, E2Value* v);
    // A value of an integer column, whose null is nullTag and whose widest tag widest.
    inline bool integer(const E2Column& column, quint8 tag, quint8 nullTag, quint8 widest, E2Value* v);
    Q_NEVER_INLINE bool refuseTopBit(int width);
    Q_NEVER_INLINE bool refusePastDay(quint64 hundredths)
    {
        return refuse(QStringLiteral("its time of %1 hundredths of a second is past the day's end").arg(hundredths));
    }

    const char* record;
    const qint64 size;
    const std::vector<E2HeldBlob>& blobs;
    E2ValueError* error;
    // The next unread byte. It moves only over bytes need() has granted, so it stays within 0 to
    // size and size - at is never negative.
    qint64 at = 0;
    // Where the current value's tag lies; set at the start of each value and used for error
    // places.
    qint64 tagAt = 0;
};

// A bytesAt of -1 means the text lies in a blob block. The bad byte then has no offset in the
// record, so the place given is that of the tag, and the offset within the text goes into the
// message.
bool Decoder::notUtf8(const char* bytes, qint64 bad, qint64 bytesAt)
{
    error->found = quint8(bytes[bad]);
    error->at = bytesAt >= 0 ? bytesAt + bad : tagAt;
    error->what = bytesAt >= 0 ? QStringLiteral("its text is not UTF-8")
                               : QStringLiteral("the text of its blob block is not UTF-8 (at byte %1 of the text)").arg(bad);
    return false;
}

inline bool Decoder::text(const char* bytes, qint64 n, qint64 bytesAt, E2Value* v)
{
    const qint64 bad = invalidUtf8At(bytes, n);
    if (Q_UNLIKELY(bad >= 0))
        return notUtf8(bytes, bad, bytesAt);
    v->kind = E2ValueKind::Text;
    v->data = bytes;
    v->size = n;
    return true;
}

// The reference is the blob block's 8-byte file offset, which must equal that of a held blob. The
// value then points at that blob's bytes without a copy, so it is valid only as long as the caller
// holds them.
bool Decoder::fromBlob(E2ValueKind kind, bool checkText, E2Value* v)
{
    if (!need(8))
        return false;
    const qint64 offset = qint64(le<quint64>(record + at));
    at += 8;
    for (const E2HeldBlob& blob : blobs)
        if (blob.offset == offset)
        {
            // Set before text() runs, which fills in kind, data and size but leaves this flag
            // alone.
            v->inBlobBlock = true;
            if (checkText)
                return text(blob.bytes, blob.size, -1, v);
            v->kind = kind;
            v->data = blob.bytes;
            v->size = blob.size;
            return true;
        }
    return refuse(QStringLiteral("it refers to a blob block at byte %1, and there is none there before its record block")
                      .arg(quint64(offset)));
}

// Layout after the tag: a byte one less than the digit count, a byte with sign and scale, then two
// digits a byte. So 03, a scale byte of scale 2 without the sign bit, then 12 50 gives "12.50".
bool Decoder::decimal(const E2Column& column, char* slot, E2Value* v)
{
    if (!need(2))
        return false;
    const int x = quint8(record[at]);
    const quint8 y = quint8(record[at + 1]);
    at += 2;
    const int scale = y & decimalScaleMask;
    // Requiring the column's own scale gives every decimal text of a column the same number of
    // digits after the point.
    if (scale != column.decimalScale)
        return refuse(QStringLiteral("its scale byte 0x%1 gives scale %2, the column's is %3")
                          .arg(uint(y), 2, 16, QLatin1Char('0'))
                          .arg(scale)
                          .arg(column.decimalScale));
    // x + 1 digits rounded up to whole bytes: x = 3 is 4 digits in 2 bytes, x = 4 is 5 digits in
    // 3, where the last low nibble is not looked at.
    const qint64 packed = x / 2 + 1;
    if (!need(packed))
        return false;
    const int digits = x + 1;
    char number[256];
    for (int i = 0; i < digits; ++i)
    {
        const quint8 byte = quint8(record[at + i / 2]);
        // The high nibble holds the earlier digit of each pair.
        const int digit = i % 2 ? byte & 0x0F : byte >> 4;
        if (digit > 9)
        {
            error->found = byte;
            error->at = at + i / 2;
            error->what = QStringLiteral("its packed digits hold a nibble that is no decimal digit");
            return false;
        }
        number[i] = char('0' + digit);
    }
    // The last `scale` digits follow the point; fewer digits than that are led by zeros.
    char* out = slot;
    if (y & decimalSignBit)
        *out++ = '-';
    // Digits before the point; zero or negative when the scale takes them all. One digit 5 at
    // scale 3 gives whole = -2: "0", the point, two zeros from the loop, then the digit, "0.005".
    const int whole = digits - scale;
    if (whole > 0)
    {
        std::memcpy(out, number, size_t(whole));
        out += whole;
    }
    else
        *out++ = '0';
    if (scale > 0)
    {
        *out++ = '.';
        for (int z = whole; z < 0; ++z)
            *out++ = '0';
        const int from = whole > 0 ? whole : 0;
        std::memcpy(out, number + from, size_t(digits - from));
        out += digits - from;
    }
    at += packed;
    v->kind = E2ValueKind::Decimal;
    v->data = slot;
    v->size = out - slot;
    return true;
}

bool Decoder::refuseTopBit(int width)
{
    return refuse(QStringLiteral("its %1-byte integer has the top bit set; how the layout stores such values is not known")
                      .arg(width));
}

// The widest tag caps what a column may hold: a Byte column refuses the 2-byte form, while Int64
// takes the same forms as Int32. A null leaves the value as value() reset it, of kind Null.
inline bool Decoder::integer(const E2Column& column, quint8 tag, quint8 nullTag, quint8 widest, E2Value* v)
{
    if (tag == nullTag)
        return true;
    int width;
    // Zero has a tag of its own and no bytes after it, so need(0) passes even at the record's end.
    if (tag == zeroTag)
        width = 0;
    else if (tag >= integer1Tag && tag <= widest)
        width = tag == integer1Tag ? 1 : tag == integer2Tag ? 2 : 4;
    else
        return unknownTag(column, tag);
    if (!need(width))
        return false;
    // Read as unsigned, so the 1-byte form covers 0 to 255, and FF is 255, not -1.
    const quint64 n = width == 0 ? 0 : width == 1 ? quint8(record[at]) : width == 2 ? le<quint16>(record + at) : le<quint32>(record + at);
    // The top bit of the 2- and 4-byte forms is never set in the samples: whether
    // it is a sign is not known.
    if (width > 1 && (n >> (8 * width - 1)) != 0)
        return refuseTopBit(width);
    at += width;
    v->kind = E2ValueKind::Integer;
    v->integer = qint64(n);
    return true;
}

// Each value starts from a fresh E2Value, so the null cases just return true. *inBlob is only ever
// set here, not cleared, so it gathers over the record's columns.
bool Decoder::value(const E2Column& column, char* decimalSlot, E2Value* v, bool* inBlob)
{
    *v = E2Value();
    tagAt = at;
    if (!need(1))
        return false;
    const quint8 tag = quint8(record[at++]);
    // One test of the column's type, then of the tags it takes.
    switch (column.fieldType)
    {
    case YxdbFieldType::String:
    case YxdbFieldType::WString:
    case YxdbFieldType::V_String:
    case YxdbFieldType::V_WString:
        // The short text first: most values of most files are.
        if (tag >= shortTextTag)
        {
            // The length sits in the tag's own low bits, so the text follows the tag directly.
            // This test comes before those for null and long text, which therefore see only tags
            // below shortTextTag.
            const qint64 n = tag & shortTextLengthMask;
            if (!need(n))
                return false;
            at += n;
            // The offset has already passed the text, hence at - n for its start, both as pointer
            // and as the place for errors.
            return text(record + at - n, n, at - n, v);
        }
        if (tag == nullText)
            return true;
        if (tag == longTextTag)
        {
            if (!need(2))
                return false;
            const qint64 n = le<quint16>(record + at);
            at += 2;
            if (!need(n))
                return false;
            at += n;
            return text(record + at - n, n, at - n, v);
        }
        // The comma sets the flag first, then returns what fromBlob gives.
        if (tag == textInBlobTag)
            return *inBlob = true, fromBlob(E2ValueKind::Text, true, v);
        return unknownTag(column, tag);
    case YxdbFieldType::Byte:
        return integer(column, tag, nullByte, integer1Tag, v);
    case YxdbFieldType::Int16:
        return integer(column, tag, nullInt16, integer2Tag, v);
    case YxdbFieldType::Int32:
        return integer(column, tag, nullInt32, integer4Tag, v);
    case YxdbFieldType::Int64:
        return integer(column, tag, nullInt64, integer4Tag, v);
    case YxdbFieldType::Bool:
        if (tag != falseTag && tag != trueTag)
            return unknownTag(column, tag);
        v->kind = E2ValueKind::Bool;
        v->integer = tag == trueTag;
        return true;
    case YxdbFieldType::Float:
        if (tag == nullFloat)
            return true;
        if (tag != floatTag)
            return unknownTag(column, tag);
        if (!need(4))
            return false;
        {
            float f;
            // The bits go through an integer so that the byte order is put right before they are
            // taken as a float.
            const quint32 bits = le<quint32>(record + at);
            std::memcpy(&f, &bits, sizeof f);
            v->real = double(f);
        }
        at += 4;
        v->kind = E2ValueKind::Float;
        return true;
    case YxdbFieldType::Double:
        if (tag == nullDouble)
            return true;
        // No bytes follow this tag; real is already 0 from the reset.
        if (tag == zeroTag)
        {
            v->kind = E2ValueKind::Double;
            return true;
        }
        if (tag != doubleTag)
            return unknownTag(column, tag);
        if (!need(8))
            return false;
        {
            const quint64 bits = le<quint64>(record + at);
            std::memcpy(&v->real, &bits, sizeof v->real);
        }
        at += 8;
        v->kind = E2ValueKind::Double;
        return true;
    case YxdbFieldType::Date:
        if (tag == nullDate)
            return true;
        if (tag != dateTag)
            return unknownTag(column, tag);
        if (!need(3))
            return false;
        v->kind = E2ValueKind::Date;
        v->integer = qint64(leBytes(record + at, 3));
        at += 3;
        return true;
    case YxdbFieldType::DateTime:
    {
        if (tag == nullDateTime)
            return true;
        if (tag != dateTimeTag)
            return unknownTag(column, tag);
        if (!need(6))
            return false;
        // One 48-bit number: the low bits hold the time of day, the bits from dateTimeDayShift up
        // the day.
        const quint64 n = leBytes(record + at, 6);
        const quint64 hundredths = n & dateTimeHundredthsMask;
        // The masked field can hold more than a day, so the bound is checked; the last time
        // accepted is hundredthsPerDay - 1.
        if (hundredths >= hundredthsPerDay)
            return refusePastDay(hundredths);
        at += 6;
        v->kind = E2ValueKind::DateTime;
        v->integer = qint64(n >> dateTimeDayShift);
        v->hundredths = qint32(hundredths);
        return true;
    }
    case YxdbFieldType::FixedDecimal:
        if (tag == nullDecimal)
            return true;
        if (tag != decimalTag)
            return unknownTag(column, tag);
        return decimal(column, decimalSlot, v);
    case YxdbFieldType::SpatialObj:
        if (tag == nullSpatial)
            return true;
        if (tag == spatialInBlobTag)
            return *inBlob = true, fromBlob(E2ValueKind::Spatial, false, v);
        if (tag != spatialTag)
            return unknownTag(column, tag);
        if (!need(2))
            return false;
        {
            // The 2-byte length comes first and is checked against the record before the bytes are
            // taken; they stay in the record, unlike those of the blob form above.
            const qint64 n = le<quint16>(record + at);
            at += 2;
            if (!need(n))
                return false;
            v->kind = E2ValueKind::Spatial;
            v->data = record + at;
            v->size = n;
            at += n;
        }
        return true;
    case YxdbFieldType::Blob:
        if (tag == nullBlob)
            return true;
        // A blob column has no inline form: its value is null or a reference to a blob block.
        if (tag != blobInBlobTag)
            return unknownTag(column, tag);
        return *inBlob = true, fromBlob(E2ValueKind::Blob, false, v);
    default:
        // Time holds no known tag; Bool's null is not known.
        return unknownTag(column, tag);
    }
}
} // namespace

qint64 invalidUtf8At(const char* bytes, qint64 size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    // Most texts are ASCII throughout: one test of all their high bits.
    quint64 high = 0;
    qint64 i = 0;
    for (; i + 8 <= size; i += 8)
    {
        quint64 word;
        std::memcpy(&word, s + i, sizeof word);
        high |= word;
    }
    // The last size % 8 bytes fall into the low byte of high, which the mask tests too. An empty
    // text leaves high at 0 and gives -1.
    for (; i < size; ++i)
        high |= s[i];
    if ((high & 0x8080808080808080ull) == 0)
        return -1;
    // The first pass tells only that some byte is not ASCII, not where, so the walk starts again
    // from the beginning.
    i = 0;
    while (i < size)
    {
        // Eight ASCII bytes at a time.
        if (i + 8 <= size)
        {
            quint64 word;
            std::memcpy(&word, s + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int n;
        // The range allowed for the second byte, narrowed after four lead bytes: E0 and F0 would
        // otherwise admit overlong forms, ED surrogates, F4 code points past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        // n counts the bytes after the lead. 80 to C1 and F5 to FF match no branch, so a stray
        // continuation byte is refused as a lead.
        if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
        {
            n = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            n = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        }
        else
            return i;
        // A sequence cut off by the end is invalid. This and the tests below return the place of
        // its lead byte, not of the byte that broke it: 61 C3 28 gives 1.
        if (i + n >= size)
            return i;
        if (s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k <= n; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += n + 1;
    }
    return -1;
}

bool decodeE2Record(const E2Column* columns, int columnCount, const char* record, qint64 size,
                    const std::vector<E2HeldBlob>& blobs, std::vector<char>& decimalText, E2Value* values,
                    bool* refersToBlob, E2ValueError* error)
{
    *refersToBlob = false;
    // Every column gets a slot, decimal or not, so slot i is found by multiplication alone. The
    // buffer must have its full size before the loop, as growing it later would move texts that
    // earlier values already point at.
    const size_t needed = size_t(columnCount) * decimalRoom;
    if (decimalText.size() < needed)
        decimalText.resize(needed);
    Decoder decoder(record, size, blobs, error);
    for (int i = 0; i < columnCount; ++i)
    {
        if (!decoder.value(columns[i], decimalText.data() + size_t(i) * decimalRoom, values + i, refersToBlob))
        {
            // The decoder filled in the rest of the error but doesn't know the column's index.
            // Values before this one are decoded, those after it are left as they were.
            error->column = i;
            return false;
        }
    }
    // Every value was well formed, yet bytes are left over, so no single column is to blame and
    // the error gets column -1. The offset is below size here, so the byte read for the error
    // exists.
    if (decoder.position() != size)
    {
        error->column = -1;
        error->at = decoder.position();
        error->found = quint8(record[decoder.position()]);
        error->what = QStringLiteral("%1 bytes follow its last value").arg(size - decoder.position());
        return false;
    }
    return true;
}
