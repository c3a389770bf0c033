/*
 * Fills the inventory and per-certificate columns of a run. start checks which libcrypto functions
 * are bound, opens the trust store and fixes the moment of judgement; takeCell then receives the
 * certificates of one input cell and works out issuers and roles; inventoryToCells and
 * placeToCells write the cells for one certificate of that cell. Columns are handled in groups
 * that need the same functions: a group lacking one shows an explanatory text instead of stopping
 * the run.
 */
#include "inventoryrun.h"

#include "actionsignaturecrypto.h"
#include "host/cells.h"
#include "host/rowbuffer.h"
#include "inventorycells.h"
#include "libcrypto.h"
#include "sctlist.h"

#include <QFile>

// The order is that of the indexes inventoryToCells writes, so a new name needs its cell at the
// same position; eachNames is tied to placeToCells in the same way.
const char* const InventoryRun::inventoryNames[inventoryCount] = {
    "Verify_Status", "Verify_Depth", "Days_To_Expiry", "Validation_Level", "SCT_Count",
    "SCT_Logs",      "SAN_DNS",      "SAN_IP",         "SAN_Email",        "SAN_URI",
};
const char* const InventoryRun::eachNames[eachCount] = {"Cert_Index", "Chain_Role", "Issuer_Index"};

namespace
{
// A string cell of its own, outside any arena.
QByteArray ownStringCell(const QString& text)
{
    // Reserves four bytes for the prefix and two per UTF-16 unit; the unused rest is cut off once
    // writePrefix has told how many bytes it took.
    QByteArray cell(4 + 2 * text.size(), Qt::Uninitialized);
    const int prefix = Cells::writePrefix(cell.data(), quint32(text.size()) + 1);
    char* unit = cell.data() + prefix;
    for (const QChar c : text)
    {
        *unit++ = char(c.unicode() & 0xFF);
        *unit++ = char(c.unicode() >> 8);
    }
    cell.truncate(int(unit - cell.data()));
    return cell;
}

const char* textCell(RowBuffer* arena, const QString& text)
{
    // Only a null text becomes the missing value; an empty one still gets a cell.
    return text.isNull() ? Cells::missingString : bytesFromQString(arena, text);
}

// Takes the reported name and the tested pointer from one token, so they cannot drift apart.
#define VOSTREL_NEEDED(name) {#name, libCrypto.name != nullptr}
struct Needed
{
    const char* name;
    bool bound;
};

QStringList lacking(std::initializer_list<Needed> needed)
{
    QStringList missing;
    for (const Needed& entry : needed)
        if (!entry.bound)
            missing << QLatin1String(entry.name);
    return missing;
}
} // namespace

InventoryRun::InventoryRun(bool inventoryColumns, bool oneRowPerCertificate)
    : columns(inventoryColumns), each(oneRowPerCertificate)
{
}

InventoryRun::~InventoryRun()
{
    // The run owns the certificates of the current cell and those read from the intermediates
    // file.
    freeCertificates(&certificates);
    freeCertificates(&intermediates);
}

bool InventoryRun::start(const ActionSignatureCrypto& action, QString* error, QStringList* log)
{
    const QStringList verifying = TrustStore::entryPointsMissing();
    // Both arrays are indexed by group and must keep the same order. Roles needs everything
    // Issuers needs, so roles are never computed without issuer indexes.
    const QStringList missing[groupCount] = {
        verifying,
        lacking({VOSTREL_NEEDED(ASN1_TIME_to_tm)}),
        lacking({VOSTREL_NEEDED(X509_get_ext_d2i), VOSTREL_NEEDED(CERTIFICATEPOLICIES_free),
                 VOSTREL_NEEDED(OBJ_obj2txt)}),
        lacking({VOSTREL_NEEDED(X509_get_ext_d2i), VOSTREL_NEEDED(SCT_LIST_free), VOSTREL_NEEDED(SCT_get0_log_id),
                 VOSTREL_NEEDED(SCT_get_timestamp)}),
        lacking({VOSTREL_NEEDED(X509_get_ext_d2i), VOSTREL_NEEDED(GENERAL_NAMES_free)}),
        lacking({VOSTREL_NEEDED(X509_check_issued)}),
        verifying + lacking({VOSTREL_NEEDED(X509_check_issued)}),
    };
    const QStringList groupColumns[groupCount] = {
        {"Verify_Status", "Verify_Depth"}, {"Days_To_Expiry"}, {"Validation_Level"}, {"SCT_Count", "SCT_Logs"},
        {"SAN_DNS", "SAN_IP", "SAN_Email", "SAN_URI"}, {"Issuer_Index"}, {"Chain_Role"},
    };
    for (int group = 0; group < groupCount; ++group)
    {
        // Groups from Issuers on belong to the rows per certificate, the earlier ones to the
        // inventory columns. A group that was not asked for is neither logged nor given a text.
        const bool declared = group >= Issuers ? each : columns;
        if (!declared || missing[group].isEmpty())
            continue;
        const QString names = missing[group].join(QLatin1String(", "));
        lackingCells[group] = ownStringCell(QStringLiteral("libcrypto has no %1").arg(names));
        log->append(QStringLiteral("The column%1 %2 cannot be filled: libcrypto has no entry point%3 %4.")
                        .arg(groupColumns[group].size() > 1 ? QStringLiteral("s") : QString(),
                             groupColumns[group].join(QLatin1String(", ")),
                             missing[group].size() > 1 ? QStringLiteral("s") : QString(), names));
    }

    // The trust and intermediates files are read only if some column will verify, so an unreadable
    // file cannot fail a run that has no use for it.
    const bool verifies = (columns && !lacks(Verify)) || (each && !lacks(Roles));
    if (verifies && !store.open(action.trustFile, error))
        return false;
    if (verifies && !action.intermediatesFile.isEmpty())
    {
        QFile file(action.intermediatesFile);
        if (!file.open(QIODevice::ReadOnly))
        {
            *error = QStringLiteral("cannot read the intermediates file '%1': %2")
                         .arg(action.intermediatesFile, file.errorString());
            return false;
        }
        intermediates = readCertificates(file.readAll());
    }
    // One moment serves the whole run, so rows handled later are judged like the first. A
    // malformed asOf fails the start even when nothing verifies.
    if (action.asOf.isEmpty())
        moment = action.runStart;
    else if (!InventoryCells::parseMoment(action.asOf, &moment))
    {
        *error = QStringLiteral("asOf is YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, not '%1'").arg(action.asOf);
        return false;
    }
    log->append(QStringLiteral("Certificates are verified and their days to expiry counted as of %1.")
                    .arg(InventoryCells::momentText(moment)));
    return true;
}

