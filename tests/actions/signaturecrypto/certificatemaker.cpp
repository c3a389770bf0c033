/*
 * Turns recipes into PEM text by driving libcrypto: a recipe becomes a signed certificate, and
 * finished certificates can be wrapped in a signed or enveloped PKCS7. Private keys come from a
 * cache in testKey that makeCertificatePem and publicKeyPem share, so both speak of the same key
 * for a kind. Each maker writes its object to a memory BIO and ends in bioText, which copies the
 * text out and frees the BIO. A key, extension, signature or envelope that cannot be made is
 * reported as std::runtime_error.
 */
#include "certificatemaker.h"

#include <openssl/conf.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace
{
// EVP_PKEY_Q_keygen takes a size for "RSA" only.
EVP_PKEY* makeRsaPssKey(unsigned int bits)
{
    // Stays null when a step fails, and testKey turns that into an exception. EVP_PKEY_CTX_free
    // accepts a null context, so the failing path needs no branch of its own.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA-PSS", nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(context, int(bits)) == 1)
        EVP_PKEY_generate(context, &key);
    EVP_PKEY_CTX_free(context);
    return key;
}

EVP_PKEY* makeKey(KeyKind kind)
{
    switch (kind)
    {
    case KeyKind::Rsa:
        return EVP_RSA_gen(2048);
    case KeyKind::Ec:
        return EVP_EC_gen("P-256");
    case KeyKind::Rsa4096:
        return EVP_RSA_gen(4096);
    case KeyKind::EcP384:
        return EVP_EC_gen("P-384");
    case KeyKind::Ed25519:
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    case KeyKind::Ed448:
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "ED448");
    case KeyKind::RsaPss:
        return makeRsaPssKey(2048);
    }
    return nullptr;
}

// Keys take long to make (RSA 4096 most): each kind once for the whole test
// program, and only when a test asks for it.
EVP_PKEY* testKey(KeyKind kind)
{
    // The size relies on RsaPss being the last enumerator: a kind added after it would index past
    // the end. The cache keeps ownership, so callers must not free the key they get.
    static EVP_PKEY* keys[int(KeyKind::RsaPss) + 1] = {};
    EVP_PKEY*& key = keys[int(kind)];
    if (!key)
        key = makeKey(kind);
    if (!key)
        throw std::runtime_error("cannot make a test key");
    return key;
}

const EVP_MD* signatureDigest(KeyKind signer, SignatureDigest digest)
{
    // Ed25519 and Ed448 hash inside the signature scheme, and X509_sign fails for them unless the
    // digest is null.
    if (signer == KeyKind::Ed25519 || signer == KeyKind::Ed448)
        return nullptr;
    switch (digest)
    {
    case SignatureDigest::Sha1:
        return EVP_sha1();
    case SignatureDigest::Sha384:
        return EVP_sha384();
    case SignatureDigest::Sha256:
        break;
    }
    return EVP_sha256();
}

// Works on the name in place. The -1 for the length makes libcrypto measure the text up to its
// terminator, and the second -1 with 0 appends the entry as a new component at the end.
void addCommonName(X509_NAME* name, const QString& text)
{
    const QByteArray commonName = text.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.constData()),
                               -1, -1, 0);
}

// Takes over the BIO. The BUF_MEM still belongs to it, so the bytes are copied before BIO_free.
QByteArray bioText(BIO* bio)
{
    BUF_MEM* memory = nullptr;
    BIO_get_mem_ptr(bio, &memory);
    QByteArray text(memory->data, int(memory->length));
    BIO_free(bio);
    return text;
}

// The length picks the form: "20500101000000Z" has 15 characters, "230101000000Z" has 13. The
// caller frees the result.
ASN1_TIME* makeTime(const QByteArray& text)
{
    ASN1_TIME* time = ASN1_TIME_new();
    if (text.size() == 15)
        ASN1_GENERALIZEDTIME_set_string(time, text.constData());
    else if (text.size() == 13)
        ASN1_UTCTIME_set_string(time, text.constData());
    else
    {
        // ASN1_STRING_set copies the characters unchecked and leaves the type alone, so the type
        // is set by hand.
        ASN1_STRING_set(time, text.constData(), text.size());
        time->type = V_ASN1_UTCTIME;
    }
    return time;
}

// Reads the first certificate of the text; the caller owns the result. The BIO reads straight from
// the array without copying it.
X509* readCertificate(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!certificate)
        throw std::runtime_error("cannot read a test certificate");
    return certificate;
}
} // namespace

