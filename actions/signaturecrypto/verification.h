#pragma once

#include <QString>
#include <vector>

#include <openssl/types.h>

// Verification of certificates by X509_verify_cert against one trust store.
// Every entry point is reached through the binding, and only while
// TrustStore::entryPointsMissing() is empty.
class TrustStore
{
public:
    TrustStore() = default;
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // The names of the entry points that verification needs and the bound
    // library lacks.
    static QStringList entryPointsMissing();

    // The certificates of the PEM bundle at path, or else (empty path) the
    // system's default locations. False, with *error saying why, for a file
    // that cannot be read or holds no certificate.
    bool open(const QString& path, QString* error);

    struct Result
    {
        QString status; // "ok", or libcrypto's reason
        int depth = 0;  // the certificates of the chain built
        // For each certificate of the chain, from the verified one up: its
        // index among candidates, or -1 for one that came from the store.
        std::vector<int> chain;
    };
    // Verifies candidates[index] as of the moment (seconds since 1970), with
    // the other candidates and the extras (those equal to the certificate
    // left out) as untrusted intermediates.
    Result verify(const std::vector<X509*>& candidates, size_t index, const std::vector<X509*>& extras,
                  qint64 moment) const;

private:
    X509_STORE* store = nullptr;
};

// The certificates of PEM text, in order; the caller frees them.
std::vector<X509*> readCertificates(const QByteArray& pem);
void freeCertificates(std::vector<X509*>* certificates);
