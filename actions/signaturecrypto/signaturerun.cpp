/*
 * Drives one run of the action: checks libcrypto, validates the PEM column, lays out the output
 * columns and then hands rows to the extraction functions. rowStep holds the current state:
 * startRun() points it at firstRowStep(), which sets up the run from the first row and then
 * switches it to x509RowStep() or pkcs7RowStep(). A step returns true when no input row is
 * available or the run failed, and false after it has handled a row.
 */
#include "actionsignaturecrypto.h"
#include "auditcells.h"
#include "libcrypto.h"
#include "host/mainui.h"
#include "inventoryrun.h"
#include "pemextraction.h"

#include <QDateTime>

namespace
{
// Order matters: firstRowStep() takes the first 9 names, up to Purpose, or all 16, so the
// extension columns must stay at the end.
const char* const x509ColumnNames[] = {
    "Status",
    "Certificate_Serial_Number",
    "Subject",
    "Issuer",
    "NotBefore",
    "NotAfter",
    "Public_Key",
    "EMail",
    "Purpose",
    "Ext_Basic_Constraints",
    "Ext_Authority_Key_Identifier",
    "Ext_Authority_Information_Access",
    "Ext_Certificate_Policies",
    "Ext_CRL_Distribution_Points",
    "Ext_Subject_Key_Identifier",
    "Subject_Alternative_Name",
};

const char* const auditColumnNames[] = {
    "Certificate_SHA256_Fingerprint", "Certificate_SHA1_Fingerprint", "Public_Key_Algorithm",
    "Public_Key_Bits",                "Signature_Algorithm",          "Self_Signed",
};

// With X509_digest and EVP_sha1 missing, the text ends in "entry points X509_digest, EVP_sha1."; a
// single name drops the plural s.
QString missingAuditMessage()
{
    const QStringList& missing = libCrypto.missingAuditEntryPoints;
    return QStringLiteral("The audit columns are left empty: libcrypto has no entry point%1 %2.")
        .arg(missing.size() > 1 ? QStringLiteral("s") : QString(), missing.join(QStringLiteral(", ")));
}

// Logs the message and stops the action. The result is always true, so that a check or a row step
// can return it directly as its own "stop".
bool failRun(ActionSignatureCrypto* action, const QString& message)
{
    MainUI::addLog(LogLevelError, message);
    if (action->globalParameters)
        action->globalParameters->runStatus = 5;
    action->stopFlag = true;
    return true;
}
} // namespace

bool ActionSignatureCrypto::checkBeforeRun()
{
    // Tried before each run; once bound, load() returns at once, and after a failure it searches
    // again.
    libCrypto.load();
    if (libCrypto.isBound())
        return false;
    return failRun(this, LibCrypto::notFoundMessage());
}

void ActionSignatureCrypto::startRun()
{
    rowStep = &ActionSignatureCrypto::firstRowStep;
    runStart = QDateTime::currentSecsSinceEpoch();
    // Drops the inventory of an earlier run, so that this one reads its trust file and moment
    // anew.
    inventory.reset();
}

bool ActionSignatureCrypto::freeRunMemory()
{
    rowBuffer.deepReset(0);
    inventory.reset();
    return false;
}

