/*
 * Turns a cell of PEM text into output rows with the certificate's fields in added columns.
 * extractX509Row() handles a new input row and writes its first certificate;
 * extractNextCertificateRow() then gives one more row per call while the inventory, in its
 * one-row-per-certificate mode, has certificates left. Both fill their cells through
 * certificateToCells(), whose layout must match the count from addedCells(). The inventory's
 * certificates and its next index carry the state from one call to the other.
 */
#include "actionsignaturecrypto.h"
#include "auditcells.h"
#include "host/cells.h"
#include "certificatecells.h"
#include "extensiontext.h"
#include "inventoryrun.h"
#include "libcrypto.h"
#include "pemextraction.h"

#include <climits>

namespace
{
// The cells 0 to 8 that certificateToCells() writes for each certificate, status first.
constexpr int fieldCells = 9;
// Must equal the number of entries in blockHeadings, which extensionsToCells() walks by this
// count.
constexpr int extensionCells = 7;

const char* nameToCell(RowBuffer* arena, const X509_NAME* name)
{
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    if (bio)
        libCrypto.X509_NAME_print(bio, name, 0);
    return bioToStringCell(arena, bio);
}

const char* textCell(RowBuffer* arena, const QString& text)
{
    // A null string becomes a missing cell; an empty but non-null one is still passed on as text.
    return text.isNull() ? Cells::missingString : bytesFromQString(arena, text);
}

QString extensionsText(X509* certificate)
{
    BIO* bio = libCrypto.BIO_new(libCrypto.BIO_s_mem());
    if (!bio)
        return QString();
    // The title matters: libcrypto prints it on a line of its own and indents the extensions by
    // four spaces, so even the first one follows a newline and matches the "\n    " that starts
    // the headings.
    libCrypto.X509V3_extensions_print(bio, "X509v3 extensions", libCrypto.X509_get0_extensions(certificate), 0, 0);
    BUF_MEM* memory = nullptr;
    libCrypto.BIO_ctrl(bio, BIO_C_GET_BUF_MEM_PTR, 0, &memory);
    QString text;
    // fromUtf8 is given an int length, so a longer buffer yields a null text rather than a cut-off
    // size. The memory belongs to the BIO and is converted before BIO_free.
    if (memory && memory->data && memory->length <= size_t(INT_MAX))
        text = QString::fromUtf8(memory->data, int(memory->length));
    libCrypto.BIO_free(bio);
    return text;
}

// The six extension columns taken as one block each, in column order; the
// policies column (the fourth) is scanned apart.
const QLatin1String blockHeadings[] = {
    QLatin1String("\n    X509v3 Basic Constraints: "),
    QLatin1String("\n    X509v3 Authority Key Identifier: \n"),
    QLatin1String("\n    Authority Information Access: \n"),
    QLatin1String(),
    QLatin1String("\n    X509v3 CRL Distribution Points: \n"),
    QLatin1String("\n    X509v3 Subject Key Identifier: \n"),
    QLatin1String("\n    X509v3 Subject Alternative Name: \n"),
};

void extensionsToCells(RowBuffer* arena, X509* certificate, const char** cells)
{
    const QString text = extensionsText(certificate);
    for (int i = 0; i < extensionCells; ++i)
    {
        // Column 3 does not use its heading; that entry just keeps the later headings in line with
        // their columns.
        const QString value = i == 3 ? certificatePolicies(text) : extensionValue(text, blockHeadings[i]);
        cells[i] = textCell(arena, value);
    }
}

void setMissing(const char** cells, int count)
{
    for (int i = 0; i < count; ++i)
        cells[i] = Cells::missingString;
}

// The cells of one certificate read from the cell; index is its place among
// the inventory's certificates (with the inventory or one row per certificate).
void certificateToCells(ActionSignatureCrypto* action, X509* certificate, size_t index, const char** cells)
{
    RowBuffer* arena = &action->rowBuffer;
    // Blocks follow each other without gaps. With extensions on and audit off, auditStart and end
    // are both 9 + 7 = 16, so inventory cells start at 16.
    const int auditStart = fieldCells + (action->runExtensions ? extensionCells : 0);
    int end = auditStart + (action->runAudit ? AuditCells::count : 0);
    cells[0] = CertificateCells::statusOk;
    cells[1] = serialToCell(arena, certificate);
    cells[2] = nameToCell(arena, libCrypto.X509_get_subject_name(certificate));
    cells[3] = nameToCell(arena, libCrypto.X509_get_issuer_name(certificate));
    cells[4] = timeToCell(arena, libCrypto.X509_getm_notBefore(certificate));
    cells[5] = timeToCell(arena, libCrypto.X509_getm_notAfter(certificate));
    cells[6] = publicKeyToCell(arena, certificate);
    cells[7] = emailsToCell(arena, certificate);
    cells[8] = purposesToCell(arena, certificate);
    if (action->runExtensions)
        extensionsToCells(arena, certificate, cells + fieldCells);
    // Room for these cells is reserved by runAudit, so runAuditCells may be set only together with
    // it. With runAudit alone the columns exist but hold missing values.
    if (action->runAuditCells)
        auditToCells(arena, certificate, cells + auditStart);
    else if (action->runAudit)
        setMissing(cells + auditStart, AuditCells::count);
    const InventoryRun* inventory = action->inventory.get();
    if (!inventory)
        return;
    if (inventory->columns)
    {
        inventory->inventoryToCells(arena, index, cells + end);
        // Moves the place cells behind the inventory block; without that block they start at end
        // itself.
        end += InventoryRun::inventoryCount;
    }
    if (inventory->each)
        inventory->placeToCells(arena, index, cells + end);
}

int addedCells(const ActionSignatureCrypto* action)
{
    const InventoryRun* inventory = action->inventory.get();
    // Keep this sum in step with the offsets in certificateToCells(): a block counted in one place
    // only would shift or overrun the cells.
    return fieldCells + (action->runExtensions ? extensionCells : 0) + (action->runAudit ? AuditCells::count : 0) +
           (inventory && inventory->columns ? InventoryRun::inventoryCount : 0) +
           (inventory && inventory->each ? InventoryRun::eachCount : 0);
}
} // namespace