QByteArray makeCertificatePem(const CertificateRecipe& recipe)
{
    EVP_PKEY* key = testKey(recipe.key);
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(certificate, 2);

    ASN1_INTEGER* serial = X509_get_serialNumber(certificate);
    // The getter returns the certificate's own serial, so this writes the recipe's bytes into it
    // with no number conversion.
    ASN1_STRING_set(serial, recipe.serial.constData(), recipe.serial.size());

    ASN1_TIME* notBefore = makeTime(recipe.notBefore);
    ASN1_TIME* notAfter = makeTime(recipe.notAfter);
    // The set1 calls copy the times, which is why both are freed here.
    X509_set1_notBefore(certificate, notBefore);
    X509_set1_notAfter(certificate, notAfter);
    ASN1_TIME_free(notBefore);
    ASN1_TIME_free(notAfter);

    X509_NAME* name = X509_get_subject_name(certificate);
    addCommonName(name, recipe.commonName);
    for (const QString& email : recipe.subjectEmails)
    {
        const QByteArray address = email.toUtf8();
        X509_NAME_add_entry_by_txt(name, "emailAddress", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(address.constData()), -1, -1, 0);
    }
    // X509_set_issuer_name copies the name as it is now, so the common name and the email entries
    // must already be in it.
    if (recipe.issuerCommonName.isEmpty())
        X509_set_issuer_name(certificate, name);
    else
        addCommonName(X509_get_issuer_name(certificate), recipe.issuerCommonName);
    X509_set_pubkey(certificate, key);

    // Some extensions (certificate policies) want a configuration database, if an empty one.
    CONF* configuration = NCONF_new(nullptr);
    X509V3_CTX context;
    // The certificate stands as both issuer and subject, even when signingKey names another key,
    // so extensions derived from the issuer take their values from this certificate. The public
    // key is set earlier because a subjectKeyIdentifier of "hash" is computed from it.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509V3_set_nconf(&context, configuration);
    for (const auto& extension : recipe.extensions)
    {
        X509_EXTENSION* made = X509V3_EXT_nconf(configuration, &context, extension.first.toLatin1().constData(),
                                                extension.second.toLatin1().constData());
        if (!made)
            throw std::runtime_error("cannot make extension " + extension.first.toStdString());
        // X509_add_ext stores a copy; -1 appends, which keeps the recipe's order.
        X509_add_ext(certificate, made, -1);
        X509_EXTENSION_free(made);
    }
    NCONF_free(configuration);

    // The certificate keeps the public key of recipe.key whoever signs. With key Rsa and
    // signingKey Ec it holds an RSA key under an ECDSA signature, and the digest follows the
    // signer.
    const KeyKind signer = recipe.signingKey.value_or(recipe.key);
    // Signing comes last because the signature covers the fields and extensions set above.
    if (!X509_sign(certificate, testKey(signer), signatureDigest(signer, recipe.digest)))
        throw std::runtime_error("cannot sign a test certificate");
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    X509_free(certificate);
    return bioText(out);
}

QByteArray pemBody(const QByteArray& pem)
{
    // For "-----BEGIN X-----\nAAAA\n-----END X-----\n" the first newline is at 17 and the last
    // "\n-----END" at 22, so mid(18, 4) gives "AAAA". In a text of several blocks the boundary
    // lines between them stay in the result.
    const int firstNewline = pem.indexOf('\n');
    const int lastLine = pem.lastIndexOf("\n-----END");
    return pem.mid(firstNewline + 1, lastLine - firstNewline - 1);
}

QByteArray publicKeyPem(KeyKind key)
{
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, testKey(key));
    return bioText(out);
}

QByteArray makeSignedPkcs7Pem(const QVector<QByteArray>& certificatePems)
{
    // The type has to be set first, since the later calls depend on it. No signer is added.
    PKCS7* signature = PKCS7_new();
    PKCS7_set_type(signature, NID_pkcs7_signed);
    PKCS7_content_new(signature, NID_pkcs7_data);
    for (const QByteArray& pem : certificatePems)
    {
        X509* certificate = readCertificate(pem);
        // The PKCS7 takes a reference of its own, so the local one is released right after.
        PKCS7_add_certificate(signature, certificate);
        X509_free(certificate);
    }
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS7(out, signature);
    PKCS7_free(signature);
    return bioText(out);
}

QByteArray makeEnvelopedPkcs7Pem(const QByteArray& recipientPem)
{
    STACK_OF(X509)* recipients = sk_X509_new_null();
    // The stack takes over the certificate, and sk_X509_pop_free below releases both.
    // PKCS7_encrypt handles RSA recipients only, so the certificate needs an RSA key.
    sk_X509_push(recipients, readCertificate(recipientPem));
    const QByteArray message("a message for one reader");
    BIO* data = BIO_new_mem_buf(message.constData(), message.size());
    PKCS7* envelope = PKCS7_encrypt(recipients, data, EVP_aes_128_cbc(), PKCS7_BINARY);
    BIO_free(data);
    sk_X509_pop_free(recipients, X509_free);
    if (!envelope)
        throw std::runtime_error("cannot make an enveloped message");
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS7(out, envelope);
    PKCS7_free(envelope);
    return bioText(out);
}
