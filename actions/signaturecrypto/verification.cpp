/*
 * Builds a certificate store from a PEM file or the default locations, then checks single
 * certificates against it at a chosen moment. A caller goes through entryPointsMissing(), then
 * open(), then verify(), which uses the store that open() left in the object. readCertificates()
 * and freeCertificates() are a pair: the first hands out owned certificates, the second releases
 * them and empties the list. ERR_clear_error is optional in the binding, so it is tested before
 * each use; clearing keeps expected failures from showing up in a later look at libcrypto's error
 * queue.
 */
#include "verification.h"

#include "libcrypto.h"

#include <QFile>
#include <QStringList>
#include <climits>

// Makes the reported name and the tested pointer from one token, so the two cannot drift apart.
#define VOSTREL_NEEDED(name) {#name, libCrypto.name != nullptr}

QStringList TrustStore::entryPointsMissing()
{
    const struct
    {
        const char* name;
        bool bound;
    } needed[] = {
        VOSTREL_NEEDED(X509_STORE_new),           VOSTREL_NEEDED(X509_STORE_free),
        VOSTREL_NEEDED(X509_STORE_add_cert),      VOSTREL_NEEDED(X509_STORE_set_default_paths),
        VOSTREL_NEEDED(X509_STORE_CTX_new),       VOSTREL_NEEDED(X509_STORE_CTX_free),
        VOSTREL_NEEDED(X509_STORE_CTX_init),      VOSTREL_NEEDED(X509_STORE_CTX_get0_param),
        VOSTREL_NEEDED(X509_VERIFY_PARAM_set_time), VOSTREL_NEEDED(X509_verify_cert),
        VOSTREL_NEEDED(X509_STORE_CTX_get_error), VOSTREL_NEEDED(X509_verify_cert_error_string),
        VOSTREL_NEEDED(X509_STORE_CTX_get0_chain), VOSTREL_NEEDED(OPENSSL_sk_new_null),
        VOSTREL_NEEDED(OPENSSL_sk_push),          VOSTREL_NEEDED(OPENSSL_sk_free),
        VOSTREL_NEEDED(X509_cmp),
    };
    // An empty list means that each entry of the table is bound.
    QStringList missing;
    for (const auto& entry : needed)
        if (!entry.bound)
            missing << QLatin1String(entry.name);
    return missing;
}
#undef VOSTREL_NEEDED

TrustStore::~TrustStore()
{
    // The store is null until open() has made one.
    if (store)
        libCrypto.X509_STORE_free(store);
}

bool TrustStore::open(const QString& path, QString* error)
{
    store = libCrypto.X509_STORE_new();
    if (!store)
    {
        *error = QStringLiteral("libcrypto cannot make a trust store");
        return false;
    }
    if (path.isEmpty())
    {
        // Nothing found there is not an error: every certificate then says why it is not trusted.
        libCrypto.X509_STORE_set_default_paths(store);
        if (libCrypto.ERR_clear_error)
            libCrypto.ERR_clear_error();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        *error = QStringLiteral("cannot read the trust file '%1': %2").arg(path, file.errorString());
        return false;
    }
    std::vector<X509*> certificates = readCertificates(file.readAll());
    if (certificates.empty())
    {
        *error = QStringLiteral("the trust file '%1' holds no PEM certificate").arg(path);
        return false;
    }
    for (X509* certificate : certificates)
        libCrypto.X509_STORE_add_cert(store, certificate); // takes its own reference
    // The store holds its own references by now, so dropping these leaves its certificates alive.
    freeCertificates(&certificates);
    if (libCrypto.ERR_clear_error)
        libCrypto.ERR_clear_error(); // a certificate given twice
    return true;
}

