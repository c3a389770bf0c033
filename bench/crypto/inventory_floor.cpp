// The floor of `vostrel certs --inventory`: a bare program that reads a PEM
// bundle and verifies each of its certificates against the system's trust
// store with libcrypto, and writes nothing.
#include <cstdio>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    BIO* in = BIO_new_file(argv[1], "r");
    if (!in)
        return 1;
    X509_STORE* store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    int verified = 0;
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr))
    {
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        X509_STORE_CTX_init(context, store, certificate, nullptr);
        verified += X509_verify_cert(context) == 1;
        X509_STORE_CTX_free(context);
        X509_free(certificate);
    }
    ERR_clear_error();
    X509_STORE_free(store);
    BIO_free(in);
    std::printf("%d\n", verified);
    return 0;
}
