/*
 * Reads a PKCS7 signature from a row's PEM cell and writes its certificates, as Base64 text, into
 * the row's certificate columns. extractPkcs7Row() gets the BIO from feedPemCell(), parses it,
 * takes the list from certificateList() and has certificateBase64Cell() build each cell in the
 * action's rowBuffer. The certificates belong to the parsed signature, so it is freed only after
 * the cells are made. Text that cannot be read still gives a row, with a count of 0 and missing
 * cells.
 */
#include "actionsignaturecrypto.h"
#include "host/cells.h"
#include "libcrypto.h"
#include "pemextraction.h"

#include <climits>

namespace
{
// PEM_write_bio_X509 frames the Base64 lines with "-----BEGIN CERTIFICATE-----\n"
// (28 bytes) and "\n-----END CERTIFICATE-----\n" (27 bytes).
constexpr int openingBytes = 28;
constexpr int closingBytes = 27;
// Must stay above 28 + 27 = 55, so that at least a few units remain once both boundary lines are
// cut off.
constexpr int shortestCertificatePem = 60;

// The certificate's Base64 lines, one UTF-16 unit per byte, without boundary lines.
const char* certificateBase64Cell(RowBuffer* arena, X509* certificate)
{
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    if (!bio)
        return Cells::missingString;
    libCrypto.PEM_write_bio_X509(bio, certificate);
    // The buffer stays the BIO's own, so its text is copied into the arena before BIO_free.
    BUF_MEM* memory = nullptr;
    libCrypto.BIO_ctrl(bio, BIO_C_GET_BUF_MEM_PTR, 0, &memory);
    const char* cell = Cells::missingString;
    // The lower bound also catches a write that produced nothing. The upper one keeps twice the
    // units plus the prefix within int, as the arena takes its size as an int.
    if (memory && memory->data && memory->length >= size_t(shortestCertificatePem) &&
        memory->length <= size_t(INT_MAX / 2 - 4))
    {
        // At the shortest length of 60 this leaves 5 units, the prefix stores 6, and 10 bytes of
        // text follow it. Newlines between the Base64 lines stay; the last one falls away with the
        // closing line.
        const int units = int(memory->length) - openingBytes - closingBytes;
        const int prefix = Cells::prefixLength(quint32(units + 1));
        if (char* space = arena->alloc(prefix + 2 * units))
        {
            const char* text = memory->data + openingBytes;
            char* unit = space + prefix;
            for (int i = 0; i < units; ++i)
            {
                unit[2 * i] = text[i];
                unit[2 * i + 1] = 0;
            }
            Cells::writePrefix(space, quint32(units + 1));
            cell = space;
        }
    }
    libCrypto.BIO_free(bio);
    return cell;
}

// The signature's certificate list when its content type carries one.
const OPENSSL_STACK* certificateList(const PKCS7* signature)
{
    const STACK_OF(X509)* list = nullptr;
    switch (libCrypto.OBJ_obj2nid(signature->type))
    {
    case NID_pkcs7_signed:
        if (signature->d.sign)
            list = signature->d.sign->cert;
        break;
    case NID_pkcs7_signedAndEnveloped:
        if (signature->d.signed_and_enveloped)
            list = signature->d.signed_and_enveloped->cert;
        break;
    default:
        break;
    }
    // Null when the type carries no certificates or its content is absent. The cast gives the
    // untyped stack that the OPENSSL_sk_ functions take.
    return reinterpret_cast<const OPENSSL_STACK*>(list);
}
} // namespace

void extractPkcs7Row(ActionSignatureCrypto* action, const OneRow* inputRow)
{
    const int columns = action->runCertificateColumns;
    FedPem fed;
    BIO* bio = feedPemCell(action, inputRow, pkcs7Boundaries, &fed);
    // The first added cell is the count, which firstRowStep() tied to certificateCount, so the
    // certificates start one further.
    const char** cells = fed.addedCells + 1;
    RowBuffer* arena = &action->rowBuffer;
    // The PEM bytes are in the BIO by now, so their arena space can be reused for the output
    // cells.
    arena->reset();
    PKCS7* signature = bio ? libCrypto.PEM_read_bio_PKCS7(bio, nullptr, nullptr, nullptr) : nullptr;
    if (bio)
        libCrypto.BIO_free(bio);

    int count = 0;
    int filled = 0;
    if (signature)
    {
        if (const OPENSSL_STACK* list = certificateList(signature))
        {
            count = qMax(0, libCrypto.OPENSSL_sk_num(list));
            // count keeps the full number even when the columns run out: 5 certificates with 2
            // columns fill 2 cells and report 5.
            for (; filled < columns && filled < count; ++filled)
            {
                X509* certificate = static_cast<X509*>(libCrypto.OPENSSL_sk_value(list, filled));
                cells[filled] = certificate ? certificateBase64Cell(arena, certificate) : Cells::missingString;
            }
        }
        libCrypto.PKCS7_free(signature);
    }
    // Also clears what an earlier row may have left in the remaining cells.
    for (int k = filled; k < columns; ++k)
        cells[k] = Cells::missingString;
    action->certificateCount = count;
    action->setRowReadyForOutput(0);
}