// Needs a successful open() and an index below candidates.size(). A refused certificate still gets
// the chain as far as it was built, so depth and chain can be filled when status is not "ok".
TrustStore::Result TrustStore::verify(const std::vector<X509*>& candidates, size_t index,
                                      const std::vector<X509*>& extras, qint64 moment) const
{
    Result result;
    X509* certificate = candidates[index];
    OPENSSL_STACK* untrusted = libCrypto.OPENSSL_sk_new_null();
    X509_STORE_CTX* context = libCrypto.X509_STORE_CTX_new();
    // Either allocation may have failed alone, so each is released by its own test; depth stays 0
    // and chain empty.
    if (!untrusted || !context)
    {
        result.status = QStringLiteral("out of memory");
        if (untrusted)
            libCrypto.OPENSSL_sk_free(untrusted);
        if (context)
            libCrypto.X509_STORE_CTX_free(context);
        return result;
    }
    for (size_t i = 0; i < candidates.size(); ++i)
        if (i != index)
            libCrypto.OPENSSL_sk_push(untrusted, candidates[i]);
    // Extras are compared by content, because the same certificate may have been read twice into
    // different objects.
    for (X509* extra : extras)
        if (libCrypto.X509_cmp(extra, certificate) != 0)
            libCrypto.OPENSSL_sk_push(untrusted, extra);

    if (libCrypto.X509_STORE_CTX_init(context, store, certificate, reinterpret_cast<STACK_OF(X509)*>(untrusted)) != 1)
        result.status = QStringLiteral("libcrypto cannot start a verification");
    else
    {
        // The time goes in after the init, which sets up the context's parameters, and before the
        // check that reads them.
        libCrypto.X509_VERIFY_PARAM_set_time(libCrypto.X509_STORE_CTX_get0_param(context), time_t(moment));
        const bool ok = libCrypto.X509_verify_cert(context) == 1;
        result.status = ok ? QStringLiteral("ok")
                           : QString::fromUtf8(libCrypto.X509_verify_cert_error_string(
                                 libCrypto.X509_STORE_CTX_get_error(context)));
        // The chain still belongs to the context, so it must be read before the context is freed.
        auto* chain = reinterpret_cast<OPENSSL_STACK*>(libCrypto.X509_STORE_CTX_get0_chain(context));
        result.depth = chain ? libCrypto.OPENSSL_sk_num(chain) : 0;
        for (int position = 0; position < result.depth; ++position)
        {
            const auto* link = static_cast<const X509*>(libCrypto.OPENSSL_sk_value(chain, position));
            // The first equal candidate wins: with candidates A, B, A and index 2, the chain
            // starts with 0, not 2. A link found among the extras alone also stays -1.
            int found = -1;
            for (size_t i = 0; i < candidates.size() && found < 0; ++i)
                if (candidates[i] == link || libCrypto.X509_cmp(candidates[i], link) == 0)
                    found = int(i);
            result.chain.push_back(found);
        }
    }
    libCrypto.X509_STORE_CTX_free(context);
    // Frees the stack but not its certificates, which remain the caller's; the context that refers
    // to the stack goes first.
    libCrypto.OPENSSL_sk_free(untrusted);
    if (libCrypto.ERR_clear_error)
        libCrypto.ERR_clear_error();
    return result;
}

std::vector<X509*> readCertificates(const QByteArray& pem)
{
    std::vector<X509*> certificates;
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    if (!bio)
        return certificates;
    // Reading stops at the first null, which means the end of the text or a certificate that
    // cannot be parsed; those read before it are kept.
    if (libCrypto.BIO_write(bio, pem.constData(), pem.size()) == pem.size())
        while (X509* certificate = libCrypto.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
            certificates.push_back(certificate);
    libCrypto.BIO_free(bio);
    if (libCrypto.ERR_clear_error)
        libCrypto.ERR_clear_error(); // the end of the text
    return certificates;
}

void freeCertificates(std::vector<X509*>* certificates)
{
    for (X509* certificate : *certificates)
        libCrypto.X509_free(certificate);
    certificates->clear();
}
