#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/ct.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// OpenSSL's libcrypto 3, loaded at run time and bound by name: the plug-in
// never links it, so that a machine without it can still load the plug-in.
// The headers serve only for the types of the entry points.
//
// Unbound, every member is null; bound, every member of the first group holds
// its entry point. A module that lacks any of those is released again and
// counts as unbound, so no entry point that failed to resolve is ever called.
// The entry points of the audit columns are optional: a bound library without
// one of them leaves those columns empty (hasAuditEntryPoints() false). Once
// bound, the library stays loaded until the process ends.
class LibCrypto
{
public:
    // Binds the library unless it is bound already; a failed attempt leaves
    // nothing behind, so the next call tries again.
    void load();
    // Whether every entry point is bound (read under the lock).
    bool isBound();

    // Where load looks for the library, in the order tried: the value of
    // VOSTREL_LIBCRYPTO when set; otherwise the application's directory, and
    // (not on Windows) then the system loader's search by file name.
    static QStringList searchPaths();
    // The message of a failed binding, naming what searchPaths gives.
    static QString notFoundMessage();

    // Whether the bound library has every entry point of the audit columns, and
    // the names of those it lacks; both fixed once bound.
    bool hasAuditEntryPoints() const { return missingAuditEntryPoints.isEmpty(); }
    QStringList missingAuditEntryPoints;

    decltype(&::BIO_new) BIO_new = nullptr;
    decltype(&::PKCS7_free) PKCS7_free = nullptr;
    decltype(&::BIO_puts) BIO_puts = nullptr;
    decltype(&::BIO_free) BIO_free = nullptr;
    decltype(&::BIO_s_mem) BIO_s_mem = nullptr;
    decltype(&::X509_free) X509_free = nullptr;
    decltype(&::BIO_write) BIO_write = nullptr;
    decltype(&::BIO_printf) BIO_printf = nullptr;
    decltype(&::OBJ_obj2nid) OBJ_obj2nid = nullptr;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
    decltype(&::OPENSSL_sk_num) OPENSSL_sk_num = nullptr;
    decltype(&::X509_NAME_print) X509_NAME_print = nullptr;
    decltype(&::X509_get_pubkey) X509_get_pubkey = nullptr;
    decltype(&::X509_email_free) X509_email_free = nullptr;
    decltype(&::X509_get1_email) X509_get1_email = nullptr;
    decltype(&::OPENSSL_sk_value) OPENSSL_sk_value = nullptr;
    decltype(&::PEM_read_bio_X509) PEM_read_bio_X509 = nullptr;
    decltype(&::X509_PURPOSE_get0) X509_PURPOSE_get0 = nullptr;
    decltype(&::X509_check_purpose) X509_check_purpose = nullptr;
    decltype(&::X509_getm_notAfter) X509_getm_notAfter = nullptr;
    decltype(&::PEM_write_bio_X509) PEM_write_bio_X509 = nullptr;
    decltype(&::PEM_read_bio_PKCS7) PEM_read_bio_PKCS7 = nullptr;
    decltype(&::X509_get0_extensions) X509_get0_extensions = nullptr;
    decltype(&::X509_get_issuer_name) X509_get_issuer_name = nullptr;
    decltype(&::PEM_write_bio_PUBKEY) PEM_write_bio_PUBKEY = nullptr;
    decltype(&::X509_get_subject_name) X509_get_subject_name = nullptr;
    decltype(&::X509_get_serialNumber) X509_get_serialNumber = nullptr;
    decltype(&::X509_PURPOSE_get0_name) X509_PURPOSE_get0_name = nullptr;
    decltype(&::X509_PURPOSE_get_count) X509_PURPOSE_get_count = nullptr;
    decltype(&::X509V3_extensions_print) X509V3_extensions_print = nullptr;
    decltype(&::BIO_ctrl) BIO_ctrl = nullptr;
    decltype(&::X509_PURPOSE_get_id) X509_PURPOSE_get_id = nullptr;
    decltype(&::X509_getm_notBefore) X509_getm_notBefore = nullptr;

    // The audit columns' entry points, optional.
    decltype(&::X509_digest) X509_digest = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::EVP_sha1) EVP_sha1 = nullptr;
    decltype(&::X509_get_X509_PUBKEY) X509_get_X509_PUBKEY = nullptr;
    decltype(&::X509_PUBKEY_get0_param) X509_PUBKEY_get0_param = nullptr;
    decltype(&::OBJ_obj2txt) OBJ_obj2txt = nullptr;
    decltype(&::X509_get0_pubkey) X509_get0_pubkey = nullptr;
    decltype(&::EVP_PKEY_get_bits) EVP_PKEY_get_bits = nullptr;
    decltype(&::X509_get0_signature) X509_get0_signature = nullptr;
    decltype(&::X509_ALGOR_get0) X509_ALGOR_get0 = nullptr;
    decltype(&::X509_NAME_cmp) X509_NAME_cmp = nullptr;
    decltype(&::X509_verify) X509_verify = nullptr;

    // The inventory columns' entry points, optional as the audit ones: each
    // column names those it lacks in its cells (InventoryCells).
    decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
    decltype(&::X509_STORE_new) X509_STORE_new = nullptr;
    decltype(&::X509_STORE_free) X509_STORE_free = nullptr;
    decltype(&::X509_STORE_add_cert) X509_STORE_add_cert = nullptr;
    decltype(&::X509_STORE_set_default_paths) X509_STORE_set_default_paths = nullptr;
    decltype(&::X509_STORE_CTX_new) X509_STORE_CTX_new = nullptr;
    decltype(&::X509_STORE_CTX_free) X509_STORE_CTX_free = nullptr;
    decltype(&::X509_STORE_CTX_init) X509_STORE_CTX_init = nullptr;
    decltype(&::X509_STORE_CTX_get0_param) X509_STORE_CTX_get0_param = nullptr;
    decltype(&::X509_VERIFY_PARAM_set_time) X509_VERIFY_PARAM_set_time = nullptr;
    decltype(&::X509_verify_cert) X509_verify_cert = nullptr;
    decltype(&::X509_STORE_CTX_get_error) X509_STORE_CTX_get_error = nullptr;
    decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string = nullptr;
    decltype(&::X509_STORE_CTX_get0_chain) X509_STORE_CTX_get0_chain = nullptr;
    decltype(&::OPENSSL_sk_new_null) OPENSSL_sk_new_null = nullptr;
    decltype(&::OPENSSL_sk_push) OPENSSL_sk_push = nullptr;
    decltype(&::OPENSSL_sk_free) OPENSSL_sk_free = nullptr;
    decltype(&::X509_cmp) X509_cmp = nullptr;
    decltype(&::X509_check_issued) X509_check_issued = nullptr;
    decltype(&::ASN1_TIME_to_tm) ASN1_TIME_to_tm = nullptr;
    decltype(&::X509_get_ext_d2i) X509_get_ext_d2i = nullptr;
    decltype(&::CERTIFICATEPOLICIES_free) CERTIFICATEPOLICIES_free = nullptr;
    decltype(&::GENERAL_NAMES_free) GENERAL_NAMES_free = nullptr;
    decltype(&::SCT_LIST_free) SCT_LIST_free = nullptr;
    decltype(&::SCT_get0_log_id) SCT_get0_log_id = nullptr;
    decltype(&::SCT_get_timestamp) SCT_get_timestamp = nullptr;

    // A standard mutex, which ThreadSanitizer sees (it does not see Qt's).
    std::mutex mutex;
};

// The one binding of the process, shared by every SignatureCrypto action.
extern LibCrypto libCrypto;
