#pragma once

// What the openssl command prints of a certificate file for the audit columns:
// `openssl x509 -fingerprint` with SHA-256 and SHA-1, and the lines of
// `openssl x509 -text` that name the key and the signature.

#include <QString>

struct SignatureCryptoRun;

struct OpensslAudit
{
    QString sha256Fingerprint; // the text after "=" of -fingerprint -sha256
    QString sha1Fingerprint;
    QString publicKeyAlgorithm; // "Public Key Algorithm:" of -text
    QString publicKeyBits;      // N of "Public-Key: (N bit)"; null when -text shows no size (Ed25519, Ed448)
    QString signatureAlgorithm; // the first "Signature Algorithm:" of -text
};

OpensslAudit opensslAudit(const QString& path);

// Expects the row's five audit cells that the command prints to read as it
// prints them (the key's size where it shows one); the file must have given
// some output.
void expectAuditCellsAsPrinted(const SignatureCryptoRun& run, int row, const OpensslAudit& printed);
