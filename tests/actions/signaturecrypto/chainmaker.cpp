/*
 * Makes one certificate per call and returns it with its private key as PEM, so that the result
 * can be passed back in as the issuer of the next one. A chain is therefore built from the root
 * down. makeChainCertificate fills in names, times and public key first, then adds the extensions
 * and SCTs, and signs last, because extensions read the key and the signature covers everything
 * before it. No libcrypto object outlives a call; only the serial counter is kept between calls.
 */
#include "chainmaker.h"

#include <QDateTime>
#include <stdexcept>

#include <openssl/conf.h>
#include <openssl/ct.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace
{
// Frees the BIO it is given; the data pointer leads into the BIO's own buffer, so the copy is made
// first.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray text(data, int(length));
    BIO_free(bio);
    return text;
}

X509* readCertificate(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return certificate;
}

EVP_PKEY* readKey(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

void addExtension(X509* certificate, X509V3_CTX* context, CONF* configuration, const QString& name,
                  const QString& value)
{
    // The temporary Latin-1 arrays live until the end of this full expression, long enough for
    // libcrypto to parse them. A value such as "hash" is worked out from the certificates in the
    // context.
    X509_EXTENSION* made =
        X509V3_EXT_nconf(configuration, context, name.toLatin1().constData(), value.toLatin1().constData());
    if (!made)
        throw std::runtime_error("cannot make extension " + name.toStdString());
    X509_add_ext(certificate, made, -1);
    X509_EXTENSION_free(made);
}

void addScts(X509* certificate, const QVector<QPair<QByteArray, quint64>>& scts)
{
    STACK_OF(SCT)* list = sk_SCT_new_null();
    for (const auto& entry : scts)
    {
        SCT* sct = SCT_new();
        SCT_set_version(sct, SCT_VERSION_V1);
        // Embedded SCTs are issued for the precertificate, hence this entry type.
        SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_PRECERT);
        // A version 1 log ID must be 32 bytes long; SCT_set1_log_id refuses other lengths.
        SCT_set1_log_id(sct, reinterpret_cast<const unsigned char*>(entry.first.constData()), size_t(entry.first.size()));
        SCT_set_timestamp(sct, entry.second);
        SCT_set_signature_nid(sct, NID_ecdsa_with_SHA256);
        // Each SCT gets this same signature, computed from neither certificate nor log, so a test
        // can read IDs and times but not expect the SCT to validate.
        const unsigned char signature[8] = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01};
        SCT_set1_signature(sct, signature, sizeof signature);
        sk_SCT_push(list, sct);
    }
    // Encodes the list into the certificate without taking it over, so it is freed below together
    // with its SCTs. X509V3_ADD_DEFAULT fails if the extension is already there, so a recipe
    // cannot also give an SCT list among its extensions.
    if (X509_add1_ext_i2d(certificate, NID_ct_precert_scts, list, 0, X509V3_ADD_DEFAULT) != 1)
        throw std::runtime_error("cannot add the SCT list");
    SCT_LIST_free(list);
}
} // namespace

qint64 utcMoment(const char* text)
{
    QDateTime moment = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
    // Makes the clock reading count as UTC and not as local time: "1970-01-02T00:00:00Z" gives
    // 86400 in any time zone.
    moment.setTimeSpec(Qt::UTC);
    return moment.toSecsSinceEpoch();
}

MadeCertificate makeChainCertificate(const ChainRecipe& recipe, const MadeCertificate* issuer)
{
    // Counts up across calls, the first certificate getting 1001, so that certificates with equal
    // names still differ by serial.
    static long serial = 1000;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    // ASN1_TIME_set chooses the form itself: UTCTime for years up to 2049, GeneralizedTime from
    // 2050.
    ASN1_TIME* notBefore = ASN1_TIME_set(nullptr, time_t(recipe.notBefore));
    ASN1_TIME* notAfter = ASN1_TIME_set(nullptr, time_t(recipe.notAfter));
    X509_set1_notBefore(certificate, notBefore);
    X509_set1_notAfter(certificate, notAfter);
    ASN1_TIME_free(notBefore);
    ASN1_TIME_free(notAfter);
    const QByteArray commonName = recipe.commonName.toUtf8();
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    X509_set_pubkey(certificate, key);

    X509* issuerCertificate = issuer ? readCertificate(issuer->pem) : nullptr;
    // Without an issuer this is the same pointer as key, not a second reference; the cleanup at
    // the end depends on that.
    EVP_PKEY* signingKey = issuer ? readKey(issuer->keyPem) : key;
    // Changes the name only: the signature and the authority key identifier still come from the
    // issuer passed in.
    if (!recipe.issuerName.isEmpty())
    {
        const QByteArray name = recipe.issuerName.toUtf8();
        X509_NAME_add_entry_by_txt(X509_get_issuer_name(certificate), "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(name.constData()), -1, -1, 0);
    }
    else
        X509_set_issuer_name(certificate, issuerCertificate ? X509_get_subject_name(issuerCertificate)
                                                            : X509_get_subject_name(certificate));

    CONF* configuration = NCONF_new(nullptr);
    X509V3_CTX context;
    // The issuer comes first, then the subject: the authority key identifier is taken from the
    // former, the hash for the subject key identifier from the latter's public key.
    X509V3_set_ctx(&context, issuerCertificate ? issuerCertificate : certificate, certificate, nullptr, nullptr, 0);
    X509V3_set_nconf(&context, configuration);
    if (recipe.ca)
    {
        addExtension(certificate, &context, configuration, "basicConstraints", "critical,CA:TRUE");
        addExtension(certificate, &context, configuration, "keyUsage", "critical,keyCertSign,cRLSign");
    }
    // "keyid:always" fails when the issuer has no subject key identifier, so below an issuer made
    // with keyIdentifiers false the recipe must switch them off too. A self-signed certificate
    // gets the subject identifier alone.
    if (recipe.keyIdentifiers)
    {
        addExtension(certificate, &context, configuration, "subjectKeyIdentifier", "hash");
        if (issuerCertificate)
            addExtension(certificate, &context, configuration, "authorityKeyIdentifier", "keyid:always");
    }
    for (const auto& extension : recipe.extensions)
        addExtension(certificate, &context, configuration, extension.first, extension.second);
    NCONF_free(configuration);
    if (!recipe.scts.isEmpty())
        addScts(certificate, recipe.scts);

    if (!X509_sign(certificate, signingKey, EVP_sha256()))
        throw std::runtime_error("cannot sign a chain certificate");
    MadeCertificate made;
    made.commonName = recipe.commonName;
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    made.pem = bioText(out);
    out = BIO_new(BIO_s_mem());
    // Written without a cipher, since readKey gives no password when this certificate later acts
    // as issuer.
    PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    made.keyPem = bioText(out);

    X509_free(certificate);
    if (issuerCertificate)
        X509_free(issuerCertificate);
    // Frees the issuer's key only when it is a separate object; a self-signed certificate would
    // otherwise free its key twice.
    if (signingKey != key)
        EVP_PKEY_free(signingKey);
    EVP_PKEY_free(key);
    return made;
}
