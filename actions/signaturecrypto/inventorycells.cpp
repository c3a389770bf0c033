/*
 * Turns single fields of a certificate into texts for the inventory columns: days left, validation
 * level and alternative names. Dates are reduced to seconds since 1970 by the same day count
 * whether they come from the asOf setting or from a certificate, so they can be subtracted
 * directly. The extension readers decode a structure that they own, copy what they need into
 * QStrings and free it before returning. A null QString stands for a missing value throughout.
 */
#include "inventorycells.h"

#include "libcrypto.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <ctime>

namespace
{
constexpr qint64 secondsPerDay = 86400;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the counted year. 1970-01-01 thus becomes year 1969: era 4, year of era 369,
    // day of year 306, day of era 135080, and 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down for negative years.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

qint64 floorDivide(qint64 a, qint64 b)
{
    const qint64 quotient = a / b;
    // Six hours past the end is -21600 / 86400, which truncates to 0; the division is inexact and
    // the signs differ, so the result is -1. b must not be zero.
    return quotient * b == a || (a < 0) == (b < 0) ? quotient : quotient - 1;
}

QString latin1(const ASN1_STRING* text)
{
    // An empty name still gives a non-null text, so append counts it as an item.
    return text && text->data && text->length > 0
               ? QString::fromLatin1(reinterpret_cast<const char*>(text->data), text->length)
               : QString(QLatin1String(""));
}

void append(QString* list, const QString& item)
{
    // Null, not empty, marks a list without items; after an empty first name the separator is
    // still written.
    if (list->isNull())
        *list = item;
    else
        *list += QLatin1String("; ") + item;
}
} // namespace

bool InventoryCells::parseMoment(const QString& text, qint64* seconds)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2}):(\\d{2})Z)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // For a bare date groups 4 to 6 are empty and toInt gives 0, which means midnight UTC.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    // Second 60 is refused, and *seconds is written only on success.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    *seconds = daysFromCivil(date.year(), unsigned(date.month()), unsigned(date.day())) * secondsPerDay +
               hour * 3600 + minute * 60 + second;
    return true;
}

QString InventoryCells::momentText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString InventoryCells::daysToExpiry(X509* certificate, qint64 asOf)
{
    std::tm end{};
    if (libCrypto.ASN1_TIME_to_tm(libCrypto.X509_getm_notAfter(certificate), &end) != 1)
        return QString();
    // tm counts years from 1900 and months from 0, and its fields are in UTC, so no local time
    // conversion is involved.
    const qint64 endSeconds =
        daysFromCivil(qint64(end.tm_year) + 1900, unsigned(end.tm_mon + 1), unsigned(end.tm_mday)) * secondsPerDay +
        end.tm_hour * 3600 + end.tm_min * 60 + end.tm_sec;
    return QString::number(floorDivide(endSeconds - asOf, secondsPerDay));
}

QString InventoryCells::validationLevel(X509* certificate)
{
    auto* policies = static_cast<CERTIFICATEPOLICIES*>(
        libCrypto.X509_get_ext_d2i(certificate, NID_certificate_policies, nullptr, nullptr));
    if (!policies)
        return QString();
    // Strongest first.
    static const char* const identifiers[] = {"2.23.140.1.1", "2.23.140.1.2.2", "2.23.140.1.2.3", "2.23.140.1.2.1"};
    static const char* const levels[] = {"EV", "OV", "IV", "DV"};
    // best is one past the last level and only falls. DV followed by OV takes it from 4 to 3 to 1;
    // a later DV is no longer compared, since only levels below best are tried.
    int best = 4;
    const int count = libCrypto.OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(policies));
    for (int i = 0; i < count; ++i)
    {
        const auto* policy =
            static_cast<const POLICYINFO*>(libCrypto.OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(policies), i));
        char text[80];
        // The final 1 asks for the dotted number even where the library knows a name, as the
        // comparison needs.
        if (!policy || libCrypto.OBJ_obj2txt(text, int(sizeof text), policy->policyid, 1) <= 0)
            continue;
        for (int level = 0; level < best; ++level)
            if (qstrcmp(text, identifiers[level]) == 0)
                best = level;
    }
    // Frees the policies along with the stack, so no policy pointer may be used after this.
    libCrypto.CERTIFICATEPOLICIES_free(policies);
    return best < 4 ? QLatin1String(levels[best]) : QString();
}

InventoryCells::AlternativeNames InventoryCells::alternativeNames(X509* certificate)
{
    AlternativeNames result;
    auto* names =
        static_cast<GENERAL_NAMES*>(libCrypto.X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return result;
    const int count = libCrypto.OPENSSL_sk_num(reinterpret_cast<OPENSSL_STACK*>(names));
    for (int i = 0; i < count; ++i)
    {
        const auto* name =
            static_cast<const GENERAL_NAME*>(libCrypto.OPENSSL_sk_value(reinterpret_cast<OPENSSL_STACK*>(names), i));
        if (!name)
            continue;
        switch (name->type)
        {
        case GEN_DNS:
            append(&result.dns, latin1(name->d.dNSName));
            break;
        case GEN_EMAIL:
            append(&result.email, latin1(name->d.rfc822Name));
            break;
        case GEN_URI:
            append(&result.uri, latin1(name->d.uniformResourceIdentifier));
            break;
        case GEN_IPADD:
            if (name->d.iPAddress)
                append(&result.ip, addressText(name->d.iPAddress->data, name->d.iPAddress->length));
            break;
        // Other kinds, such as directory names, are left out; a certificate with only those gives
        // four null texts.
        default:
            break;
        }
    }
    libCrypto.GENERAL_NAMES_free(names);
    return result;
}

QString InventoryCells::addressText(const unsigned char* bytes, int length)
{
    if (length == 4)
        return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
    if (length != 16)
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), qMax(length, 0)).toHex().toUpper());
    quint16 groups[8];
    // The groups are stored high byte first: 0x20, 0x01 gives 0x2001.
    for (int i = 0; i < 8; ++i)
        groups[i] = quint16(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    // The longest run of two or more zero groups, the first of equal ones, becomes "::".
    int runStart = -1, runLength = 0;
    for (int i = 0; i < 8;)
    {
        int j = i;
        while (j < 8 && groups[j] == 0)
            ++j;
        // The strict comparison keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 becomes
        // "2001:db8::1:0:0:1".
        if (j - i > runLength && j - i >= 2)
        {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    QString text;
    for (int i = 0; i < 8; ++i)
    {
        if (i == runStart)
        {
            text += QLatin1String("::");
            // The loop's own ++i adds the last step over the run.
            i += runLength - 1;
            continue;
        }
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(':')))
            text += QLatin1Char(':');
        text += QString::number(groups[i], 16);
    }
    return text;
}
