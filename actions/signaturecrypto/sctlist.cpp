/*
 * Decodes a certificate's embedded SCT list into a count and one line of text, with an item of log
 * ID and time per entry. A missing extension, or one that libcrypto cannot decode, gives count 0
 * and null logs. The entry points used here are optional ones, so the caller must know that they
 * are bound.
 */
#include "sctlist.h"

#include "inventorycells.h"
#include "libcrypto.h"

#include <QByteArray>

SctList readSctList(X509* certificate)
{
    SctList list;
    auto* scts = static_cast<STACK_OF(SCT)*>(
        libCrypto.X509_get_ext_d2i(certificate, NID_ct_precert_scts, nullptr, nullptr));
    if (!scts)
        return list;
    auto* stack = reinterpret_cast<OPENSSL_STACK*>(scts);
    list.count = libCrypto.OPENSSL_sk_num(stack);
    for (int i = 0; i < list.count; ++i)
    {
        const auto* sct = static_cast<const SCT*>(libCrypto.OPENSSL_sk_value(stack, i));
        // id will point into the SCT itself, so the hexadecimal copy has to be made before
        // SCT_LIST_free.
        unsigned char* id = nullptr;
        const size_t idLength = sct ? libCrypto.SCT_get0_log_id(sct, &id) : 0;
        const QByteArray hex =
            QByteArray(reinterpret_cast<const char*>(id), id ? int(qMin<size_t>(idLength, 1024)) : 0).toHex().toUpper();
        const quint64 milliseconds = sct ? libCrypto.SCT_get_timestamp(sct) : 0;
        // Integer division drops the milliseconds: 1700000000999 becomes 1700000000 seconds.
        const QString item = QString::fromLatin1(hex) + QLatin1Char(' ') +
                             InventoryCells::momentText(qint64(milliseconds / 1000));
        list.logs = list.logs.isNull() ? item : list.logs + QLatin1String("; ") + item;
    }
    libCrypto.SCT_LIST_free(scts);
    return list;
}
