/* Stand-ins for libcrypto that export its entry point names (all, all but
   one, or none) and are never called, except OPENSSL_init_crypto, which
   counts its calls. */
#include <stdlib.h>

#define STUB(name) \
    void name(void) { abort(); }

#ifndef STUB_NONE
STUB(BIO_new) STUB(PKCS7_free) STUB(BIO_puts) STUB(BIO_free) STUB(BIO_s_mem) STUB(X509_free) STUB(BIO_write)
STUB(BIO_printf) STUB(OBJ_obj2nid) STUB(EVP_PKEY_free) STUB(OPENSSL_sk_num) STUB(X509_NAME_print)
STUB(X509_get_pubkey) STUB(X509_email_free) STUB(X509_get1_email) STUB(OPENSSL_sk_value) STUB(PEM_read_bio_X509)
STUB(X509_PURPOSE_get0) STUB(X509_check_purpose) STUB(X509_getm_notAfter) STUB(PEM_write_bio_X509)
STUB(PEM_read_bio_PKCS7) STUB(X509_get0_extensions) STUB(X509_get_issuer_name) STUB(PEM_write_bio_PUBKEY)
STUB(X509_get_subject_name) STUB(X509_get_serialNumber) STUB(X509_PURPOSE_get0_name) STUB(X509_PURPOSE_get_count)
STUB(X509V3_extensions_print) STUB(BIO_ctrl) STUB(X509_PURPOSE_get_id)
#ifndef STUB_PARTIAL
STUB(X509_getm_notBefore)
#endif
#endif

static int initCalls;

int OPENSSL_init_crypto(unsigned long long options, const void* settings)
{
    (void)options;
    (void)settings;
    ++initCalls;
    return 1;
}

int stubInitCount(void)
{
    return initCalls;
}
