/*
 * Finds libcrypto at run time, loads it and fills the function pointers of the process-wide
 * libCrypto object. load() walks through searchPaths() and keeps the first module that has every
 * required entry point; optional ones may stay null, and the missing audit ones are recorded by
 * name. BIO_new doubles as the mark of a complete binding, so load() and isBound() both read it
 * under the mutex. A caller must run load() and see isBound() true before it calls through a
 * pointer; notFoundMessage() gives the text for a failed attempt.
 */
#include "libcrypto.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

LibCrypto libCrypto;

// Every entry point but BIO_new, which is stored last because a non-null
// BIO_new is what marks the binding as complete.
#define VOSTREL_LIBCRYPTO_ENTRY_POINTS(X)                                                                       \
    X(PKCS7_free) X(BIO_puts) X(BIO_free) X(BIO_s_mem) X(X509_free) X(BIO_write) X(BIO_printf) X(OBJ_obj2nid)   \
    X(EVP_PKEY_free) X(OPENSSL_sk_num) X(X509_NAME_print) X(X509_get_pubkey) X(X509_email_free)                 \
    X(X509_get1_email) X(OPENSSL_sk_value) X(PEM_read_bio_X509) X(X509_PURPOSE_get0) X(X509_check_purpose)      \
    X(X509_getm_notAfter) X(PEM_write_bio_X509) X(PEM_read_bio_PKCS7) X(X509_get0_extensions)                   \
    X(X509_get_issuer_name) X(PEM_write_bio_PUBKEY) X(X509_get_subject_name) X(X509_get_serialNumber)           \
    X(X509_PURPOSE_get0_name) X(X509_PURPOSE_get_count) X(X509V3_extensions_print) X(BIO_ctrl)                  \
    X(X509_PURPOSE_get_id) X(X509_getm_notBefore)

// Those of the audit columns, which a bound library may lack.
#define VOSTREL_LIBCRYPTO_AUDIT_ENTRY_POINTS(X)                                                                 \
    X(X509_digest) X(EVP_sha256) X(EVP_sha1) X(X509_get_X509_PUBKEY) X(X509_PUBKEY_get0_param) X(OBJ_obj2txt)  \
    X(X509_get0_pubkey) X(EVP_PKEY_get_bits) X(X509_get0_signature) X(X509_ALGOR_get0) X(X509_NAME_cmp)        \
    X(X509_verify)

// Those of the inventory columns, which a bound library may lack too; a missing
// one is seen by its null pointer.
#define VOSTREL_LIBCRYPTO_INVENTORY_ENTRY_POINTS(X)                                                             \
    X(ERR_clear_error) X(X509_STORE_new) X(X509_STORE_free) X(X509_STORE_add_cert)                             \
    X(X509_STORE_set_default_paths) X(X509_STORE_CTX_new) X(X509_STORE_CTX_free) X(X509_STORE_CTX_init)        \
    X(X509_STORE_CTX_get0_param) X(X509_VERIFY_PARAM_set_time) X(X509_verify_cert) X(X509_STORE_CTX_get_error) \
    X(X509_verify_cert_error_string) X(X509_STORE_CTX_get0_chain) X(OPENSSL_sk_new_null) X(OPENSSL_sk_push)    \
    X(OPENSSL_sk_free) X(X509_cmp) X(X509_check_issued) X(ASN1_TIME_to_tm) X(X509_get_ext_d2i)                \
    X(CERTIFICATEPOLICIES_free) X(GENERAL_NAMES_free) X(SCT_LIST_free) X(SCT_get0_log_id) X(SCT_get_timestamp)

