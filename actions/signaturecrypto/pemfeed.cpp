/*
 * Turns the PEM cell of an input row into a libcrypto memory BIO and copies the row's other cells
 * to the output on the way. feedPemCell() makes the BIO, decides whether boundary lines must be
 * added, and calls copyRowAndFeedPem(), which narrows the UTF-16 text to bytes in the action's
 * rowBuffer and writes them. A cell begins with a length prefix that holds the number of UTF-16
 * units plus one. The caller frees the BIO it receives; on failure it gets null, but fed still
 * tells where the added cells begin.
 */
#include "actionsignaturecrypto.h"
#include "host/cells.h"
#include "libcrypto.h"
#include "pemextraction.h"

#include <QByteArray>
#include <climits>
#include <cstring>

const PemBoundaries certificateBoundaries{"-----BEGIN CERTIFICATE-----\n", "-----END CERTIFICATE-----\n"};
const PemBoundaries pkcs7Boundaries{"-----BEGIN PKCS7-----\n", "-----END PKCS7-----\n"};

const char** copyInputCells(ActionSignatureCrypto* action, const OneRow* inputRow)
{
    const char** cells = action->getOutputRowForOutputPin(0)->getAllColForWrite();
    const int inputColumns = inputRow->numberOfColumns;
    // Copies the cell addresses, not the texts, so the output row refers to the input row's data.
    std::memcpy(cells, inputRow->cellAddresses, sizeof(const char*) * size_t(inputColumns));
    action->rowBuffer.reset();
    return cells + inputColumns;
}

FedPem copyRowAndFeedPem(ActionSignatureCrypto* action, const OneRow* inputRow, BIO* bio)
{
    FedPem fed;
    fed.addedCells = copyInputCells(action, inputRow);
    const char* pem = inputRow->cellAddresses[action->pemColumnIndex];
    quint32 n = 0;
    const int prefix = Cells::readPrefix(pem, &n);
    // The prefix value n counts one more than the units: 0 is a missing cell, 1 an empty one, and
    // "AB" gives 3. With n = 3, three bytes are allocated, two for the text and one for the
    // terminator that strstr needs.
    fed.hasText = n >= 2;
    char* bytes = fed.hasText && bio && n <= quint32(INT_MAX) ? action->rowBuffer.alloc(int(n)) : nullptr;
    if (!bytes)
        return fed;
    const int length = int(n - 1);
    const char* units = pem + prefix;
    for (int i = 0; i < length; ++i)
        bytes[i] = units[2 * i];
    bytes[length] = 0;
    fed.endsWithNewline = bytes[length - 1] == '\n';
    // openssl cms writes the PKCS7 signature's PEM with the label CMS, which libcrypto's PKCS7 reader does not take.
    if (std::strstr(bytes, "-----BEGIN CMS-----"))
    {
        // Each replaced label grows by two bytes, one pair by four, so the write is checked
        // against the new size and not against length. The last character stays as it was, which
        // keeps endsWithNewline valid.
        QByteArray relabelled(bytes, length);
        relabelled.replace("-----BEGIN CMS-----", "-----BEGIN PKCS7-----").replace("-----END CMS-----", "-----END PKCS7-----");
        fed.written = libCrypto.BIO_write(bio, relabelled.constData(), relabelled.size()) == relabelled.size();
        return fed;
    }
    fed.written = libCrypto.BIO_write(bio, bytes, length) == length;
    return fed;
}

namespace
{
// Whether the cell's text begins, after blanks, with a boundary line of its own.
bool holdsBoundaryLines(const ActionSignatureCrypto* action, const OneRow* inputRow)
{
    static const char mark[] = "-----BEGIN ";
    const char* pem = inputRow->cellAddresses[action->pemColumnIndex];
    quint32 n = 0;
    const int prefix = Cells::readPrefix(pem, &n);
    const quint32 units = n > 0 ? n - 1 : 0;
    const char* text = pem + prefix;
    // Joins both bytes, low one first, so that a unit such as 0x012D is not mistaken for a hyphen
    // (0x2D).
    const auto unit = [text](quint32 i) { return quint32(quint8(text[2 * i])) | quint32(quint8(text[2 * i + 1])) << 8; };
    quint32 at = 0;
    while (at < units && (unit(at) == ' ' || unit(at) == '\t' || unit(at) == '\r' || unit(at) == '\n'))
        ++at;
    // sizeof mark includes the terminating zero, hence i + 1: the eleven visible characters are
    // compared. Text that ends earlier does not match.
    for (quint32 i = 0; i + 1 < sizeof mark; ++i)
        if (at + i >= units || unit(at + i) != quint32(quint8(mark[i])))
            return false;
    return true;
}
} // namespace

BIO* feedPemCell(ActionSignatureCrypto* action, const OneRow* inputRow, const PemBoundaries& boundaries, FedPem* fed)
{
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    // A cell that holds its own boundary lines is read as it is.
    const bool wrap = action->addBE && !holdsBoundaryLines(action, inputRow);
    if (bio && wrap)
        libCrypto.BIO_puts(bio, boundaries.begin);
    *fed = copyRowAndFeedPem(action, inputRow, bio);
    if (!fed->written)
    {
        if (bio)
            libCrypto.BIO_free(bio);
        return nullptr;
    }
    if (wrap)
    {
        // libcrypto 3 refuses a blank line before the closing boundary line.
        if (!fed->endsWithNewline)
            libCrypto.BIO_puts(bio, "\n");
        libCrypto.BIO_puts(bio, boundaries.end);
    }
    return bio;
}
