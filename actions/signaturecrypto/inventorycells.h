#pragma once

#include <QString>
#include <QtGlobal>

#include <openssl/types.h>

// Inventory cells that a certificate gives on its own, as texts (null: the
// missing value). Each runs only while the entry points it names in its
// comment are bound (InventoryRun checks them).
namespace InventoryCells
{
// "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ssZ" as seconds since 1970 (UTC); false
// for any other text or a date that does not exist.
bool parseMoment(const QString& text, qint64* seconds);
// The moment as "YYYY-MM-DDThh:mm:ssZ".
QString momentText(qint64 seconds);

// The whole days from asOf to the certificate's NotAfter, rounded down: 6
// hours before the end gives 0, 6 hours after it -1 (ASN1_TIME_to_tm).
QString daysToExpiry(X509* certificate, qint64 asOf);

// "EV", "OV", "IV" or "DV" from the CA/Browser Forum's policy identifiers in
// Certificate Policies (the strongest when several are there); null without
// one (X509_get_ext_d2i, CERTIFICATEPOLICIES_free, OBJ_obj2txt).
QString validationLevel(X509* certificate);

// The Subject Alternative Names of each kind, "; "-separated in the
// extension's order; null for a kind the certificate has none of
// (X509_get_ext_d2i, GENERAL_NAMES_free).
struct AlternativeNames
{
    QString dns;
    QString ip;
    QString email;
    QString uri;
};
AlternativeNames alternativeNames(X509* certificate);

// An address of an iPAddress name: dotted IPv4, IPv6 as RFC 5952 writes it,
// hexadecimal for any other length.
QString addressText(const unsigned char* bytes, int length);
} // namespace InventoryCells
