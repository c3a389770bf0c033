/*
 * Turns properties of an X509 certificate into string cells for the audit columns. auditToCells
 * fills the six cells in order, and the other functions each produce one value, with asciiToCell
 * as the common last step for computed text. A failure stays within its own cell, which becomes
 * the missing value while the others are still filled. The libcrypto objects read here are
 * borrowed from the certificate, so nothing is freed, and the certificate must stay alive during
 * the call.
 */
#include "auditcells.h"

#include "host/cells.h"
#include "libcrypto.h"
#include "host/rowbuffer.h"

#include <QByteArray>
#include <climits>

namespace AuditCells
{
// The first byte is 0x80 plus the character count plus one, followed by two bytes per character:
// three letters give 0x84, two give 0x83. A changed text needs a new first byte and array size,
// here and in the header.
const char yes[7] = {char(0x84), 'Y', 0, 'e', 0, 's', 0};
const char no[5] = {char(0x83), 'N', 0, 'o', 0};
} // namespace AuditCells

namespace
{
// ASCII text as a string cell, one unit per byte.
const char* asciiToCell(RowBuffer* arena, const char* text, int length)
{
    // A negative length, as OBJ_obj2txt returns on failure, becomes the missing value, while zero
    // is a real but empty text.
    if (length <= 0)
        return length == 0 ? Cells::emptyString : Cells::missingString;
    // Keeps 4 + 2 * length within an int, so the size passed to alloc cannot overflow.
    if (length > (INT_MAX - 4) / 2)
        return Cells::missingString;
    char* space = arena->alloc(4 + 2 * length);
    if (!space)
        return Cells::missingString;
    // The text starts 4 bytes in, leaving room for the length prefix that is written in front of
    // it once the text is in place.
    char* unit = space + 4;
    for (int i = 0; i < length; ++i)
    {
        unit[2 * i] = text[i];
        unit[2 * i + 1] = 0;
    }
    return Cells::writePrefixBefore(space + 4, quint32(length) + 1);
}
} // namespace

const char* fingerprintToCell(RowBuffer* arena, X509* certificate, const EVP_MD* digest)
{
    static const char digits[] = "0123456789ABCDEF";
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!digest || libCrypto.X509_digest(certificate, digest, bytes, &length) != 1 || length == 0 ||
        length > sizeof bytes)
        return Cells::missingString;
    char text[3 * EVP_MAX_MD_SIZE];
    for (unsigned int i = 0; i < length; ++i)
    {
        text[3 * i] = digits[bytes[i] >> 4];
        text[3 * i + 1] = digits[bytes[i] & 0x0F];
        text[3 * i + 2] = ':';
    }
    // Each byte gave three characters, and the minus one drops the last colon: the 32 bytes of
    // SHA-256 make 95 characters, the 20 of SHA-1 make 59.
    return asciiToCell(arena, text, int(3 * length - 1));
}

const char* objectNameToCell(RowBuffer* arena, const ASN1_OBJECT* object)
{
    if (!object)
        return Cells::missingString;
    char text[128];
    const int length = libCrypto.OBJ_obj2txt(text, int(sizeof text), object, 0);
    // OBJ_obj2txt returns the full length even if it had to cut the text. A result of 127 still
    // fits with its terminator; from 128 on the text is fetched again into a buffer of the right
    // size.
    if (length < int(sizeof text))
        return asciiToCell(arena, text, length);
    // Only dotted digits run this long.
    if (length == INT_MAX)
        return Cells::missingString;
    QByteArray longer(length + 1, Qt::Uninitialized);
    if (libCrypto.OBJ_obj2txt(longer.data(), length + 1, object, 0) != length)
        return Cells::missingString;
    return asciiToCell(arena, longer.constData(), length);
}

const char* keyBitsToCell(RowBuffer* arena, X509* certificate)
{
    // The get0 call adds no reference, so the key must not be freed here.
    EVP_PKEY* key = libCrypto.X509_get0_pubkey(certificate);
    const int bits = key ? libCrypto.EVP_PKEY_get_bits(key) : 0;
    if (bits <= 0)
        return Cells::missingString;
    const QByteArray text = QByteArray::number(bits);
    return asciiToCell(arena, text.constData(), text.size());
}

const char* selfSignedCell(X509* certificate)
{
    // The names are compared first, so the costly signature check runs only for a certificate that
    // names itself as issuer.
    if (libCrypto.X509_NAME_cmp(libCrypto.X509_get_subject_name(certificate),
                                libCrypto.X509_get_issuer_name(certificate)) != 0)
        return AuditCells::no;
    EVP_PKEY* key = libCrypto.X509_get0_pubkey(certificate);
    if (!key)
        return Cells::missingString;
    // 0 is a signature that does not verify, below 0 one that this key cannot
    // verify at all (another algorithm): neither is signed by the certificate's own key.
    return libCrypto.X509_verify(certificate, key) == 1 ? AuditCells::yes : AuditCells::no;
}

void auditToCells(RowBuffer* arena, X509* certificate, const char** cells)
{
    cells[0] = fingerprintToCell(arena, certificate, libCrypto.EVP_sha256());
    cells[1] = fingerprintToCell(arena, certificate, libCrypto.EVP_sha1());

    ASN1_OBJECT* keyAlgorithm = nullptr;
    X509_PUBKEY* publicKey = libCrypto.X509_get_X509_PUBKEY(certificate);
    // On failure the pointer is reset, so that objectNameToCell sees null and gives the missing
    // value. Without a public key it is still null from its initialisation.
    if (publicKey && libCrypto.X509_PUBKEY_get0_param(&keyAlgorithm, nullptr, nullptr, nullptr, publicKey) != 1)
        keyAlgorithm = nullptr;
    cells[2] = objectNameToCell(arena, keyAlgorithm);
    cells[3] = keyBitsToCell(arena, certificate);

    const X509_ALGOR* signature = nullptr;
    libCrypto.X509_get0_signature(nullptr, &signature, certificate);
    const ASN1_OBJECT* signatureAlgorithm = nullptr;
    if (signature)
        libCrypto.X509_ALGOR_get0(&signatureAlgorithm, nullptr, nullptr, signature);
    cells[4] = objectNameToCell(arena, signatureAlgorithm);
    cells[5] = selfSignedCell(certificate);
}