void extractX509Row(ActionSignatureCrypto* action, const OneRow* inputRow)
{
    const int added = addedCells(action);
    FedPem fed;
    BIO* bio = feedPemCell(action, inputRow, certificateBoundaries, &fed);
    const char** cells = fed.addedCells;
    InventoryRun* inventory = action->inventory.get();
    X509* certificate = nullptr;
    if (inventory)
    {
        // Every certificate of the cell: the others are the first one's intermediates, or rows of their own.
        std::vector<X509*> certificates;
        // Without a BIO the loop ends at once and the inventory receives an empty list.
        while (X509* next = bio ? libCrypto.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr)
            certificates.push_back(next);
        if (libCrypto.ERR_clear_error)
            libCrypto.ERR_clear_error();
        inventory->takeCell(inputRow, std::move(certificates));
        // The local vector has been moved from, so the first certificate is taken from the
        // inventory.
        certificate = inventory->certificates.empty() ? nullptr : inventory->certificates.front();
        // Index 0 goes on this row. With three certificates the follow-up calls write 1 and 2,
        // then return false; with none, 1 is already past the end.
        inventory->next = 1;
    }
    else if (bio)
        certificate = libCrypto.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    // Comes before certificateToCells(), which builds the new row's text in this buffer.
    action->rowBuffer.reset();

    if (!certificate)
    {
        // Text without a readable certificate is an error; a cell without text gives a missing
        // status. The other added - 1 cells are missing in both cases.
        cells[0] = fed.hasText ? CertificateCells::statusError : Cells::missingString;
        setMissing(cells + 1, added - 1);
    }
    else
    {
        certificateToCells(action, certificate, 0, cells);
        // With an inventory the certificate stays in its list, where later rows may still need it.
        if (!inventory)
            libCrypto.X509_free(certificate);
    }
    if (bio)
        libCrypto.BIO_free(bio);
    action->setRowReadyForOutput(0);
}

bool extractNextCertificateRow(ActionSignatureCrypto* action)
{
    InventoryRun* inventory = action->inventory.get();
    if (!inventory || !inventory->each || !inventory->input || inventory->next >= inventory->certificates.size())
        return false;
    // Advances before the row is written, so each call takes a different certificate.
    const size_t index = inventory->next++;
    // Copies the columns of the remembered input row again, so each extra row carries them beside
    // its own certificate.
    const char** cells = copyInputCells(action, inventory->input);
    certificateToCells(action, inventory->certificates[index], index, cells);
    action->setRowReadyForOutput(0);
    return true;
}