namespace
{
const char* const environmentVariable = "VOSTREL_LIBCRYPTO";

#ifdef _WIN32
const char* const libraryFileName = "libcrypto-3-x64.dll";
typedef HMODULE ModuleHandle;

ModuleHandle openModule(const QString& path)
{
    // utf16() gives zero-terminated UTF-16 units, the same layout as Windows wide characters, so
    // the cast needs no conversion.
    return LoadLibraryW(reinterpret_cast<LPCWSTR>(path.utf16()));
}

void* findSymbol(ModuleHandle module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

void closeModule(ModuleHandle module)
{
    FreeLibrary(module);
}
#else
const char* const libraryFileName = "libcrypto.so.3";
typedef void* ModuleHandle;

// A path with a slash is loaded as it is; a bare file name goes through the
// system loader's search.
ModuleHandle openModule(const QString& path)
{
    // RTLD_NOW makes an unresolvable library fail here rather than at a later call; RTLD_LOCAL
    // keeps its symbols from serving libraries loaded afterwards.
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(ModuleHandle module, const char* name)
{
    return dlsym(module, name);
}

void closeModule(ModuleHandle module)
{
    dlclose(module);
}
#endif

// Null for a name the module lacks. The cast is unchecked: the signature comes from the OpenSSL
// headers, so these must agree with the library that is loaded.
template <typename Function>
Function resolveAs(ModuleHandle module, const char* name)
{
    return reinterpret_cast<Function>(findSymbol(module, name));
}

// True for any path with a separator, a relative one included; only a bare file name gives false.
bool isFullPath(const QString& path)
{
    return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'));
}

// A null string when the variable is unset or empty. A relative value is resolved against the
// current directory, so the result has a separator and is not left to the system loader's search.
QString configuredPath()
{
    const QString value = qEnvironmentVariable(environmentVariable);
    return value.isEmpty() ? QString() : QFileInfo(value).absoluteFilePath();
}
} // namespace

QStringList LibCrypto::searchPaths()
{
    const QString configured = configuredPath();
    // A configured path stands alone: when it fails there is no fallback to the application's
    // directory or the system.
    if (!configured.isEmpty())
        return {configured};
    QStringList paths{QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(libraryFileName)};
#ifndef _WIN32
    paths << QLatin1String(libraryFileName);
#endif
    return paths;
}

QString LibCrypto::notFoundMessage()
{
    // Reads the environment again, as searchPaths() does. With the variable set to /opt/x/my.so,
    // the first line names my.so and the list holds only the full path.
    const QString configured = configuredPath();
    const QString fileName =
        configured.isEmpty() ? QLatin1String(libraryFileName) : QFileInfo(configured).fileName();
    return QLatin1String("\nERROR: Cannot load/find ") + fileName +
           QLatin1String("'s:\nI am searching for '") + searchPaths().join(QLatin1String("', '")) +
           QLatin1String("'.\nPlease install (or update) Additional Components to access LibCrypto first.\n");
}

void LibCrypto::load()
{
    // Held for the whole attempt, so a second thread waits and then finds BIO_new set, instead of
    // resolving into the same members at the same time.
    const std::lock_guard<std::mutex> lock(mutex);
    if (BIO_new)
        return;

    for (const QString& path : searchPaths())
    {
        // A bare name is not tested for existence: that would look in the current directory, while
        // the loader searches its own places.
        if (isFullPath(path) && !QFileInfo(path).exists())
            continue;
        ModuleHandle module = openModule(path);
        if (!module)
            continue;

        // Kept in a local until everything else is done, since storing it in the member would
        // declare the binding complete.
        const auto moduleBioNew = resolveAs<decltype(BIO_new)>(module, "BIO_new");
        bool complete = moduleBioNew != nullptr;
// Inside the member function, each name means the member pointer, so decltype gives its type and
// #name the symbol to look up. Resolution goes on after a miss; complete just stays false.
#define VOSTREL_RESOLVE(name)                                  \
    name = resolveAs<decltype(name)>(module, #name);           \
    complete = complete && name != nullptr;
        VOSTREL_LIBCRYPTO_ENTRY_POINTS(VOSTREL_RESOLVE)
#undef VOSTREL_RESOLVE
        if (!complete)
        {
#define VOSTREL_CLEAR(name) name = nullptr;
            // The members must not keep addresses into a module that is about to be unloaded.
            // BIO_new needs no clearing, as it was not set yet.
            VOSTREL_LIBCRYPTO_ENTRY_POINTS(VOSTREL_CLEAR)
#undef VOSTREL_CLEAR
            closeModule(module);
            continue;
        }

        missingAuditEntryPoints.clear();
// A miss here does not reject the module. The collected names decide hasAuditEntryPoints(), which
// therefore tells something only once the library is bound, because the list is empty before that
// too.
#define VOSTREL_RESOLVE_OPTIONAL(name)                         \
    name = resolveAs<decltype(name)>(module, #name);           \
    if (!name)                                                 \
        missingAuditEntryPoints << QLatin1String(#name);
        VOSTREL_LIBCRYPTO_AUDIT_ENTRY_POINTS(VOSTREL_RESOLVE_OPTIONAL)
#undef VOSTREL_RESOLVE_OPTIONAL
#define VOSTREL_RESOLVE_INVENTORY(name) name = resolveAs<decltype(name)>(module, #name);
        VOSTREL_LIBCRYPTO_INVENTORY_ENTRY_POINTS(VOSTREL_RESOLVE_INVENTORY)
#undef VOSTREL_RESOLVE_INVENTORY

        // Ciphers and digests are registered once, while the lock still keeps other checks waiting.
        const auto initCrypto = resolveAs<decltype(&::OPENSSL_init_crypto)>(module, "OPENSSL_init_crypto");
        // Looked up separately and not required: a module without it is still bound.
        if (initCrypto)
            initCrypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
        // From here on isBound() is true. The module is deliberately not closed, because the
        // members point into it.
        BIO_new = moduleBioNew;
        return;
    }
}

bool LibCrypto::isBound()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return BIO_new != nullptr;
}