bool ActionSignatureCrypto::firstRowStep(ActionItem* item)
{
    ActionSignatureCrypto* action = static_cast<ActionSignatureCrypto*>(item);
    // Without any row, neither the columns nor the inventory are set up.
    const OneRow* input = action->getNextRowFromInPin(0);
    if (!input)
        return true;
    action->pemColumnIndex = input->getIndexOfColumn(action->col);
    if (action->pemColumnIndex < 0)
        return failRun(action, QStringLiteral("No Column with PEM data?"));
    if (input->getMetaType(action->pemColumnIndex).type != MetaTypeString)
        return failRun(action, QStringLiteral("Column with PEM data must be of String type."));

    OneRow* output = action->getOutputRowForOutputPin(0);
    output->copyFrom(input);
    QVector<QString> names = output->getColNamesDeep();
    const int j = names.size();
    if (action->job == 0)
    {
        // The settings are copied once, and the columns below are laid out from these copies.
        action->runExtensions = action->extractExtension;
        action->runAudit = action->auditColumns;
        // The audit columns are still added when libcrypto lacks an entry point; this flag then
        // says that they cannot be filled.
        action->runAuditCells = action->runAudit && libCrypto.hasAuditEntryPoints();
        const int fields = action->runExtensions ? 16 : 9;
        QStringList inventoryLog;
        if (action->inventoryColumns || action->oneRowPerCertificate)
        {
            // Needed for either option, since the inventory also tracks which certificate of a
            // cell comes next.
            action->inventory = std::make_unique<InventoryRun>(action->inventoryColumns, action->oneRowPerCertificate);
            QString error;
            if (!action->inventory->start(*action, &error, &inventoryLog))
            {
                // A half-started inventory must not remain for later use.
                action->inventory.reset();
                return failRun(action, QStringLiteral("Cannot make the inventory: %1.").arg(error));
            }
        }
        QVector<QString> added;
        for (int i = 0; i < fields; ++i)
            added << QLatin1String(x509ColumnNames[i]);
        if (action->runAudit)
            for (const char* name : auditColumnNames)
                added << QLatin1String(name);
        if (action->inventoryColumns)
            for (const char* name : InventoryRun::inventoryNames)
                added << QLatin1String(name);
        if (action->oneRowPerCertificate)
            for (const char* name : InventoryRun::eachNames)
                added << QLatin1String(name);
        output->setNumberOfColumns(j + added.size());
        names.resize(j + added.size());
        // The added names follow the j input columns. With j = 3, no extensions and only the audit
        // columns switched on, 9 + 6 = 15 are added, and index 3 is the prefix plus Status.
        for (int i = 0; i < added.size(); ++i)
            names[j + i] = action->prefix + added.at(i);
        output->setColName(names);
        // Said once a run, so that each run's log explains its empty columns.
        if (action->runAudit && !action->runAuditCells)
            MainUI::addLog(LogLevelError, missingAuditMessage());
        for (const QString& line : inventoryLog)
            MainUI::addLog(LogLevelError, line);
        // Later rows skip the setup. The first row has already been taken from the pin, so it is
        // extracted here.
        action->rowStep = &ActionSignatureCrypto::x509RowStep;
        extractX509Row(action, input);
    }
    else
    {
        // A stored count below 0 adds no certificate column.
        action->runCertificateColumns = qMax(0, action->nCertif);
        // One more than the certificates, for the count in front. With nCertif = 3, four columns
        // are added, and the certificates sit at j + 1 to j + 3.
        const int added = action->runCertificateColumns + 1;
        output->setNumberOfColumns(j + added);
        names.resize(j + added);
        names[j] = action->prefix + QLatin1String("NCertificate");
        // The cell points at the member itself, so extractPkcs7Row() only has to assign
        // certificateCount. The columns must have been widened first, or index j would not exist.
        output->getAllColForWrite()[j] = reinterpret_cast<const char*>(&action->certificateCount);
        output->setMetaType(j, MetaInfo(MetaTypeKey, -1));
        for (int k = 1; k < added; ++k)
            names[j + k] = action->prefix + QStringLiteral("Signature_Certificate_%1").arg(k);
        output->setColName(names);
        action->rowStep = &ActionSignatureCrypto::pkcs7RowStep;
        extractPkcs7Row(action, input);
    }
    return false;
}

bool ActionSignatureCrypto::x509RowStep(ActionItem* item)
{
    ActionSignatureCrypto* action = static_cast<ActionSignatureCrypto*>(item);
    // The certificates left from the current cell go out before a new input row is taken;
    // otherwise they would be skipped.
    if (extractNextCertificateRow(action))
        return false;
    const OneRow* input = action->getNextRowFromInPin(0);
    if (!input)
        return true;
    extractX509Row(action, input);
    return false;
}

bool ActionSignatureCrypto::pkcs7RowStep(ActionItem* item)
{
    ActionSignatureCrypto* action = static_cast<ActionSignatureCrypto*>(item);
    const OneRow* input = action->getNextRowFromInPin(0);
    if (!input)
        return true;
    extractPkcs7Row(action, input);
    return false;
}
