#pragma once

#include <QString>

#include <openssl/types.h>

// The Certificate Transparency timestamps embedded in a certificate (the
// precertificate SCT list extension), read through X509_get_ext_d2i,
// SCT_get0_log_id, SCT_get_timestamp and SCT_LIST_free.
struct SctList
{
    int count = 0;
    // Per SCT, in the extension's order, "LOGID YYYY-MM-DDThh:mm:ssZ" (the log
    // ID in upper-case hexadecimal, the time in UTC, its milliseconds dropped),
    // "; "-separated; null without an SCT.
    QString logs;
};

SctList readSctList(X509* certificate);
