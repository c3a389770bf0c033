#pragma once

#include <QtGlobal>

// The parts of a classic .yxdb file that a reader of the record stream skips
// but a writer must fill: the header's other fields and the block index that
// ends the file.
namespace YxdbFileLayout
{
// Header: the file's description text, then identification fields.
constexpr int descriptionAt = 0;
constexpr int descriptionSize = 64;
constexpr char description[] = "Alteryx Database File";
constexpr int fileIdAt = 64;               // 32-bit
constexpr quint32 classicFileId = 0x00440204; // a file without a spatial index
constexpr int creationTimeAt = 68;         // 32-bit seconds since 1970
constexpr int spatialIndexAt = 88;         // 64-bit file offset; 0: none
constexpr int blockIndexAt = 96;           // 64-bit file offset of the block index
constexpr quint32 compressionVersion = 1;  // at YxdbFormat::compressionAt: LZF blocks

// Record stream bytes per block; a record may run on into the next block.
constexpr int blockStreamBytes = 0x40000;

// Block index: a signed 32-bit count, then one 64-bit file offset per entry.
// Entry k is the block whose first record is record k x recordsPerIndexEntry: a
// block ends before every such record, so each of them starts a block.
constexpr qint64 recordsPerIndexEntry = 0x10000;
constexpr int indexCountSize = 4;
constexpr int indexEntrySize = 8;
} // namespace YxdbFileLayout
