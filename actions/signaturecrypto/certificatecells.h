#pragma once

#include <openssl/types.h>

class RowBuffer;

// Cells made from what libcrypto reads and prints, each allocated in arena
// (valid until its next reset). Every entry point is reached through the
// binding; the conversions run only while it is bound.
namespace CertificateCells
{
// Constant cells, never allocated.
extern const char statusOk[5];     // "Ok"
extern const char statusError[11]; // "Error"
} // namespace CertificateCells

// The memory BIO's text, read as UTF-8, as a string cell; frees bio. A null
// bio, or a buffer that cannot be reached or whose length is out of range,
// gives the missing value.
const char* bioToStringCell(RowBuffer* arena, BIO* bio);

// The serial number's content bytes as upper-case hexadecimal, two digits per
// byte, no sign, no separator.
const char* serialToCell(RowBuffer* arena, X509* certificate);

// YYYYMMDD of a UTCTime (century 19 from year 70 on, else 20) or a
// GeneralizedTime. Another type, or too few characters for the form, gives
// the missing value.
const char* timeToCell(RowBuffer* arena, const ASN1_TIME* time);

// The public key as the PEM text that PEM_write_bio_PUBKEY writes.
const char* publicKeyToCell(RowBuffer* arena, X509* certificate);

// The certificate's e-mail addresses joined by commas; missing when it has none.
const char* emailsToCell(RowBuffer* arena, X509* certificate);

// Two lines per purpose of the library's table: the check as end entity
// ("name : Yes") and as CA ("nameCA : Yes"), with warnings shown by code.
const char* purposesToCell(RowBuffer* arena, X509* certificate);
