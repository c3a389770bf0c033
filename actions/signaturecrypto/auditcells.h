#pragma once

#include <openssl/types.h>

class RowBuffer;

// The audit columns of a certificate: which one it is (its fingerprints), how
// strong its key is, how it is signed, and whether it signed itself. Each cell
// is allocated in arena or constant; a value that libcrypto cannot give is the
// missing value. These run only while the audit entry points are bound
// (LibCrypto::hasAuditEntryPoints).
namespace AuditCells
{
constexpr int count = 6;

// Constant cells, never allocated.
extern const char yes[7]; // "Yes"
extern const char no[5];  // "No"
} // namespace AuditCells

// The six cells in column order: SHA-256 and SHA-1 fingerprints, key algorithm,
// key bits, signature algorithm, self-signed.
void auditToCells(RowBuffer* arena, X509* certificate, const char** cells);

// The digest of the certificate's DER as upper-case hexadecimal pairs joined by
// colons, as `openssl x509 -fingerprint` prints it.
const char* fingerprintToCell(RowBuffer* arena, X509* certificate, const EVP_MD* digest);

// An object's long name (short name when it has none; dotted digits when
// libcrypto does not know it), as OBJ_obj2txt and thus `openssl x509 -text`
// print it, whatever its length. A null object gives the missing value.
const char* objectNameToCell(RowBuffer* arena, const ASN1_OBJECT* object);

// EVP_PKEY_get_bits of the certificate's key in decimal; missing without a key
// or a size.
const char* keyBitsToCell(RowBuffer* arena, X509* certificate);

// "Yes" when the subject names the issuer and the signature verifies with the
// certificate's own key, otherwise "No"; missing when the names match but
// libcrypto cannot give the key.
const char* selfSignedCell(X509* certificate);
