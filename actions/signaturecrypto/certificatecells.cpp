/*
 * Converts the serial number, dates, public key, e-mail addresses and purposes of a certificate
 * into string cells allocated in the caller's arena. Text that libcrypto prints goes through a
 * memory BIO, which bioToStringCell turns into a cell and frees; the serial number and dates are
 * written directly as two-byte characters. Whatever cannot be read or allocated becomes the
 * missing value. What libcrypto hands over as a new reference or list is released before the
 * function returns.
 */
#include "certificatecells.h"

#include "host/cells.h"
#include "libcrypto.h"
#include "host/rowbuffer.h"

#include <climits>

namespace CertificateCells
{
// The first byte counts the characters plus one on top of 0x80: two letters give 0x83, five give
// 0x86.
const char statusOk[5] = {char(0x83), 'O', 0, 'k', 0};
const char statusError[11] = {char(0x86), 'E', 0, 'r', 0, 'r', 0, 'o', 0, 'r', 0};
} // namespace CertificateCells

namespace
{
const char* missing()
{
    return Cells::missingString;
}

// The largest byte count for which the worst-case cell size 4 * n + 4 fits an int.
constexpr int maxCellBytes = (INT_MAX - 4) / 4;

BIO* newMemoryBio()
{
    return libCrypto.BIO_new(libCrypto.BIO_s_mem());
}
} // namespace

// Takes ownership of bio, so callers must neither use nor free it afterwards. A null bio is
// accepted and gives the missing value, which lets callers pass on a failed newMemoryBio
// unchecked.
const char* bioToStringCell(RowBuffer* arena, BIO* bio)
{
    if (!bio)
        return missing();
    BUF_MEM* memory = nullptr;
    libCrypto.BIO_ctrl(bio, BIO_C_GET_BUF_MEM_PTR, 0, &memory);
    const char* cell = missing();
    // The limit is checked on the size_t value before it is narrowed to int, and it also keeps 4 *
    // length + 4 from overflowing.
    if (memory && memory->length <= size_t(maxCellBytes))
    {
        const int length = int(memory->length);
        if (length == 0)
            cell = Cells::emptyString;
        else if (char* space = arena->alloc(4 * length + 4))
            cell = utf8ToStringCell(memory->data, length, space + 4);
    }
    // Comes after the conversion, because memory and its data belong to the BIO.
    libCrypto.BIO_free(bio);
    return cell;
}

const char* serialToCell(RowBuffer* arena, X509* certificate)
{
    static const char digits[] = "0123456789ABCDEF";
    const ASN1_INTEGER* serial = libCrypto.X509_get_serialNumber(certificate);
    // The length is checked before any arithmetic on it; a null data pointer is accepted only with
    // length 0, where no byte is read.
    if (!serial || serial->length < 0 || serial->length > maxCellBytes || (serial->length > 0 && !serial->data))
        return missing();
    if (serial->length == 0)
        return Cells::emptyString;
    // Each serial byte becomes two hexadecimal digits of two bytes each, hence 4 per byte, plus 4
    // for the prefix.
    char* space = arena->alloc(4 * serial->length + 4);
    if (!space)
        return missing();
    char* unit = space + 4;
    for (int i = 0; i < serial->length; ++i)
    {
        const unsigned char byte = serial->data[i];
        unit[0] = digits[byte >> 4];
        unit[1] = 0;
        unit[2] = digits[byte & 0x0F];
        unit[3] = 0;
        unit += 4;
    }
    // The prefix value is the character count plus one: the bytes 01 A3 become 01A3, four
    // characters, and the value is 5.
    return Cells::writePrefixBefore(space + 4, quint32(2 * serial->length + 1));
}

