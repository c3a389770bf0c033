#include "actionsignaturecrypto.h"
#include "host/cells.h"
#include "libcrypto.h"
#include "pemextraction.h"

#include <climits>
#include <cstring>

const PemBoundaries certificateBoundaries{"-----BEGIN CERTIFICATE-----\n", "-----END CERTIFICATE-----\n"};
const PemBoundaries pkcs7Boundaries{"-----BEGIN PKCS7-----\n", "-----END PKCS7-----\n"};

const char** copyInputCells(ActionSignatureCrypto* action, const OneRow* inputRow)
{
    const char** cells = action->getOutputRowForOutputPin(0)->getAllColForWrite();
    const int inputColumns = inputRow->numberOfColumns;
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
    fed.written = libCrypto.BIO_write(bio, bytes, length) == length;
    return fed;
}

BIO* feedPemCell(ActionSignatureCrypto* action, const OneRow* inputRow, const PemBoundaries& boundaries, FedPem* fed)
{
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    const bool wrap = action->addBE;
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