void InventoryRun::takeCell(const OneRow* row, std::vector<X509*> cell)
{
    // Takes over the new certificates and frees the previous ones, so pointers to those end here.
    // Clearing issuers and roles keeps results of the last cell from being read with the new
    // indexes.
    freeCertificates(&certificates);
    input = row;
    certificates = std::move(cell);
    next = 0;
    issuers.clear();
    roles.clear();
    if (!each || certificates.empty())
        return;
    if (!lacks(Issuers))
        issuers = ChainRoles::issuerIndexes(certificates);
    if (!lacks(Roles))
    {
        const size_t start = ChainRoles::chainStart(issuers);
        // The chain is built without the extra intermediates, unlike the one in inventoryToCells,
        // so roles do not depend on that file.
        roles = ChainRoles::roles(issuers, store.verify(certificates, start, {}, moment).chain);
    }
}

void InventoryRun::inventoryToCells(RowBuffer* arena, size_t index, const char** cells) const
{
    // index must lie within the current cell, and cells must have room for all ten inventory
    // columns.
    X509* certificate = certificates[index];
    if (lacks(Verify))
        cells[0] = cells[1] = lackingCell(Verify);
    else
    {
        // Each certificate is verified as the start of its own chain, with the whole cell at hand.
        const TrustStore::Result verified = store.verify(certificates, index, intermediates, moment);
        cells[0] = textCell(arena, verified.status);
        cells[1] = textCell(arena, QString::number(verified.depth));
    }
    cells[2] = lacks(Days) ? lackingCell(Days) : textCell(arena, InventoryCells::daysToExpiry(certificate, moment));
    cells[3] = lacks(Level) ? lackingCell(Level) : textCell(arena, InventoryCells::validationLevel(certificate));
    if (lacks(Sct))
        cells[4] = cells[5] = lackingCell(Sct);
    else
    {
        const SctList scts = readSctList(certificate);
        cells[4] = textCell(arena, QString::number(scts.count));
        cells[5] = textCell(arena, scts.logs);
    }
    if (lacks(Names))
        cells[6] = cells[7] = cells[8] = cells[9] = lackingCell(Names);
    else
    {
        const InventoryCells::AlternativeNames names = InventoryCells::alternativeNames(certificate);
        cells[6] = textCell(arena, names.dns);
        cells[7] = textCell(arena, names.ip);
        cells[8] = textCell(arena, names.email);
        cells[9] = textCell(arena, names.uri);
    }
}

void InventoryRun::placeToCells(RowBuffer* arena, size_t index, const char** cells) const
{
    cells[0] = textCell(arena, QString::number(index));
    // roles and issuers are filled by takeCell only for one row per certificate; without that
    // setting these lookups would run past empty vectors.
    cells[1] = lacks(Roles) ? lackingCell(Roles) : textCell(arena, QLatin1String(ChainRoles::roleName(roles[index])));
    // An issuer of -1 becomes the missing value; a self-issued certificate shows its own index,
    // counted from 0 like Cert_Index.
    if (lacks(Issuers))
        cells[2] = lackingCell(Issuers);
    else
        cells[2] = issuers[index] < 0 ? Cells::missingString : textCell(arena, QString::number(issuers[index]));
}