const char* timeToCell(RowBuffer* arena, const ASN1_TIME* time)
{
    if (!time || !time->data)
        return missing();
    char date[8];
    const char* text = reinterpret_cast<const char*>(time->data);
    if (time->type == V_ASN1_UTCTIME && time->length >= 6)
    {
        const bool nineteen = text[0] == '7' || text[0] == '8' || text[0] == '9';
        date[0] = nineteen ? '1' : '2';
        date[1] = nineteen ? '9' : '0';
        for (int i = 0; i < 6; ++i)
            date[2 + i] = text[i];
    }
    else if (time->type == V_ASN1_GENERALIZEDTIME && time->length >= 8)
    {
        // This type already has a four-digit year, so the first eight characters are the date:
        // 20500101120000Z gives 20500101.
        for (int i = 0; i < 8; ++i)
            date[i] = text[i];
    }
    else
        return missing();
    // One prefix byte plus eight characters of two bytes. The length is fixed, so the prefix can
    // be the constant 0x89, that is 0x80 + 8 + 1.
    char* cell = arena->alloc(17);
    if (!cell)
        return missing();
    cell[0] = char(0x89);
    for (int i = 0; i < 8; ++i)
    {
        cell[1 + 2 * i] = date[i];
        cell[2 + 2 * i] = 0;
    }
    return cell;
}

const char* publicKeyToCell(RowBuffer* arena, X509* certificate)
{
    // Unlike a get0 call, this one returns a reference of our own, which has to be freed even when
    // no BIO could be made.
    EVP_PKEY* key = libCrypto.X509_get_pubkey(certificate);
    if (!key)
        return missing();
    BIO* bio = newMemoryBio();
    if (bio)
        libCrypto.PEM_write_bio_PUBKEY(bio, key);
    libCrypto.EVP_PKEY_free(key);
    return bioToStringCell(arena, bio);
}

const char* emailsToCell(RowBuffer* arena, X509* certificate)
{
    STACK_OF(OPENSSL_STRING)* list = libCrypto.X509_get1_email(certificate);
    // The generic stack functions take the untyped stack, hence the cast.
    const OPENSSL_STACK* stack = reinterpret_cast<const OPENSSL_STACK*>(list);
    const int count = list ? libCrypto.OPENSSL_sk_num(stack) : 0;
    BIO* bio = count > 0 ? newMemoryBio() : nullptr;
    if (bio)
    {
        // The first entry goes without a comma and the rest bring their own, so entries a and b
        // give a,b.
        libCrypto.BIO_printf(bio, "%s", static_cast<const char*>(libCrypto.OPENSSL_sk_value(stack, 0)));
        for (int i = 1; i < count; ++i)
            libCrypto.BIO_printf(bio, ",%s", static_cast<const char*>(libCrypto.OPENSSL_sk_value(stack, i)));
    }
    // Freed only after printing, since the strings belong to the list. A list without entries is
    // freed too, and the cell is then missing.
    if (list)
        libCrypto.X509_email_free(list);
    return bio ? bioToStringCell(arena, bio) : missing();
}

const char* purposesToCell(RowBuffer* arena, X509* certificate)
{
    const int count = libCrypto.X509_PURPOSE_get_count();
    if (count <= 0)
        return missing();
    BIO* bio = newMemoryBio();
    if (!bio)
        return missing();
    for (int i = 0; i < count; ++i)
    {
        X509_PURPOSE* purpose = libCrypto.X509_PURPOSE_get0(i);
        if (!purpose)
            continue;
        const int id = libCrypto.X509_PURPOSE_get_id(purpose);
        const char* name = libCrypto.X509_PURPOSE_get0_name(purpose);
        // Each purpose is tested twice, as an end certificate and as a CA, and gives two lines,
        // such as "SSL client : Yes" and "SSL clientCA : No". A result other than 0 or 1 is
        // printed with its number.
        for (int ca = 0; ca <= 1; ++ca)
        {
            const char* suffix = ca ? "CA" : "";
            const int result = libCrypto.X509_check_purpose(certificate, id, ca);
            if (result == 1)
                libCrypto.BIO_printf(bio, "%s%s : Yes\n", name, suffix);
            else if (result == 0)
                libCrypto.BIO_printf(bio, "%s%s : No\n", name, suffix);
            else
                libCrypto.BIO_printf(bio, "%s%s : Yes (WARNING code=%d)\n", name, suffix, result);
        }
    }
    return bioToStringCell(arena, bio);
}
