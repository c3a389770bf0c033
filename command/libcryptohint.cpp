/*
 * Tries to load the library itself and turns the outcome into a reason followed by advice. An
 * empty VOSTREL_LIBCRYPTO counts as unset.
 */
#include "libcryptohint.h"

#include <QFile>
#include <dlfcn.h>

QString libcryptoLoadHint()
{
    const QByteArray configured = qgetenv("VOSTREL_LIBCRYPTO");
    const QByteArray name = configured.isEmpty() ? QByteArray("libcrypto.so.3") : configured;
    QString reason;
    // RTLD_NOW resolves undefined functions at once, so one that is missing fails here, with the
    // loader's reason. The handle is closed again, as only the outcome matters.
    if (void* library = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL))
    {
        ::dlclose(library);
        reason = QStringLiteral("%1 loads, but lacks what the action needs of OpenSSL 3").arg(QFile::decodeName(name));
    }
    else
    {
        const char* text = ::dlerror();
        reason = text ? QString::fromLocal8Bit(text) : QStringLiteral("%1 cannot be loaded").arg(QFile::decodeName(name));
    }
    return QStringLiteral("vostrel certs: the system's loader says: %1\n"
                          "vostrel certs: set VOSTREL_LIBCRYPTO to the path of OpenSSL 3's libcrypto (libcrypto.so.3)")
        .arg(reason);
}
