#pragma once

// Certificates and signatures made for the tests with the real libcrypto, so a
// test states the fields it puts in and the cells it expects out.

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

// One key of each kind for the whole test program, made when first asked for.
enum class KeyKind
{
    Rsa, // RSA 2048
    Ec,  // EC P-256
    Rsa4096,
    EcP384,
    Ed25519,
    Ed448,
    RsaPss // RSA-PSS 2048
};

// The digest of the signature; keys that sign without one (Ed25519, Ed448) ignore it.
enum class SignatureDigest
{
    Sha1,
    Sha256,
    Sha384
};

struct CertificateRecipe
{
    KeyKind key = KeyKind::Rsa;
    QByteArray serial = QByteArray::fromHex("01"); // DER content bytes of the INTEGER
    // 13 characters: UTCTime; 15: GeneralizedTime; anything else: stored as a
    // UTCTime with exactly these characters (for damaged times).
    QByteArray notBefore = "230101000000Z";
    QByteArray notAfter = "330101000000Z";
    QString commonName = QStringLiteral("Vostrel Test");
    QVector<QString> subjectEmails; // emailAddress entries of the subject
    // Extensions in the form of openssl's configuration: (name, value), e.g.
    // ("basicConstraints", "critical,CA:TRUE"), added in order.
    QVector<QPair<QString, QString>> extensions;
    SignatureDigest digest = SignatureDigest::Sha256;
    // The key that signs; none: the certificate's own.
    std::optional<KeyKind> signingKey;
    // The issuer's common name; empty: the subject's name, whoever signs.
    QString issuerCommonName;
};

// The certificate as PEM text (boundary lines included); self-signed unless
// the recipe names another signing key.
QByteArray makeCertificatePem(const CertificateRecipe& recipe);

// The Base64 lines of a PEM text without its boundary lines and final newline.
QByteArray pemBody(const QByteArray& pem);

// The public key of the recipe's key kind (the one makeCertificatePem signs
// with) as PEM text.
QByteArray publicKeyPem(KeyKind key);

// A signed-data PKCS7 (certificates only) holding these certificates, in order.
QByteArray makeSignedPkcs7Pem(const QVector<QByteArray>& certificatePems);

// An enveloped-data PKCS7 for the certificate's key.
QByteArray makeEnvelopedPkcs7Pem(const QByteArray& recipientPem);
