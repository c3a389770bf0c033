#pragma once

// Chains of certificates made for the tests with the real libcrypto: each
// certificate with a key of its own, signed by its issuer's, with validity
// given as moments and the extensions made in the issuer's context (so that
// key identifiers link up), and embedded CT timestamps made with libcrypto's
// SCT API.

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

struct MadeCertificate
{
    QString commonName;
    QByteArray pem;
    QByteArray keyPem; // the private key, PEM
};

struct ChainRecipe
{
    QString commonName;
    qint64 notBefore = 0; // seconds since 1970, UTC
    qint64 notAfter = 0;
    bool ca = false; // basicConstraints CA:TRUE and keyUsage keyCertSign
    bool keyIdentifiers = true;
    // Further extensions in the form of openssl's configuration.
    QVector<QPair<QString, QString>> extensions;
    // Embedded SCTs: (log ID, timestamp in milliseconds), in order.
    QVector<QPair<QByteArray, quint64>> scts;
    // Another issuer name than the signer's subject (empty: the signer's).
    QString issuerName;
};

// Self-signed when issuer is null.
MadeCertificate makeChainCertificate(const ChainRecipe& recipe, const MadeCertificate* issuer);

// A moment in seconds since 1970 from "YYYY-MM-DDThh:mm:ssZ".
qint64 utcMoment(const char* text);
