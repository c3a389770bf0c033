#pragma once

#include <cstdint>

// The numbers of the e2 layout of .yxdb files (the newer engine's), in one place.
// Plain integers, no Qt: the floor program of the benchmarks uses it too.
// Everything here is what the sample files show; what they do not show is not
// named, and a reader refuses it.
//
//   [0, 100)        header: signature, spaces, constant bytes, metadata length M
//   [100, 100 + M)  metadata: UTF-8 XML, <RecordInfo> with one <Field> per column
//   then            blocks, each opened by a type byte
//   last            the index block, ending the file with "YXE2"
namespace E2Layout
{
// Header.
constexpr int headerSize = 100;
constexpr char signature[] = "Alteryx e2 Database file";
constexpr int signatureSize = 24;
// Bytes [signatureSize, constantEnd) are the same in every file: 40 spaces, then
// constantBytes, then zeros.
constexpr int spacesEnd = 64;
constexpr unsigned char constantBytes[8] = {0x08, 0x02, 0x44, 0x00, 0x01, 0x00, 0x00, 0x40};
constexpr int constantEnd = 96;
constexpr int metadataLengthAt = 96; // u32
constexpr std::int64_t metadataAt = headerSize;

// Block types, each block's first byte.
constexpr std::uint8_t indexBlock = 0;
constexpr std::uint8_t blobBlock = 1;
constexpr std::uint8_t recordBlock = 2;
constexpr std::uint8_t spatialBlock = 3;      // follows a record block; passed by
constexpr std::uint8_t spatialIndexBlock = 4; // just before the index; passed by

// Every compressed part: this codec byte, then raw Snappy that fills the part.
constexpr std::uint8_t snappyCodec = 0x0A;

// Framing, from the type byte: a u32 stored length L (codec byte included) at 1;
// the codec byte at the head size minus one; the next block L + head - 1 bytes on.
constexpr int storedLengthAt = 1;
constexpr int recordHead = 6;  // type, L, codec
constexpr int blobHead = 26;   // type, L, u32 decoded length, 16 unknown bytes, codec
constexpr int spatialHead = 10; // type, L, u32 decoded length, codec
constexpr int decodedLengthAt = 5; // blob and spatial blocks

// A decoded record block: u32 (low 31 bits: its length - 8; bit 31: a record
// refers to a blob block), u32 record count, then each record as a u32 (low 31
// bits: its length; bit 31: it refers to a blob block) and its bytes.
constexpr int recordBlockPrefix = 8;
constexpr int recordPrefix = 4;
constexpr std::uint32_t refersToBlob = 0x80000000u;
constexpr std::uint32_t lengthMask = 0x7FFFFFFFu;

// Index, from its type byte: i64 (-1, or the offset of the spatial-index block),
// k entries (u64 record block offset, u32 its record count), u64 k, u64 the
// record count, "YXE2". k and the count are read from the end.
constexpr int indexPrefix = 9;
constexpr int indexEntrySize = 12;
constexpr int indexTail = 20; // u64 k, u64 count, "YXE2"
constexpr char indexEnd[] = "YXE2";
constexpr std::int64_t noSpatialIndex = -1;
constexpr std::int64_t smallestFile = headerSize + indexPrefix + indexTail;

// Value tags. A record holds one tagged value per column, in metadata order.
constexpr std::uint8_t shortTextTag = 0x80;    // 0x80-0xFF: tag & 0x7F bytes of text follow
constexpr std::uint8_t shortTextLengthMask = 0x7F;
constexpr std::uint8_t longTextTag = 0x01;     // u16 k, k bytes of text
constexpr std::uint8_t spatialTag = 0x03;      // u16 k, k bytes of a shape
constexpr std::uint8_t decimalTag = 0x04;      // x, y, x / 2 + 1 bytes of packed digits
constexpr std::uint8_t zeroTag = 0x06;         // integer types and Double
constexpr std::uint8_t integer1Tag = 0x07;     // 1 byte, unsigned
constexpr std::uint8_t integer2Tag = 0x08;     // 2 bytes
constexpr std::uint8_t integer4Tag = 0x09;     // 4 bytes
constexpr std::uint8_t integer8Tag = 0x0A;     // unseen: its form is unknown, never read
constexpr std::uint8_t floatTag = 0x0B;        // IEEE single
constexpr std::uint8_t doubleTag = 0x0C;       // IEEE double
constexpr std::uint8_t dateTag = 0x0D;         // 3 bytes: days since 1899-12-30
constexpr std::uint8_t dateTimeTag = 0x0E;     // u48: day << 24 | hundredths of a second
constexpr std::uint8_t textInBlobTag = 0x11;   // u64 file offset of a blob block
constexpr std::uint8_t blobInBlobTag = 0x12;
constexpr std::uint8_t spatialInBlobTag = 0x13;
constexpr std::uint8_t falseTag = 0x14;
constexpr std::uint8_t trueTag = 0x15;

// A null is 0x40 plus its type's widest tag; Bool's is not known.
constexpr std::uint8_t nullOf(std::uint8_t widestTag) { return std::uint8_t(0x40 + widestTag); }
constexpr std::uint8_t nullText = nullOf(longTextTag);           // 0x41
constexpr std::uint8_t nullSpatial = nullOf(spatialTag);         // 0x43
constexpr std::uint8_t nullDecimal = nullOf(decimalTag);         // 0x44
constexpr std::uint8_t nullByte = nullOf(integer1Tag);           // 0x47
constexpr std::uint8_t nullInt16 = nullOf(integer2Tag);          // 0x48
constexpr std::uint8_t nullInt32 = nullOf(integer4Tag);          // 0x49
constexpr std::uint8_t nullInt64 = nullOf(integer8Tag);          // 0x4A
constexpr std::uint8_t nullFloat = nullOf(floatTag);             // 0x4B
constexpr std::uint8_t nullDouble = nullOf(doubleTag);           // 0x4C
constexpr std::uint8_t nullDate = nullOf(dateTag);               // 0x4D
constexpr std::uint8_t nullDateTime = nullOf(dateTimeTag);       // 0x4E
constexpr std::uint8_t nullBlob = nullOf(blobInBlobTag);         // 0x52

constexpr int dateTimeDayShift = 24;
constexpr std::uint64_t dateTimeHundredthsMask = 0xFFFFFF;
constexpr std::uint64_t hundredthsPerDay = 8640000;
constexpr std::uint8_t decimalSignBit = 0x80;
constexpr std::uint8_t decimalScaleMask = 0x7F;

// The little-endian u32 at bytes, as every length and count of the layout is stored.
inline std::uint32_t u32At(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// The decoded length a block may announce: within a signed 32-bit buffer, and
// no more than raw Snappy can make of its stored bytes (its copies make at most
// 11 bytes of 2 and 64 of 3; 32 per stored byte is a safe ceiling).
constexpr std::int64_t maxDecodedLength = 0x7FFFFFFF - 0x40000;
constexpr std::int64_t maxSnappyRatio = 32;
} // namespace E2Layout
